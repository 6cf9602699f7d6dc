// The place where the reader stopped in a book, kept between runs: the page
// (the line at its top) and its sideways offset, in the state directory
// under the book's CRC, with what finds it again in a new edition of the
// book (its banner, its lines, the text at the top of the page). A run
// offers the place of the last one on the first screen's bottom row, and
// Ctrl+S before any S goes there. A run that never went back there replaces
// it only if it read elsewhere for a while. QUIRE_SECURE=1 recalls and
// keeps nothing.

#ifndef QUIRE_APP_READING_PLACE_H_
#define QUIRE_APP_READING_PLACE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct ReadingPlace {
  uint32_t Line = 0;  // TopLine; 0: no place.
  uint8_t Column = 0;
  bool Near = false;  // Found again in another edition of the book.
};

// The place the last run of this book ended at; Line 0 when there is none.
extern ReadingPlace RememberedPlace;

// What a place file holds. A file of an older reader has only the place.
struct PlaceRecord {
  ReadingPlace Place = {};
  uint32_t Book = 0;  // The CRC of the edition it was kept for; 0: unknown.
  std::string Banner = {};
  uint32_t Lines = 0;  // The edition's line count; 0: unknown.
  // The first line with text on the page: its text's CRC and how far below
  // the top it is. None on a page without text.
  bool HasText = false;
  uint32_t TextCrc = 0;
  uint8_t TextBelow = 0;
};

// The text of a place file, and the record read back from it. ParsePlace
// returns false for any text FormatPlace does not write (lines it does not
// know are passed over); the place is checked against a book by RecallPlace.
std::string FormatPlace(const PlaceRecord& record);
bool ParsePlace(std::string_view text, PlaceRecord* record);

// The state file's name for the book whose CRC is `bookCrc`, and for the
// last place kept in any edition of a book with the banner `banner`.
std::string PlaceFileName(uint32_t bookCrc);
std::string BannerPlaceFileName(std::string_view banner);

// The line of the installed book nearest to `around` whose text has the
// CRC `textCrc` and is not blank; 0 when there is none.
uint32_t NearestLineWithText(uint32_t textCrc, uint32_t around);

// RememberedPlace for the book `bookCrc` from its state file; without one,
// the last place kept in another edition of it (the same banner), found
// again by its text. A missing, unreadable or damaged file leaves none.
void RecallPlace(uint32_t bookCrc);

// The remembered place on the first screen's bottom row, until the next key
// is read.
void OfferPlace();

// Ctrl+S: the page of the bookmark, or before any S the remembered place.
// Returns false, changing nothing, when there is neither.
bool MoveToBookmark();

// Called once the page is on the screen, after start-up and after every
// command: notes how far the run has moved from where it started.
void NotePlace();

// At the end: keeps the place now shown for the book, if the run moved the
// page; where a place was remembered, only if the run went back to it or
// read elsewhere (a page or more from where it started). A place that
// cannot be written is lost, without a word.
void KeepPlace();

// No place remembered, no move noted, no book.
void ResetReadingPlace();

}  // namespace quire

#endif  // QUIRE_APP_READING_PLACE_H_
