#include "app/reading_place.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "document/crc32.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/header_glyphs.h"
#include "document/line_decoding.h"
#include "output/text_file.h"
#include "platform/screen_memory.h"
#include "platform/state_file.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {

ReadingPlace RememberedPlace = {};

namespace {

bool HaveBook = false;
uint32_t BookCrc = 0;
bool Started = false;
uint32_t StartLine = 0;      // The first page after the first screen.
bool PageMoved = false;      // From the first page of the book.
bool ReadElsewhere = false;  // A page or more from StartLine.
bool WentBack = false;       // Ctrl+S to the remembered place.

// The bottom row as it was under the offer, and the offer itself.
uint8_t OfferRow = 0;
struct RowCells {
  std::array<uint8_t, RowBytes> Cells = {};
  std::array<uint16_t, ScreenColumns> Glyphs = {};
  bool operator==(const RowCells&) const = default;
};
RowCells UnderOffer;
RowCells Offer;

RowCells SaveRow(int row) {
  RowCells saved;
  SaveArea(1, row, ScreenColumns, row, saved.Cells.data(), saved.Glyphs.data());
  return saved;
}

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

// Takes a number of at most `digits` digits in `base` off the front of
// `text`.
bool TakeNumber(std::string_view& text, std::size_t digits, uint32_t* value,
                int base = 10) {
  uint32_t number = 0;
  const auto [end, problem] =
      std::from_chars(text.data(), text.data() + text.size(), number, base);
  const std::size_t length = static_cast<std::size_t>(end - text.data());
  if (problem != std::errc() || length == 0 || length > digits) {
    return false;
  }
  *value = number;
  text.remove_prefix(length);
  return true;
}

uint32_t TextCrc(std::string_view text) {
  return UpdateCrc32(
      0, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool Blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The banner that names the book across its editions: in UTF-8 when it
// holds glyphs, whose stand-ins ("?" for each) would name many books alike.
std::string BookBanner() {
  const std::string_view banner = Header.Banner.View();
  return HeaderGlyphs(HeaderString::Banner, 1, banner.size()).empty()
             ? std::string(banner)
             : HeaderStringUtf8(HeaderString::Banner, 1, banner);
}

// The record of the page now shown.
PlaceRecord PageRecord() {
  PlaceRecord record;
  record.Place = {.Line = Viewer.TopLine, .Column = Viewer.ColumnOffset};
  record.Book = BookCrc;
  record.Banner = BookBanner();
  record.Lines = LineCount;
  const int rows = ScreenRows - 2;
  for (int below = 0;
       below < rows &&
       Viewer.TopLine + static_cast<uint32_t>(below) <= LineCount;
       ++below) {
    const LineText line =
        GetLineText(Viewer.TopLine + static_cast<uint32_t>(below), false);
    if (!Blank(line.Text)) {
      record.HasText = true;
      record.TextCrc = TextCrc(line.Text);
      record.TextBelow = static_cast<uint8_t>(below);
      break;
    }
  }
  return record;
}

// The place of `record`, kept in another edition of this book, on the same
// text in this one: the line of that text nearest to where it stood, in
// proportion to the lengths of the two editions.
bool FindInThisEdition(const PlaceRecord& record, ReadingPlace* place) {
  if (!record.HasText || record.Lines == 0 ||
      record.Place.Line > record.Lines || LineCount == 0) {
    return false;
  }
  const uint64_t was = record.Place.Line + record.TextBelow;
  const uint64_t scaled = (was * LineCount + record.Lines / 2) / record.Lines;
  const uint32_t around =
      static_cast<uint32_t>(std::clamp<uint64_t>(scaled, 1, LineCount));
  const uint32_t found = NearestLineWithText(record.TextCrc, around);
  if (found == 0) {
    return false;
  }
  *place = {.Line = std::max<uint32_t>(
                1, found - std::min<uint32_t>(found, record.TextBelow)),
            .Column = record.Place.Column,
            .Near = true};
  return true;
}

bool ReadRecord(const std::string& directory, const std::string& name,
                PlaceRecord* record) {
  std::string text;
  return ReadStateFile(directory, name, &text) && ParsePlace(text, record);
}

// Puts back the bottom row from under the offer, if the offer is still all
// it shows.
void WithdrawOffer() {
  if (OfferRow == 0 || OfferRow != ScreenRows) {
    return;
  }
  if (SaveRow(OfferRow) == Offer) {
    RestoreArea(1, OfferRow, ScreenColumns, OfferRow, UnderOffer.Cells.data(),
                UnderOffer.Glyphs.data());
  }
  OfferRow = 0;
}

}  // namespace

std::string FormatPlace(const PlaceRecord& record) {
  char crc[16];
  std::string text = "line " + std::to_string(record.Place.Line) + " column " +
                     std::to_string(record.Place.Column) + "\n";
  if (record.Book != 0) {
    std::snprintf(crc, sizeof crc, "%08x", record.Book);
    text += "book " + std::string(crc) + "\n";
  }
  // A banner is a line of printable characters; one that is not is left out.
  if (!record.Banner.empty() &&
      std::none_of(record.Banner.begin(), record.Banner.end(),
                   [](char c) { return static_cast<uint8_t>(c) < 32; })) {
    text += "banner " + record.Banner + "\n";
  }
  if (record.Lines != 0) {
    text += "lines " + std::to_string(record.Lines) + "\n";
  }
  if (record.HasText) {
    std::snprintf(crc, sizeof crc, "%08x", record.TextCrc);
    text += "text " + std::string(crc) + " " +
            std::to_string(record.TextBelow) + "\n";
  }
  return text;
}

bool ParsePlace(std::string_view text, PlaceRecord* record) {
  PlaceRecord read;
  uint32_t line = 0;
  uint32_t column = 0;
  // Ten digits hold any 32-bit line; places kept by readers of 16-bit
  // lines have at most five and read the same.
  if (!Take(text, "line ") || !TakeNumber(text, 10, &line) ||
      !Take(text, " column ") || !TakeNumber(text, 3, &column) ||
      !Take(text, "\n") || line < 1 || column > MaxColumnOffset) {
    return false;
  }
  read.Place = {.Line = line, .Column = static_cast<uint8_t>(column)};
  // Then lines of their own, each once; a later reader's lines are passed
  // over.
  bool seen[4] = {};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      return false;
    }
    std::string_view entry = text.substr(0, end);
    text.remove_prefix(end + 1);
    const auto once = [&seen](int which) {
      return !std::exchange(seen[which], true);
    };
    uint32_t number = 0;
    if (Take(entry, "book ")) {
      if (!once(0) || !TakeNumber(entry, 8, &read.Book, 16) || !entry.empty()) {
        return false;
      }
    } else if (Take(entry, "banner ")) {
      if (!once(1) || entry.empty() ||
          entry.size() > BannerLength * MaxGlyphText) {
        return false;
      }
      read.Banner = std::string(entry);
    } else if (Take(entry, "lines ")) {
      if (!once(2) || !TakeNumber(entry, 10, &read.Lines) || !entry.empty()) {
        return false;
      }
    } else if (Take(entry, "text ")) {
      if (!once(3) || !TakeNumber(entry, 8, &read.TextCrc, 16) ||
          !Take(entry, " ") || !TakeNumber(entry, 2, &number) ||
          !entry.empty() || number >= MaxScreenRows) {
        return false;
      }
      read.HasText = true;
      read.TextBelow = static_cast<uint8_t>(number);
    } else if (Take(entry, "line ")) {
      return false;  // A second place.
    }
  }
  *record = std::move(read);
  return true;
}

