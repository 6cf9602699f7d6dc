/*
 * Checks the drawing calls by running them and then reading ScreenMemory, where a cell is two
 * bytes, a character followed by its attribute. A test usually lays down a known background, makes
 * one call, and compares whole rows, single attributes or the exact set of changed bytes, so a
 * stray write shows as clearly as a missing one. Tables of cases run in a loop over the same
 * global screen, which is why the loops reset it before each drawing call. Coordinates count from
 * 1, on rows of 80 columns.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "tests/support/screen_fixture.h"

namespace quire {
namespace {

// The helpers are static because the screen they work on is global; the fixture object itself
// holds nothing for them.
class VideoTest : public ScreenTest {
 protected:
  // Every cell gets `ch` in `attr`, so that untouched cells are easy to see.
  static void FillScreen(uint8_t ch, uint8_t attr) {
    // The step of 2 goes from cell to cell: even offsets hold characters, odd ones attributes.
    for (std::size_t i = 0; i < ScreenBytes; i += 2) {
      ScreenMemory[i] = ch;
      ScreenMemory[i + 1] = attr;
    }
  }

  // Offsets of the bytes that differ from `before`.
  static std::vector<std::size_t> ChangedBytes(
      const std::array<uint8_t, ScreenBytes>& before) {
    std::vector<std::size_t> changed;
    // Offsets come out in ascending order, so callers can compare the result with a list built
    // from left to right. A byte rewritten with its old value is not reported, so tests need a
    // background that differs from what they draw.
    for (std::size_t i = 0; i < ScreenBytes; ++i) {
      if (ScreenMemory[i] != before[i]) {
        changed.push_back(i);
      }
    }
    return changed;
  }
};

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}

TEST_F(VideoTest, MakeAttrCombinesForeAndBackInEightBits) {
  struct Case {
    const char* Name;
    uint8_t Fore;
    uint8_t Back;
    uint8_t Expected;
  };
  // The background goes into the high four bits: 15 on 9 is 9 * 16 + 15 = 0x9F. A background of 16
  // would need bit 8, which a byte does not have, so only the foreground 2 is left.
  const Case cases[] = {
      {"WhiteOnBlue", 15, 1, 0x1F},
      {"BlackOnLightGrey", 0, 7, 0x70},
      {"WhiteOnBrightBlue", 15, 9, 0x9F},
      {"BackgroundPastFifteenWrapsAway", 2, 16, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, MakeAttr(c.Fore, c.Back));
  }
}

TEST_F(VideoTest, WriteAtEmptyTextChangesNothing) {
  // The fill differs from the 0x1F passed to WriteAt, so even an attribute written without a
  // character would be noticed.
  FillScreen('z', 0x07);
  const auto before = ScreenMemory;
  WriteAt(10, 3, 0x1F, "");
  EXPECT_TRUE(ChangedBytes(before).empty());
}

TEST_F(VideoTest, WriteAtWrapsPastColumnEightyIntoNextRow) {
  // Columns 78, 79 and 80 take "abc", and the next cell in memory is column 1 of row 2, where "de"
  // goes on. Column 3 of that row must still have the attribute it had before the call.
  WriteAt(78, 1, 0x1F, "abcde");
  EXPECT_EQ(Blanks(77) + "abc", RowText(1));
  EXPECT_EQ("de" + Blanks(78), RowText(2));
  EXPECT_EQ(0x1F, AttrAt(80, 1));
  EXPECT_EQ(0x1F, AttrAt(2, 2));
  EXPECT_EQ(0x07, AttrAt(3, 2));
}

// Cells before the first or after the last cell of screen memory are
// dropped; the rest land where the linear addressing puts them.
TEST_F(VideoTest, WriteAtDropsCellsOutsideScreenMemory) {
  struct Case {
    const char* Name;
    int Column;
    int Row;
    std::string Text;
    int FirstColumn;  // Where the first kept character lands.
    int FirstRow;
    std::size_t Kept;     // How many characters are kept, from the first kept.
    std::size_t Skipped;  // Characters dropped at the front.
  };
  // A start before the screen does not lose the whole text. Column -1 of row 1 lies two cells
  // before the first, so "ab" is dropped and "c" lands in column 1. Column 0 of row 2 is the cell
  // just before that row, column 80 of row 1, so "b" follows in row 2. Row 0 lies a full 80 cells
  // too early, more than four characters can bridge.
  const Case cases[] = {
      {"PastTheLastCell", 79, 50, "abcd", 79, 50, 2, 0},
      {"StartsAfterTheEnd", 1, 51, "abcd", 1, 1, 0, 0},
      {"NegativeColumn", -1, 1, "abcd", 1, 1, 2, 2},
      {"ColumnZeroIsPreviousRowEnd", 0, 2, "ab", 80, 1, 2, 0},
      {"RowZero", 1, 0, "abcd", 1, 1, 0, 0},
      {"FarBeforeTheStart", -100000, -100000, "abcd", 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clearing comes before the snapshot, so that cells kept by the previous case cannot hide a
    // write of the same bytes in this one.
    ClearScreenMemory();
    const auto before = ScreenMemory;
    WriteAt(c.Column, c.Row, 0x4E, c.Text);
    // Each kept character accounts for two neighbouring offsets, its own and that of its
    // attribute, pushed in the ascending order that ChangedBytes uses. With Kept at 0 the list
    // stays empty and the call must change nothing.
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.Kept; ++i) {
      const std::size_t offset = CellOffset(c.FirstColumn, c.FirstRow) + 2 * i;
      expected.push_back(offset);
      expected.push_back(offset + 1);
      // Skipped shifts the index into the text: in the NegativeColumn case the first kept
      // character is Text[2], "c".
      EXPECT_EQ(c.Text[c.Skipped + i], static_cast<char>(ScreenMemory[offset]));
      EXPECT_EQ(0x4E, ScreenMemory[offset + 1]);
    }
    EXPECT_EQ(expected, ChangedBytes(before));
  }
}

TEST_F(VideoTest, SetAttrAtLongCountStopsAtTheEndOfScreenMemory) {
  FillScreen('z', 0x07);
  // Only 80 cells remain from the start of row 50, so the count must be cut rather than followed
  // past the buffer. The check on column 80 of row 49 shows that nothing before the start was
  // painted either.
  SetAttrAt(1, 50, 0x70, 65535);
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(0x70, AttrAt(column, 50));
  }
  EXPECT_EQ(0x07, AttrAt(80, 49));
  EXPECT_EQ(std::string(80, 'z'), RowText(50));
}

TEST_F(VideoTest, WriteCharsAtAndSetAttrAtEachKeepTheOtherByte) {
  FillScreen('z', 0x1E);
  // Starting in column 80 makes the text cross a row end, so the check that attributes survive
  // covers both rows.
  WriteCharsAt(80, 1, "ab");
  // A count of 3 from column 5 covers columns 5 to 7; columns 4 and 8 are checked as the
  // neighbours on each side.
  SetAttrAt(5, 3, 0x4F, 3);
  EXPECT_EQ('a', CharCodeAt(80, 1));
  EXPECT_EQ('b', CharCodeAt(1, 2));
  EXPECT_EQ(0x1E, AttrAt(80, 1));
  EXPECT_EQ(0x1E, AttrAt(1, 2));
  EXPECT_EQ(std::string(80, 'z'), RowText(3));
  EXPECT_EQ(0x1E, AttrAt(4, 3));
  EXPECT_EQ(0x4F, AttrAt(5, 3));
  EXPECT_EQ(0x4F, AttrAt(7, 3));
  EXPECT_EQ(0x1E, AttrAt(8, 3));
}

TEST_F(VideoTest, WriteColouredCutsTextToEightyCharacters) {
  // The 20 characters over the limit are dropped and do not run on into row 2, as they would with
  // WriteAt.
  WriteColoured(1, 1, 15, 1, std::string(100, 'x'));
  EXPECT_EQ(std::string(80, 'x'), RowText(1));
  EXPECT_EQ(Blanks(80), RowText(2));
  EXPECT_EQ(0x1F, AttrAt(80, 1));
}

TEST_F(VideoTest, WriteCentredPlacesTextBetweenColumns) {
  struct Case {
    const char* Name;
    int Left;
    int Right;
    std::size_t Length;
    int ExpectedStart;
    std::size_t ExpectedWritten;
  };
  // The spare columns are split in half and the odd one goes to the right. 74 characters in 80
  // columns leave 6, so 3 stay blank on the left and the text starts in column 4. Columns 10 to 70
  // are 61 wide; 10 characters leave 51, and 25 on the left give column 35. Text wider than its
  // space starts at Left and may pass Right.
  const Case cases[] = {
      {"SeventyFourInEighty", 1, 80, 74, 4, 74},
      {"EightyFillsTheRow", 1, 80, 80, 1, 80},
      {"HundredIsCutToEighty", 1, 80, 100, 1, 80},
      {"OddLeftoverRoundsDown", 10, 70, 10, 35, 10},
      {"WiderThanSpaceStartsAtLeftAndRunsPast", 30, 35, 10, 30, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearScreenMemory();
    WriteCentred(c.Left, c.Right, 1, 14, 0, std::string(c.Length, 'x'));
    // The expected row is always 80 long: for a start of 4 and 74 characters it is 3 blanks, the
    // text and 3 blanks.
    const std::string expected =
        Blanks(c.ExpectedStart - 1) + std::string(c.ExpectedWritten, 'x') +
        Blanks(80 - (c.ExpectedStart - 1) - c.ExpectedWritten);
    EXPECT_EQ(expected, RowText(1));
    EXPECT_EQ(0x0E, AttrAt(c.ExpectedStart, 1));
    EXPECT_EQ(Blanks(80), RowText(2));
  }
}

TEST_F(VideoTest, ClearAreaTakesRightEdgePastEightyAsEighty) {
  FillScreen('z', 0x07);
  // Columns 81 to 90 would be the first ten cells of row 2 in linear memory, so row 2 is checked
  // for both its characters and its attribute.
  ClearArea(1, 1, 90, 1, 15, 1);
  EXPECT_EQ(Blanks(80), RowText(1));
  EXPECT_EQ(0x1F, AttrAt(80, 1));
  EXPECT_EQ(std::string(80, 'z'), RowText(2));
  EXPECT_EQ(0x07, AttrAt(1, 2));
}

TEST_F(VideoTest, ClearAreaBlanksOnlyTheRectangle) {
  FillScreen('z', 0x07);
  // Both edges belong to the rectangle: columns 3 to 5 in rows 2 and 3 are blanked, and column 6
  // keeps the old attribute.
  ClearArea(3, 2, 5, 3, 0, 7);
  EXPECT_EQ(std::string(80, 'z'), RowText(1));
  EXPECT_EQ("zz   " + std::string(75, 'z'), RowText(2));
  EXPECT_EQ("zz   " + std::string(75, 'z'), RowText(3));
  EXPECT_EQ(std::string(80, 'z'), RowText(4));
  EXPECT_EQ(0x70, AttrAt(3, 3));
  EXPECT_EQ(0x07, AttrAt(6, 3));
}

TEST_F(VideoTest, PaintAreaSetsAttributesAndKeepsCharacters) {
  FillScreen('z', 0x07);
  const auto before = ScreenMemory;
  PaintArea(2, 2, 3, 2, 14, 4);
  EXPECT_EQ(std::string(80, 'z'), RowText(2));
  // Adding 1 to a cell's offset picks its attribute byte. The exact list shows that two bytes
  // changed on the whole screen and that no character was among them.
  const std::vector<std::size_t> expected = {CellOffset(2, 2) + 1,
                                             CellOffset(3, 2) + 1};
  EXPECT_EQ(expected, ChangedBytes(before));
  EXPECT_EQ(0x4E, AttrAt(2, 2));
}

TEST_F(VideoTest, EmptyRectanglesChangeNothing) {
  struct Case {
    const char* Name;
    int Left;
    int Top;
    int Right;
    int Bottom;
  };
  const Case cases[] = {
      {"TopBelowBottom", 1, 5, 10, 4},
      {"RightBeforeLeft", 10, 1, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FillScreen('z', 0x07);
    const auto before = ScreenMemory;
    // The painted attribute would be 0x1F against a fill of 0x07, so a single painted cell would
    // be enough to fail the case.
    PaintArea(c.Left, c.Top, c.Right, c.Bottom, 15, 1);
    EXPECT_TRUE(ChangedBytes(before).empty());
  }
}

// Rows above row 1 are skipped without losing the first rows on the screen.
TEST_F(VideoTest, RectanglesAcrossTheTopEdgeKeepTheirRowsOnTheScreen) {
  struct Case {
    const char* Name;
    // A plain function pointer is enough here because the lambdas in the table capture nothing.
    void (*Draw)();
    std::string Row1;
    std::string Row2;
  };
  // The rectangles run from row -1 to row 2, so rows 1 and 2 are the third and fourth of four. For
  // DrawFrame the top border is therefore lost above the screen, row 1 shows only the two sides,
  // and row 2 holds the bottom border.
  const Case cases[] = {
      {"PaintArea", [] { PaintArea(1, -1, 80, 2, 15, 1); },
       std::string(80, 'z'), std::string(80, 'z')},
      {"ClearArea", [] { ClearArea(1, -1, 80, 2, 15, 1); }, Blanks(80),
       Blanks(80)},
      {"DrawFrame", [] { DrawFrame(1, -1, 80, 2, 15, 1, FrameSingle); },
       "\xB3" + std::string(78, 'z') + "\xB3",
       "\xC0" + std::string(78, '\xC4') + "\xD9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FillScreen('z', 0x07);
    c.Draw();
    EXPECT_EQ(c.Row1, RowText(1));
    EXPECT_EQ(c.Row2, RowText(2));
    EXPECT_EQ(0x1F, AttrAt(1, 1));
    EXPECT_EQ(0x1F, AttrAt(80, 1));
    EXPECT_EQ(0x1F, AttrAt(80, 2));
    // Row 3 must stay as filled: skipping the rows above the screen may not push the remaining
    // ones down.
    EXPECT_EQ(std::string(80, 'z'), RowText(3));
    EXPECT_EQ(0x07, AttrAt(1, 3));
  }
}

TEST_F(VideoTest, CharRunCountsAndTheirLimit) {
  struct Case {
    const char* Name;
    uint8_t Count;
    std::size_t ExpectedLength;
  };
  // A run has at most 80 characters, and a larger count gives a single one instead of being cut to
  // 80. The count is a byte, so -1 arrives as 255 and falls under the same rule.
  const Case cases[] = {
      {"Zero", 0, 0},
      {"One", 1, 1},
      {"Eighty", 80, 80},
      {"EightyOneGivesOne", 81, 1},
      {"MinusOneArrivesAs255AndGivesOne", static_cast<uint8_t>(-1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(std::string(c.ExpectedLength, '-'), CharRun(c.Count, '-'));
  }
}

TEST_F(VideoTest, RepeatCharHasNoLimitBelow255) {
  // 200 is past the limit of 80 that CharRun has, so this keeps the two functions apart.
  EXPECT_EQ(std::string(200, '\xB1'), RepeatChar(0xB1, 200));
  EXPECT_EQ("", RepeatChar('x', 0));
}

// Pictures of the top-left corner of the screen after a frame: a, b, c, d
// stand for the top-left, top-right, bottom-left and bottom-right corners,
// - for the horizontal and | for the vertical character, z for a cell the
// frame must not touch.
struct FrameChars {
  // The tables fill these fields by position, so changing their order would silently give the
  // wrong characters to the corners and sides.
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

std::string Render(const std::string& picture, const FrameChars& f) {
  std::string out;
  for (char p : picture) {
    switch (p) {
      case 'a':
        out.push_back(static_cast<char>(f.TopLeft));
        break;
      case 'b':
        out.push_back(static_cast<char>(f.TopRight));
        break;
      case 'c':
        out.push_back(static_cast<char>(f.BottomLeft));
        break;
      case 'd':
        out.push_back(static_cast<char>(f.BottomRight));
        break;
      case '-':
        out.push_back(static_cast<char>(f.Horizontal));
        break;
      case '|':
        out.push_back(static_cast<char>(f.Vertical));
        break;
      default:
        // Anything that is not a placeholder stands for itself, which lets z mean the fill
        // character directly.
        out.push_back(p);
        break;
    }
  }
  return out;
}

TEST_F(VideoTest, DrawFrameDrawsTheBorderOnlyInTheStyleCharacters) {
  // The pictures cover columns 1 to 6 of rows 1 to 5, one cell more on each side than the frame
  // from (2, 2) to (5, 4), so drawing outside it would show too.
  const std::vector<std::string> box = {"zzzzzz", "za--bz", "z|zz|z", "zc--dz",
                                        "zzzzzz"};
  struct Case {
    const char* Name;
    uint8_t Style;
    FrameChars Chars;
  };
  // Style 0 draws blanks, 1 to 4 choose sets of line characters, and the value 7 is itself used as
  // the character for all six places.
  const Case cases[] = {
      {"Blanks", 0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
      {"Single", 1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}},
      {"Double", 2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}},
      {"DoubleSides", 3, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}},
      {"DoubleTop", 4, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}},
      {"AnyOtherIsThatCharacter", 7, {7, 7, 7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FillScreen('z', 0x07);
    DrawFrame(2, 2, 5, 4, 15, 1, c.Style);
    for (std::size_t row = 0; row < box.size(); ++row) {
      SCOPED_TRACE(row + 1);
      // Index 0 of the picture is screen row 1, hence the + 1, and substr limits the comparison to
      // the six columns drawn in the picture.
      EXPECT_EQ(Render(box[row], c.Chars),
                RowText(static_cast<int>(row) + 1).substr(0, 6));
    }
    EXPECT_EQ(0x1F, AttrAt(5, 4));
    EXPECT_EQ(0x07, AttrAt(3, 3));  // The inside keeps its attribute too.
  }
}

TEST_F(VideoTest, DrawFrameOfMinimalSizes) {
  const FrameChars single = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
  struct Case {
    const char* Name;
    int Right;
    int Bottom;
    std::vector<std::string> Picture;
  };
  // With Left at 2 and Right at 3 no column is left between the corners, so no horizontal
  // character appears. With Top at 2 and Bottom at 3 no row is left for the sides.
  const Case cases[] = {
      {"TwoColumnsIsCornersOnly",
       3,
       5,
       {"zzzz", "zabz", "z||z", "z||z", "zcdz", "zzzz"}},
      {"TwoRowsHasNoSideRows", 5, 3, {"zzzzzz", "za--bz", "zc--dz", "zzzzzz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FillScreen('z', 0x07);
    DrawFrame(2, 2, c.Right, c.Bottom, 15, 1, FrameSingle);
    for (std::size_t row = 0; row < c.Picture.size(); ++row) {
      SCOPED_TRACE(row + 1);
      EXPECT_EQ(
          Render(c.Picture[row], single),
          RowText(static_cast<int>(row) + 1).substr(0, c.Picture[row].size()));
    }
  }
}

TEST_F(VideoTest, DrawBoxOverWholeScreenLeavesOuterColumnsBlank) {
  FillScreen('z', 0x07);
  DrawBox(1, 1, 80, 25, 15, 1, FrameSingle);
  // Padding leaves columns 1 and 80 blank and puts the corners in columns 2 and 79, so 76
  // horizontal characters fit between them.
  const std::string top = " \xDA" + std::string(76, '\xC4') + "\xBF ";
  const std::string side = " \xB3" + Blanks(76) + "\xB3 ";
  const std::string bottom = " \xC0" + std::string(76, '\xC4') + "\xD9 ";
  EXPECT_EQ(top, RowText(1));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(side, RowText(row));
  }
  EXPECT_EQ(bottom, RowText(25));
  // The blank padding column still gets the box's attribute, as does the interior checked next.
  EXPECT_EQ(0x1F, AttrAt(1, 1));
  EXPECT_EQ(0x1F, AttrAt(40, 12));
  EXPECT_EQ(std::string(80, 'z'), RowText(26));
}

TEST_F(VideoTest, DrawBoxWithoutPaddingFramesTheEdges) {
  FillScreen('z', 0x07);
  // With the padding off, the corners move out to the rectangle's own columns, 1 and 4.
  FramePadding = false;
  DrawBox(1, 1, 4, 3, 15, 1, FrameDouble);
  // The z can follow the hex escape directly because it is not a hex digit; a fill letter from a
  // to f would be read as part of the escape.
  EXPECT_EQ("\xC9\xCD\xCD\xBBz", RowText(1).substr(0, 5));
  EXPECT_EQ("\xBA  \xBAz", RowText(2).substr(0, 5));
  EXPECT_EQ("\xC8\xCD\xCD\xBCz", RowText(3).substr(0, 5));
  EXPECT_EQ(0x1F, AttrAt(2, 2));
}

TEST_F(VideoTest, DisplayAnswersFromTheTerminal) {
  struct Case {
    const char* Name;
    uint8_t TerminalMode;
    uint8_t ConsoleMode;
    DisplayKind ExpectedKind;
    bool ExpectedColour;
    uint16_t ExpectedSegment;
  };
  // The last case gives the terminal and the console different modes: GetVideoMode answers 2 and
  // the display no longer counts as colour, while the kind and the segment stay those of the first
  // case.
  const Case cases[] = {
      {"Colour", 3, 3, DisplayKind::VgaColour, true, 0xB800},
      {"Monochrome", 7, 7, DisplayKind::VgaMonochrome, false, 0xB000},
      {"BlackAndWhiteMode", 3, 2, DisplayKind::VgaColour, false, 0xB800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both modes are set before InitVideo runs, and the answers are read only after it.
    SetHeadlessDisplay(c.TerminalMode, 25);
    Console.VideoMode = c.ConsoleMode;
    InitVideo();
    EXPECT_EQ(c.ConsoleMode, GetVideoMode());
    EXPECT_TRUE(HasEgaOrVga());
    EXPECT_EQ(c.ExpectedKind, DetectDisplay());
    EXPECT_EQ(c.ExpectedColour, IsColourDisplay());
    EXPECT_EQ(c.ExpectedSegment, ScreenSegment);
    EXPECT_FALSE(SnowCheck);
    EXPECT_TRUE(FramePadding);
  }
}

TEST_F(VideoTest, BlinkSwitchKeepsStateForCgaAndVgaOnly) {
  struct Case {
    const char* Name;
    uint8_t AdapterClass;
    bool ExpectedAfterOff;
  };
  const Case cases[] = {
      {"Monochrome", 1, false},
      {"Cga", 2, true},
      {"EgaOrVga", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The monochrome case ends with BrightBackgrounds true; without a reset the next case could
    // pass its first check even if BlinkOff did nothing.
    ResetVideoState();
    BlinkOff(c.AdapterClass);
    EXPECT_EQ(c.ExpectedAfterOff, BrightBackgrounds);
    // Setting the flag by hand gives BlinkOn the same start in all cases. Classes 2 and 3 then
    // clear it, while class 1 leaves it true, which is what the negated expectation says.
    BrightBackgrounds = true;
    BlinkOn(c.AdapterClass);
    EXPECT_EQ(!c.ExpectedAfterOff, BrightBackgrounds);
  }
}

}  // namespace
}  // namespace quire
