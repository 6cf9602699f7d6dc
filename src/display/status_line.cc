#include "display/status_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/settings.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {

namespace {

// There is always help: HELP.DOC, the book's own or the reader's.
constexpr std::string_view HintsWithHelp = " F1, <M>enu, <I>nfo ";
constexpr std::string_view HintsWithoutSections = " <H>elp, <I>nfo ";

constexpr std::string_view PrintPiece = "<P>rint, ";
constexpr std::string_view PrintAndFilePiece = "<P>rint, <T>o file,";
// The length of the longest piece. Shorter ones are padded to it, so the bar is 80 characters long
// for each permission; a longer piece would wrap the unsigned subtraction in BottomBarText.
constexpr std::size_t OutputPieceWidth = 19;

constexpr std::string_view MessageEnd = ".  Press any key.  ";
constexpr std::size_t MaxMessageLength = 80;

constexpr int PositionColumn = 4;
constexpr char SectionSign = 21;  // Shown as the section mark.
constexpr char ArrowUp = 24;
constexpr char ArrowDown = 25;

std::string_view TopBarHints() {
  if (BookSectionCount() == 0) {
    return HintsWithoutSections;
  }
  return HintsWithHelp;
}

std::string BottomBarText() {
  std::string_view output;
  if (Header.OutputPermission == 1) {
    output = PrintPiece;
  } else if (Header.OutputPermission == 2) {
    // In secure mode T writes no file: the bar offers what P alone does.
    output = SecureMode() ? PrintPiece : PrintAndFilePiece;
  }
  std::string text = " L: ";
  text.append(10, ' ');
  text += ArrowUp;
  text += '/';
  text += ArrowDown;
  text += ", PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
  text += output;
  text.append(OutputPieceWidth - output.size(), ' ');
  text += " <Q>uit ";
  return text;
}

// The position's columns on the bottom bar: from 4 up to the arrows at 15.
// A book's lines take five of them, or as many as its last line's number
// needs, the percentage the rest.
constexpr std::size_t PositionWidth = 11;
constexpr int LeastLineWidth = 5;

}  // namespace

uint32_t PercentThrough(uint32_t last, uint32_t lineCount) {
  if (lineCount == 0) {
    return 0;
  }
  // last / lineCount * 100, a half going up, in whole numbers: a quotient
  // of two line numbers of a long book can lie closer to a half than any
  // allowance for a floating-point division could tell apart.
  const uint64_t twice = 2 * static_cast<uint64_t>(lineCount);
  return static_cast<uint32_t>((200 * static_cast<uint64_t>(last) + lineCount) /
                               twice);
}

std::string PositionText(uint32_t last, uint32_t lineCount) {
  const int width = std::max(
      LeastLineWidth, static_cast<int>(std::to_string(lineCount).size()));
  std::string text = NumberText(last, width);
  const std::string percent =
      NumberText(PercentThrough(last, lineCount), 4) + "%";
  if (text.size() + percent.size() <= PositionWidth) {
    return text + percent;
  }
  // Past 999,999 lines the line keeps every digit and the arrows their
  // column: the percentage shows where it fits with a blank before it, and
  // the rest of the field is blank so that no digit of an earlier one stays.
  const std::size_t room = PositionWidth - text.size();
  const std::string tight =
      " " + std::to_string(PercentThrough(last, lineCount)) + "%";
  if (tight.size() <= room) {
    text.append(room - tight.size(), ' ');
    text += tight;
  } else {
    text.append(room, ' ');
  }
  return text;
}

void DrawBars() {
  const std::string_view hints = TopBarHints();
  std::string top(Header.Banner.View());
  if (top.size() + hints.size() < ScreenColumns) {
    top.append(ScreenColumns - hints.size() - top.size(), ' ');
  }
  top += hints;
  WriteGlyphsAt(1, 1, Colours.BarAttr, top,
                HeaderGlyphs(HeaderString::Banner, 1, top.size()));
  CentreAttr(1, ScreenColumns, ScreenRows, Colours.BarAttr, BottomBarText());
  ShowPosition();
}

