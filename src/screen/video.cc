#include "screen/video.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_memory.h"
#include "platform/terminal.h"

namespace quire {

uint16_t ScreenSegment = 0xB800;
bool SnowCheck = false;
bool FramePadding = true;
bool BrightBackgrounds = false;

namespace {

constexpr uint8_t MonochromeMode = 7;
constexpr uint8_t BlackAndWhiteMode = 2;
constexpr uint8_t AdapterCga = 2;
constexpr uint8_t AdapterEgaOrVga = 3;
constexpr std::size_t MaxColouredLength = 80;
constexpr uint8_t MaxRunLength = 80;

struct FrameChars {
  uint8_t TopLeft;
  uint8_t TopRight;
  uint8_t BottomLeft;
  uint8_t BottomRight;
  uint8_t Horizontal;
  uint8_t Vertical;
};

// Indexed by style number, so the order must match FrameBlank (0) to FrameDoubleTop (4), and each
// row the field order of FrameChars.
constexpr FrameChars FrameStyles[] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
};

// Styles 0 to 4 pick a table row; a larger value is itself the character, so 0x2A draws the frame
// in asterisks.
FrameChars FrameFor(uint8_t style) {
  if (style < std::size(FrameStyles)) {
    return FrameStyles[style];
  }
  return {style, style, style, style, style, style};
}

// Byte offset of a cell in 64 bits, so that any int position is safe to
// compare against the buffer instead of overflowing.
int64_t OffsetOf(int column, int row) {
  // With 160-byte rows, (1, 1) is 0 and (79, 3) is 320 + 156 = 476. Column 81 of row 1 gives 160,
  // the same as (1, 2), which is how long text runs on into the next row.
  return (static_cast<int64_t>(row) - 1) * RowBytes +
         (static_cast<int64_t>(column) - 1) * 2;
}

bool CellInside(int64_t offset) {
  return offset >= 0 && offset + 1 < static_cast<int64_t>(ScreenBytes);
}

// Walks `count` consecutive cells from (column, row) and hands each one that
// lies inside screen memory, with its index in the run, to `store`.
template <typename Store>
void ForEachCell(int column, int row, std::size_t count, Store store) {
  int64_t offset = OffsetOf(column, row);
  // The index counts dropped cells too, so the rest of the text keeps its place: from column -1 of
  // row 1 the first two characters are lost and the third lands in column 1.
  for (std::size_t i = 0; i < count; ++i, offset += 2) {
    if (offset >= static_cast<int64_t>(ScreenBytes)) {
      return;
    }
    if (CellInside(offset)) {
      store(static_cast<std::size_t>(offset), i);
    }
  }
}

// Calls `draw` for each row from top to bottom whose run of `count` cells
// from `column` can reach screen memory, so that a far-off rectangle costs
// nothing instead of a loop over rows that are all dropped.
template <typename Draw>
void ForEachRow(int column, int top, int bottom, int64_t count, Draw draw) {
  int64_t row = top;
  // The offset just past the first row's run; 0 or less means that no cell of it is inside. For
  // column 1, 80 cells and top -3 it is -640 + 160 = -480, so row moves on by 3 + 1 to row 1.
  const int64_t endOfFirst = OffsetOf(column, top) + 2 * count;
  if (endOfFirst <= 0) {
    row += -endOfFirst / RowBytes + 1;
  }
  for (; row <= bottom; ++row) {
    if (OffsetOf(column, static_cast<int>(row)) >=
        static_cast<int64_t>(ScreenBytes)) {
      return;
    }
    draw(static_cast<int>(row));
  }
}

uint8_t Byte(char c) {
  return static_cast<uint8_t>(c);
}

std::string_view FirstChars(std::string_view text, std::size_t n) {
  return text.substr(0, n < text.size() ? n : text.size());
}

}  // namespace

void InitVideo() {
  if (GetVideoMode() == MonochromeMode) {
    ScreenSegment = 0xB000;
    SnowCheck = false;
  } else {
    ScreenSegment = 0xB800;
    // Only a CGA shows snow, and a terminal never is one.
    SnowCheck = !HasEgaOrVga();
  }
  FramePadding = true;
}

void ResetVideoState() {
  BrightBackgrounds = false;
  InitVideo();
}

uint8_t GetVideoMode() {
  return Console.VideoMode;
}

bool HasEgaOrVga() {
  return true;
}

DisplayKind DetectDisplay() {
  return TerminalVideoMode() == MonochromeMode ? DisplayKind::VgaMonochrome
                                               : DisplayKind::VgaColour;
}

// The display kind comes from the terminal but the mode from the console, so mode 2 gives false
// even on a colour terminal.
bool IsColourDisplay() {
  switch (DetectDisplay()) {
    case DisplayKind::Monochrome:
    case DisplayKind::McgaMonochrome:
    case DisplayKind::EgaMonochrome:
    case DisplayKind::VgaMonochrome:
      return false;
    default:
      return GetVideoMode() != BlackAndWhiteMode;
  }
}

// Fore 14 on back 1 gives 0x1E. A back of 8 or more sets bit 7, and a fore above 15 carries into
// the background.
uint8_t MakeAttr(uint8_t fore, uint8_t back) {
  return static_cast<uint8_t>(fore + 16 * back);
}

void WriteAt(int column, int row, uint8_t attr, std::string_view text) {
  ForEachCell(column, row, text.size(), [&](std::size_t offset, std::size_t i) {
    ScreenMemory[offset] = Byte(text[i]);
    ScreenMemory[offset + 1] = attr;
    ScreenGlyphs[offset / 2] = 0;
  });
}