std::string PlaceFileName(uint32_t bookCrc) {
  char name[32];
  std::snprintf(name, sizeof name, "%08x.place", bookCrc);
  return name;
}

std::string BannerPlaceFileName(std::string_view banner) {
  char name[32];
  std::snprintf(name, sizeof name, "banner-%08x.place", TextCrc(banner));
  return name;
}

uint32_t NearestLineWithText(uint32_t textCrc, uint32_t around) {
  std::string text;
  const auto matches = [&](int64_t line) {
    GetLineTextInto(static_cast<uint32_t>(line), false, text);
    return !Blank(text) && TextCrc(text) == textCrc;
  };
  const int64_t last = LineCount;
  for (int64_t distance = 0; distance < last; ++distance) {
    const int64_t above = around - distance;
    const int64_t below = around + distance;
    if (above < 1 && below > last) {
      break;
    }
    if (above >= 1 && matches(above)) {
      return static_cast<uint32_t>(above);
    }
    if (distance != 0 && below <= last && matches(below)) {
      return static_cast<uint32_t>(below);
    }
  }
  return 0;
}

void RecallPlace(uint32_t bookCrc) {
  // What the run has done so far stays noted: the first screen may have
  // been left before the place is recalled.
  RememberedPlace = {};
  WentBack = false;
  HaveBook = true;
  BookCrc = bookCrc;
  const std::string directory = StateDirectory();
  if (Secure() || directory.empty()) {
    return;
  }
  PlaceRecord record;
  if (ReadRecord(directory, PlaceFileName(bookCrc), &record)) {
    if ((record.Book == 0 || record.Book == bookCrc) &&
        record.Place.Line <= LineCount) {
      RememberedPlace = record.Place;
    }
    return;
  }
  const std::string banner = BookBanner();
  if (!banner.empty() &&
      ReadRecord(directory, BannerPlaceFileName(banner), &record) &&
      record.Banner == banner && record.Book != 0 && record.Book != bookCrc) {
    FindInThisEdition(record, &RememberedPlace);
  }
}