void ShowPosition() {
  const uint64_t lastOnPage = uint64_t{Viewer.TopLine} + ScreenRows - 3;
  const auto last =
      static_cast<uint32_t>(std::min<uint64_t>(lastOnPage, LineCount));
  WriteAt(PositionColumn, ScreenRows, Colours.BarAttr,
          PositionText(last, LineCount));

  const uint32_t sections = BookSectionCount();
  if (sections == 0) {
    return;
  }
  // The last section that starts at or before the top line; lines before
  // the first section start belong to section 1. A book may have hundreds
  // of sections, and this runs after every key.
  uint32_t low = 1;
  uint32_t high = sections;
  while (low < high) {
    const uint32_t middle = low + (high - low + 1) / 2;
    if (SectionStart(middle) <= Viewer.TopLine) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const uint32_t section = low;
  const int lo = static_cast<int>(Header.Banner.View().size()) + 3;
  ShowSectionTitle(section, lo, 60);
}

void ShowSectionTitle(uint32_t section, int lo, int hi) {
  if (section == 0 || section > BookSectionCount()) {
    return;
  }
  const int bannerLength = static_cast<int>(Header.Banner.View().size());
  std::string title(SectionTitle(section).View());
  title.resize(TrimmedLength(HeaderString::SectionTitle, section, title));
  // A long banner leaves room for a long title only if the title may start
  // right after it.
  if (static_cast<int>(title.size()) + lo >= hi - 1 && bannerLength >= 10) {
    lo = bannerLength + 2;
  }
  if (hi - 1 >= bannerLength + 1) {
    WriteAt(bannerLength + 1, 1, Colours.BarAttr,
            std::string(static_cast<std::size_t>(hi - 1 - bannerLength), ' '));
  }
  const std::string text = std::string(1, SectionSign) + "-" + title;
  std::vector<uint16_t> glyphs =
      HeaderGlyphs(HeaderString::SectionTitle, section, title.size());
  if (!glyphs.empty()) {
    glyphs.insert(glyphs.begin(), 2, 0);
  }
  CentreAttr(lo, hi, 1, Colours.BarAttr, text, glyphs);
}

void CentreAttr(int left, int right, int row, uint8_t attr,
                std::string_view text, std::span<const uint16_t> glyphs) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  const int column = length >= width ? left : left + (width - length) / 2;
  // Text that would run past the row's end is cut there, not wrapped onto
  // the row below.
  if (column < 1 || column > ScreenColumns) {
    return;
  }
  WriteGlyphsAt(
      column, row, attr,
      text.substr(0, static_cast<std::size_t>(ScreenColumns - column + 1)),
      glyphs);
}

void WriteAtCursor(std::string_view text) {
  const uint8_t column = CursorColumn();
  const uint8_t row = CursorRow();
  WriteAt(column, row, Console.TextAttr, text);
  MoveCursor(column + static_cast<int>(text.size()), row);
}

namespace {

// The message waiting for its key.
std::string WaitingMessage;

void RedrawMessageAfterResize() {
  // First, since it may change ScreenRows and draws over the bottom row.
  ScopedResizeHook::RedrawUnderneath();
  WriteAt(1, ScreenRows, MessageAttr, WaitingMessage);
}

}  // namespace

void MessageAndWait(std::string_view text) {
  std::string message = "  ";
  message += text.substr(0, MaxMessageLength);
  message += MessageEnd;
  // Never onto the row below the screen.
  message.resize(std::min<std::size_t>(message.size(), ScreenColumns));
  WriteAt(1, ScreenRows, MessageAttr, message);
  // Kept before the hook is set, because the hook function takes no arguments.
  WaitingMessage = message;
  {
    ScopedResizeHook resize(RedrawMessageAfterResize);
    GetKey();
  }
  DrawBars();
}

std::string NumberText(uint32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

bool ReadWholeNumber(std::string_view text, bool hexadecimal, int* number) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (hexadecimal && i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Blanks, a sign or a $ alone are no number.
  if (i == text.size()) {
    return false;
  }
  long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = value * base + digit;
    // Past 16 bits it can only fail; stopping here keeps it from overflowing.
    if (value > 0x10000) {
      return false;
    }
  }
  value = negative ? -value : value;
  // Checked after the sign: -32768 passes, 32768 fails, and $FFFF is refused instead of becoming
  // -1.
  if (value < INT16_MIN || value > INT16_MAX) {
    return false;
  }
  *number = static_cast<int>(value);
  return true;
}

void TrimRight(std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace quire