void WriteGlyphsAt(int column, int row, uint8_t attr, std::string_view text,
                   std::span<const uint16_t> glyphs) {
  ForEachCell(column, row, text.size(), [&](std::size_t offset, std::size_t i) {
    ScreenMemory[offset] = Byte(text[i]);
    ScreenMemory[offset + 1] = attr;
    ScreenGlyphs[offset / 2] = i < glyphs.size() ? glyphs[i] : 0;
  });
}

void WriteCharsAt(int column, int row, std::string_view text) {
  ForEachCell(column, row, text.size(), [&](std::size_t offset, std::size_t i) {
    ScreenMemory[offset] = Byte(text[i]);
    ScreenGlyphs[offset / 2] = 0;
  });
}

void SetAttrAt(int column, int row, uint8_t attr, uint16_t count) {
  ForEachCell(column, row, count, [&](std::size_t offset, std::size_t) {
    ScreenMemory[offset + 1] = attr;
  });
}

void WriteColoured(int column, int row, uint8_t fore, uint8_t back,
                   std::string_view text, std::span<const uint16_t> glyphs) {
  WriteGlyphsAt(column, row, MakeAttr(fore, back),
                FirstChars(text, MaxColouredLength), glyphs);
}

void WriteCentred(int left, int right, int row, uint8_t fore, uint8_t back,
                  std::string_view text, std::span<const uint16_t> glyphs) {
  text = FirstChars(text, MaxColouredLength);
  const int64_t length = static_cast<int64_t>(text.size());
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  // A text as wide as the space or wider starts at left and runs past right.
  const int64_t start = length >= width ? left : left + (width - length) / 2;
  WriteColoured(static_cast<int>(start), row, fore, back, text, glyphs);
}

void PaintArea(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back) {
  // Taken in 64 bits and capped before it is narrowed to 16, or a width of 65,537 would arrive as
  // 1.
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  if (width <= 0) {
    return;
  }
  // More than a whole screen of cells can only run off its end.
  const uint16_t count = width > static_cast<int64_t>(ScreenBytes / 2)
                             ? static_cast<uint16_t>(ScreenBytes / 2)
                             : static_cast<uint16_t>(width);
  const uint8_t attr = MakeAttr(fore, back);
  ForEachRow(left, top, bottom, count,
             [&](int row) { SetAttrAt(left, row, attr, count); });
}

void ClearArea(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back) {
  // Also keeps a run from column 1 within the 80 characters that CharRun repeats; 81 would shrink
  // to a single blank.
  if (right > ScreenColumns) {
    right = ScreenColumns;
  }
  const uint8_t attr = MakeAttr(fore, back);
  const std::string blanks =
      CharRun(static_cast<uint8_t>(right - left + 1), ' ');
  ForEachRow(left, top, bottom, static_cast<int64_t>(blanks.size()),
             [&](int row) { WriteAt(left, row, attr, blanks); });
}

void DrawFrame(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back, uint8_t style) {
  const FrameChars chars = FrameFor(style);
  const uint8_t attr = MakeAttr(fore, back);
  const std::string horizontal =
      CharRun(static_cast<uint8_t>(right - left - 1), chars.Horizontal);
  auto put = [attr](int column, int row, uint8_t ch) {
    const char c = static_cast<char>(ch);
    WriteAt(column, row, attr, std::string_view(&c, 1));
  };
  put(left, top, chars.TopLeft);
  WriteAt(left + 1, top, attr, horizontal);
  put(right, top, chars.TopRight);
  const int firstColumn = left < right ? left : right;
  const int64_t span =
      static_cast<int64_t>(left < right ? right : left) - firstColumn + 1;
  // With top below bottom, neither top + 1 nor bottom - 1 can overflow. If both are the same row,
  // the bottom border overwrites the top one.
  if (top < bottom) {
    ForEachRow(firstColumn, top + 1, bottom - 1, span, [&](int row) {
      put(left, row, chars.Vertical);
      put(right, row, chars.Vertical);
    });
  }
  put(left, bottom, chars.BottomLeft);
  WriteAt(left + 1, bottom, attr, horizontal);
  put(right, bottom, chars.BottomRight);
}

void DrawBox(int left, int top, int right, int bottom, uint8_t fore,
             uint8_t back, uint8_t style) {
  if (FramePadding) {
    // Clearing comes first because its blanks cover the frame's cells too: for columns 10 to 30
    // the frame stands on 11 and 29.
    ClearArea(left, top, right, bottom, fore, back);
    DrawFrame(left + 1, top, right - 1, bottom, fore, back, style);
  } else {
    ClearArea(left + 1, top + 1, right - 1, bottom - 1, fore, back);
    DrawFrame(left, top, right, bottom, fore, back, style);
  }
}

std::string CharRun(uint8_t count, uint8_t ch) {
  if (count > MaxRunLength) {
    return std::string(1, static_cast<char>(ch));
  }
  return std::string(count, static_cast<char>(ch));
}

std::string RepeatChar(uint8_t ch, uint8_t count) {
  return std::string(count, static_cast<char>(ch));
}

void BlinkOff(uint8_t adapterClass) {
  if (adapterClass == AdapterCga || adapterClass == AdapterEgaOrVga) {
    BrightBackgrounds = true;
  }
}

void BlinkOn(uint8_t adapterClass) {
  if (adapterClass == AdapterCga || adapterClass == AdapterEgaOrVga) {
    BrightBackgrounds = false;
  }
}

}  // namespace quire
