#include "display/page.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/program_tag.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "viewer/viewer_state.h"

namespace quire {

bool DrawBeyondEnd = false;

namespace {

constexpr int LastColumn = ScreenColumns;
constexpr int PastLastColumn = ScreenColumns + 1;
constexpr int ShiftStep = 8;
constexpr uint8_t MaxOffsetBeforeShift = MaxColumnOffset - ShiftStep;

// The stored byte at `position`. Anything past the store reads as a carriage
// return, so that no walk along a line can leave the block.
uint8_t ByteAt(uint32_t position) {
  return position < TextStoreSize ? TextStore[position] : CarriageReturn;
}

// `count` copies of `character` from `column`, in one write, at most 80 of
// them. Callers that start past column 1 keep the copies inside the row; the
// left fill starts at column 1 and may ask for up to 255 (a wide run across
// the edge), which the cut keeps on its row.
void WriteCopies(int column, int row, uint8_t attr, uint8_t character,
                 int count) {
  if (count <= 0) {
    return;
  }
  char copies[ScreenColumns];
  count = std::min(count, ScreenColumns);
  std::memset(copies, character, static_cast<std::size_t>(count));
  WriteAt(column, row, attr,
          std::string_view(copies, static_cast<std::size_t>(count)));
}

void WriteCharacter(int column, int row, uint8_t attr, uint8_t character) {
  const char c = static_cast<char>(character);
  WriteAt(column, row, attr, std::string_view(&c, 1));
}

// Past a leading "-C-" or program tag, neither of which the reader sees.
uint32_t PastHiddenPrefix(uint32_t p) {
  if (ByteAt(p) == '-' && ByteAt(p + 1) == 'C' && ByteAt(p + 2) == '-') {
    return p + 3;
  }
  return p + static_cast<uint32_t>(StoredProgramTagLength(p));
}

uint8_t StyleAttr(uint8_t code) {
  switch (code) {
    case BoldOn:
      return Colours.BoldAttr;
    case ItalicOn:
      return Colours.ItalicAttr;
    case UnderlineOn:
      return Colours.UnderlineAttr;
    default:
      return Colours.NormalAttr;
  }
}

}  // namespace

void DrawTextLine(uint16_t line, uint8_t row) {
  const bool inBlock =
      Viewer.BlockMarked && Viewer.MarkFirst <= line && line <= Viewer.MarkLast;
  uint8_t attr = inBlock ? BlockAttr : Colours.NormalAttr;

  // Picture lines are the only stored lines past LineCount; anything beyond
  // them has no offset to read.
  const uint32_t storedLines = LineCount + Header.MenuPictureLines;
  if (line == 0 || line > storedLines || (line > LineCount && !DrawBeyondEnd)) {
    WriteCopies(1, row, attr, ' ', ScreenColumns);
    return;
  }

  uint32_t p = LineStart(line);
  bool literal = false;
  if (Header.Compressed != 0 && ByteAt(p) == LiteralMarker) {
    literal = true;
    ++p;
  }
  const bool escForm = ByteAt(p) == EscByte;
  const bool coded = escForm || ByteAt(p) == NulByte;
  const bool fragments = Header.Compressed != 0 && !literal;
  const auto runAttr = [&](const Run& run) {
    if (inBlock) {
      return BlockAttr;
    }
    return escForm ? run.Attr : Colours.NormalAttr;
  };

  // Wider than 8 bits: a run of 255 may be counted from a width near 193.
  int width = 0;
  if (coded) {
    ++p;
  } else {
    p = PastHiddenPrefix(p);
    width = Header.LeftMargin;
  }

  const int offset = Viewer.ColumnOffset;
  int column = coded ? 1 : Header.LeftMargin + 1;
  bool visible = true;
  if (offset > 0) {
    // The left fill shows the visible part of whatever straddles the left
    // edge: a run's characters, a fragment's tail (as the same text stored
    // uncompressed would show), or blanks for the margin or a tab.
    uint8_t fillAttr = attr;
    uint8_t fillCharacter = ' ';
    std::string_view fillFragment;
    uint32_t q = p;
    while (ByteAt(q) != CarriageReturn && width <= offset) {
      if (coded) {
        const Run run = ReadRun(static_cast<uint16_t>(q), escForm);
        if (run.ByteCount == 0) {
          break;
        }
        fillAttr = runAttr(run);
        fillCharacter = run.Character;
        width += run.Count;
        q = run.Next;
        continue;
      }
      const uint8_t b = ByteAt(q);
      fillFragment = {};
      if (IsStyleCode(b)) {
        // Styles switched on off-screen still apply to what comes into view.
        if (!inBlock) {
          attr = StyleAttr(b);
          fillAttr = attr;
        }
      } else if (b == Tab) {
        width += TabWidth;
      } else if (fragments && IsFragmentCode(b)) {
        fillFragment = FragmentTable[b - FirstFragmentCode].View();
        width += static_cast<int>(fillFragment.size());
      } else if (b != Header.PageBreakMarker) {
        ++width;
      }
      ++q;
    }
    if (width <= offset) {
      visible = false;
      column = 1;
    } else {
      p = q;
      column = width - offset + 1;
      const std::size_t shown = static_cast<std::size_t>(column - 1);
      if (!fillFragment.empty() && shown <= fillFragment.size()) {
        WriteAt(1, row, fillAttr,
                fillFragment.substr(fillFragment.size() - shown));
      } else {
        WriteCopies(1, row, fillAttr, fillCharacter, column - 1);
      }
    }
  }

  bool hiddenText = false;
  if (visible) {
    // With an offset, the left fill has already drawn what is visible of
    // the margin.
    if (!coded && offset == 0) {
      WriteAt(1, row, attr,
              std::string_view(MarginText).substr(0, ScreenColumns));
    }
    while (ByteAt(p) != CarriageReturn) {
      if (coded) {
        const Run run = ReadRun(static_cast<uint16_t>(p), escForm);
        if (run.ByteCount == 0) {
          break;
        }
        p = run.Next;
        if (column <= LastColumn) {
          const int count = std::min<int>(run.Count, PastLastColumn - column);
          WriteCopies(column, row, runAttr(run), run.Character, count);
          column += count;
        }
        continue;
      }
      const uint8_t b = ByteAt(p);
      if (IsStyleCode(b)) {
        if (!inBlock) {
          attr = StyleAttr(b);
        }
      } else if (b == Tab) {
        if (column <= LastColumn) {
          WriteCopies(column, row, attr, ' ',
                      std::min<int>(TabWidth, PastLastColumn - column));
        }
        column += TabWidth;
      } else if (fragments && IsFragmentCode(b)) {
        const std::string_view text =
            FragmentTable[b - FirstFragmentCode].View();
        if (column <= LastColumn) {
          WriteAt(column, row, attr,
                  text.substr(
                      0, static_cast<std::size_t>(PastLastColumn - column)));
        }
        column += static_cast<int>(text.size());
      } else {
        if (column > LastColumn) {
          // A mark only when more than this one byte is hidden.
          hiddenText = ByteAt(p + 1) != CarriageReturn;
          break;
        }
        if (b != Header.PageBreakMarker) {
          WriteCharacter(column, row, attr, b == FormFeed ? ' ' : b);
          ++column;
        }
      }
      ++p;
    }
    if (column > LastColumn && hiddenText) {
      WriteCharacter(LastColumn, row, attr, ContinuesRightMark);
    }
  }

  column = std::min(column, PastLastColumn);
  WriteCopies(column, row, attr, ' ', PastLastColumn - column);
  if (offset > 0) {
    WriteCharacter(1, row, attr, ContinuesLeftMark);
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
  if (Viewer.TopLine + ScreenRows - 3 >= LineCount) {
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
