// The place where the reader stopped in a book, kept between runs: the page
// (the line at its top) and its sideways offset, in the state directory
// under the book's CRC. A run recalls the place of the last one for Ctrl+S
// before any S, and keeps its own at the end if it moved the page.
// QUIRE_SECURE=1 recalls and keeps nothing.

#ifndef QUIRE_APP_READING_PLACE_H_
#define QUIRE_APP_READING_PLACE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct ReadingPlace {
  uint16_t Line = 0;  // TopLine; 0: no place.
  uint8_t Column = 0;
};

// The place the last run of this book ended at; Line 0 when there is none.
extern ReadingPlace RememberedPlace;

// The text kept for a place, and the place read back from it. ParsePlace
// returns false for any text FormatPlace does not write, and for a place
// outside the book installed (a line past LineCount, an offset past the
// widest).
std::string FormatPlace(ReadingPlace place);
bool ParsePlace(std::string_view text, ReadingPlace* place);

// The state file's name for the book whose CRC is `bookCrc`.
std::string PlaceFileName(uint32_t bookCrc);

// RememberedPlace from the state file of the book `bookCrc`; a missing,
// unreadable or damaged file leaves none.
void RecallPlace(uint32_t bookCrc);

// Called once the page is on the screen, after start-up and after every
// command: notes whether the run has moved from the first page yet.
void NotePlace();

// At the end: keeps the place now shown for the book, if the run moved the
// page. A place that cannot be written is lost, without a word.
void KeepPlace();

// No place remembered, no move noted, no book.
void ResetReadingPlace();

}  // namespace quire

#endif  // QUIRE_APP_READING_PLACE_H_