void OfferPlace() {
  if (RememberedPlace.Line == 0) {
    return;
  }
  const std::string text = std::string("Ctrl+S: back to where you stopped, ") +
                           (RememberedPlace.Near ? "near line " : "line ") +
                           std::to_string(RememberedPlace.Line);
  OfferRow = ScreenRows;
  UnderOffer = SaveRow(OfferRow);
  // In the colours of the row it covers, centred.
  const uint8_t attr = ReadCell(1, OfferRow).Attr;
  std::string row(ScreenColumns, ' ');
  row.replace((ScreenColumns - text.size()) / 2, text.size(), text);
  WriteAt(1, OfferRow, attr, row);
  Offer = SaveRow(OfferRow);
  KeyArrivedHook = WithdrawOffer;
}

bool MoveToBookmark() {
  if (Viewer.BookmarkLine != 0) {
    Viewer.TopLine = Viewer.BookmarkLine;
    Viewer.ColumnOffset = Viewer.BookmarkColumn;
    return true;
  }
  if (RememberedPlace.Line == 0) {
    return false;
  }
  Viewer.TopLine = RememberedPlace.Line;
  Viewer.ColumnOffset = RememberedPlace.Column;
  WentBack = true;
  return true;
}

void NotePlace() {
  if (!Started) {
    Started = true;
    StartLine = Viewer.TopLine;
  }
  if (Viewer.TopLine != 1 || Viewer.ColumnOffset != 0) {
    PageMoved = true;
  }
  // A page as PgDn moves it: the rows of text less the one it keeps.
  if (std::abs(int64_t{Viewer.TopLine} - StartLine) >= ScreenRows - 3) {
    ReadElsewhere = true;
  }
}

void KeepPlace() {
  if (!HaveBook || Secure()) {
    return;
  }
  if (RememberedPlace.Line != 0 ? !WentBack && !ReadElsewhere : !PageMoved) {
    return;
  }
  const std::string directory = StateDirectory();
  if (directory.empty()) {
    return;
  }
  const PlaceRecord record = PageRecord();
  const std::string text = FormatPlace(record);
  WriteStateFile(directory, PlaceFileName(BookCrc), text);
  if (!record.Banner.empty()) {
    WriteStateFile(directory, BannerPlaceFileName(record.Banner), text);
  }
}

void ResetReadingPlace() {
  RememberedPlace = {};
  HaveBook = false;
  BookCrc = 0;
  Started = false;
  StartLine = 0;
  PageMoved = false;
  ReadElsewhere = false;
  WentBack = false;
  OfferRow = 0;
  if (KeyArrivedHook == WithdrawOffer) {
    KeyArrivedHook = nullptr;
  }
}

}  // namespace quire
