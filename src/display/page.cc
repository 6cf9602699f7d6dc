#include "display/page.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "display/colour_schemes.h"
#include "display/line_layout.h"
#include "document/document_header.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "viewer/viewer_state.h"

namespace quire {

bool DrawBeyondEnd = false;

namespace {

constexpr int ShiftStep = 8;
constexpr uint8_t MaxOffsetBeforeShift = MaxColumnOffset - ShiftStep;

// `count` copies of `character` from `column`, in one write; the layout
// keeps every piece on its row.
void WriteCopies(int column, int row, uint8_t attr, uint8_t character,
                 int count) {
  char copies[ScreenColumns];
  std::memset(copies, character, static_cast<std::size_t>(count));
  WriteAt(column, row, attr,
          std::string_view(copies, static_cast<std::size_t>(count)));
}

// The layout of the row being drawn, kept between rows: setting up all its
// pieces again for every row would cost more than laying the row out.
LineLayout RowLayout;

}  // namespace

void DrawTextLine(uint32_t line, uint8_t row) {
  LineLayout& layout = RowLayout;
  LayOutLine(line, layout);
  for (std::size_t i = 0; i < layout.PieceCount; ++i) {
    const LayoutPiece& piece = layout.Pieces[i];
    if (piece.Glyph != 0) {
      // A wide glyph's right half is a blank of its own to what reads bytes.
      const char stand[2] = {static_cast<char>(piece.Character), ' '};
      const uint16_t cells[2] = {
          piece.Glyph, static_cast<uint16_t>(piece.Glyph | ScreenSecondHalf)};
      WriteGlyphsAt(piece.Column, row, piece.Attr,
                    std::string_view(stand, piece.Width),
                    std::span<const uint16_t>(cells, piece.Width));
    } else if (piece.Text.empty()) {
      WriteCopies(piece.Column, row, piece.Attr, piece.Character, piece.Width);
    } else {
      WriteAt(piece.Column, row, piece.Attr, piece.Text);
    }
  }
}

void DrawPage() {
  for (int row = 2; row <= ScreenRows - 1; ++row) {
    DrawTextLine(Viewer.TopLine + static_cast<uint32_t>(row - 2),
                 static_cast<uint8_t>(row));
  }
}

void ScrollTextArea(ScrollDirection direction) {
  ResetTextAttr();
  SetConsoleWindow(2, ScreenRows - 1);
  ConsoleGotoXY(1, 1);
  if (direction == ScrollDirection::Up) {
    ConsoleDeleteRow();
  } else {
    ConsoleInsertRow();
  }
  // A CGA forgets its bright-background setting when it scrolls.
  if (CgaRescroll) {
    BlinkOff(2);
  }
  SetConsoleWindow(1, ScreenRows);
}

void StepForward() {
  if (uint64_t{Viewer.TopLine} + ScreenRows - 3 >= LineCount) {
    return;
  }
  ScrollTextArea(ScrollDirection::Up);
  ++Viewer.TopLine;
  FollowBlock();
  // A following block changes which rows are marked, not only the new one.
  if (Viewer.BlockFollows) {
    DrawPage();
  } else {
    DrawTextLine(Viewer.TopLine + ScreenRows - 3u,
                 static_cast<uint8_t>(ScreenRows - 1));
  }
}

void ShiftLeft() {
  Viewer.ColumnOffset =
      Viewer.ColumnOffset >= ShiftStep ? Viewer.ColumnOffset - ShiftStep : 0;
  DrawPage();
}

void ShiftRight() {
  if (Viewer.ColumnOffset > MaxOffsetBeforeShift) {
    return;
  }
  Viewer.ColumnOffset += ShiftStep;
  DrawPage();
}

uint32_t LastVisibleLine() {
  const uint64_t last = uint64_t{Viewer.TopLine} + ScreenRows - 3;
  return static_cast<uint32_t>(std::min<uint64_t>(last, LineCount));
}

void FollowBlock() {
  if (!Viewer.BlockMarked || !Viewer.BlockFollows) {
    return;
  }
  const uint32_t last = LastVisibleLine();
  Viewer.MarkFirst = std::min(last, Viewer.MarkAnchor);
  Viewer.MarkLast = std::max(last, Viewer.MarkAnchor);
}

void ToggleBlock() {
  if (Viewer.BlockMarked) {
    Viewer.BlockMarked = false;
  } else {
    Viewer.BlockMarked = true;
    Viewer.BlockFollows = true;
    Viewer.MarkAnchor = LastVisibleLine();
    Viewer.MarkFirst = Viewer.MarkAnchor;
    Viewer.MarkLast = Viewer.MarkAnchor;
  }
  DrawPage();
}

}  // namespace quire
