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

void DrawTextLine(uint16_t line, uint8_t row) {
  LineLayout& layout = RowLayout;
  LayOutLine(line, layout);
  for (std::size_t i = 0; i < layout.PieceCount; ++i) {
    const LayoutPiece& piece = layout.Pieces[i];
    if (piece.Text.empty()) {
      WriteCopies(piece.Column, row, piece.Attr, piece.Character, piece.Width);
    } else {
      WriteAt(piece.Column, row, piece.Attr, piece.Text);
    }
  }
}

void DrawPage() {
  for (int row = 2; row <= ScreenRows - 1; ++row) {
    const int line = Viewer.TopLine + row - 2;
    DrawTextLine(static_cast<uint16_t>(std::min(line, 0xFFFF)),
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
  if (Viewer.TopLine + ScreenRows - 3 >= static_cast<int64_t>(LineCount)) {
    return;
  }
  ScrollTextArea(ScrollDirection::Up);
  ++Viewer.TopLine;
  FollowBlock();
  // A following block changes which rows are marked, not only the new one.
  if (Viewer.BlockFollows) {
    DrawPage();
  } else {
    DrawTextLine(static_cast<uint16_t>(Viewer.TopLine + ScreenRows - 3),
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

uint16_t LastVisibleLine() {
  const int last = Viewer.TopLine + ScreenRows - 3;
  return static_cast<uint16_t>(std::min<int>(last, LineCount));
}

void FollowBlock() {
  if (!Viewer.BlockMarked || !Viewer.BlockFollows) {
    return;
  }
  const uint16_t last = LastVisibleLine();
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
