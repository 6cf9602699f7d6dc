/*
 * Keeps one small text file per book between runs. RecallPlace reads it and sets the book for this
 * run, NotePlace records that the page has left its first position, and KeepPlace writes the place
 * back only when both have happened. They share the variables below, which RecallPlace clears
 * first, so a move noted before it is forgotten.
 */
#include "app/reading_place.h"

#include <charconv>
#include <cstdio>

#include "document/document_header.h"
#include "output/text_file.h"
#include "platform/state_file.h"
#include "viewer/viewer_state.h"

namespace quire {

ReadingPlace RememberedPlace = {};

namespace {

// Stays false until RecallPlace, so that a KeepPlace running at an earlier exit writes nothing.
bool HaveBook = false;
uint32_t BookCrc = 0;
bool PageMoved = false;

// QUIRE_SECURE=1, which writes no files, remembers no places either.
bool Secure() {
  return !FileOutputAllowed();
}

// Takes `word` off the front of `text`.
bool Take(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) {
    return false;
  }
  text.remove_prefix(word.size());
  return true;
}

// Takes a decimal number of at most `digits` digits off the front of `text`.
bool TakeNumber(std::string_view& text, std::size_t digits, unsigned* value) {
  // The whole run of digits is counted before the limit is applied, so a longer number is refused,
  // not split. The callers' limits of 5 and 3 digits also keep the value within an unsigned.
  std::size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    ++length;
  }
  if (length == 0 || length > digits) {
    return false;
  }
  std::from_chars(text.data(), text.data() + length, *value);
  text.remove_prefix(length);
  return true;
}

}  // namespace

std::string FormatPlace(ReadingPlace place) {
  return "line " + std::to_string(place.Line) + " column " +
         std::to_string(place.Column) + "\n";
}

bool ParsePlace(std::string_view text, ReadingPlace* place) {
  unsigned line = 0;
  unsigned column = 0;
  if (!Take(text, "line ") || !TakeNumber(text, 5, &line) ||
      !Take(text, " column ") || !TakeNumber(text, 3, &column) ||
      text != "\n") {
    return false;
  }
  if (line < 1 || line > LineCount || column > MaxColumnOffset) {
    return false;
  }
  *place = {.Line = static_cast<uint16_t>(line),
            .Column = static_cast<uint8_t>(column)};
  return true;
}

std::string PlaceFileName(uint32_t bookCrc) {
  char name[32];
  std::snprintf(name, sizeof name, "%08x.place", bookCrc);
  return name;
}

void RecallPlace(uint32_t bookCrc) {
  ResetReadingPlace();
  HaveBook = true;
  BookCrc = bookCrc;
  const std::string directory = StateDirectory();
  std::string text;
  if (Secure() || directory.empty() ||
      !ReadStateFile(directory, PlaceFileName(bookCrc), &text) ||
      !ParsePlace(text, &RememberedPlace)) {
    RememberedPlace = {};
  }
}

void NotePlace() {
  if (Viewer.TopLine != 1 || Viewer.ColumnOffset != 0) {
    PageMoved = true;
  }
}

void KeepPlace() {
  if (!HaveBook || !PageMoved || Secure()) {
    return;
  }
  const std::string directory = StateDirectory();
  if (directory.empty()) {
    return;
  }
  WriteStateFile(
      directory, PlaceFileName(BookCrc),
      FormatPlace({.Line = Viewer.TopLine, .Column = Viewer.ColumnOffset}));
}

void ResetReadingPlace() {
  RememberedPlace = {};
  HaveBook = false;
  BookCrc = 0;
  PageMoved = false;
}

}  // namespace quire
