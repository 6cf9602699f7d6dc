#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/code_page_437.h"
#include "document/glyph_table.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "tests/support/screen_fixture.h"

namespace quire {
namespace {

class KeyboardTest : public ScreenTest {
 protected:
  // Queues the keys one call at a time, which works only because ScriptKeys adds to the script
  // instead of replacing it.
  static void Script(const std::vector<PcKey>& keys) {
    for (const PcKey& key : keys) {
      ScriptKeys({key});
    }
  }
};

// Code points of UTF-8 `text`.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) {
    count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  }
  return count;
}

// The size test comes first because the subtraction is unsigned: a text longer than the width
// would ask for a huge count.
std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text
                              : text + std::string(width - text.size(), ' ');
}

constexpr PcKey Enter = Key(KeyEnter);
constexpr PcKey Esc = Key(KeyEsc);
constexpr PcKey Backspace = Key(KeyBackspace);
constexpr PcKey Home = Scan(ScanHome);
constexpr PcKey End = Scan(ScanEnd);
constexpr PcKey Left = Scan(ScanLeft);
constexpr PcKey Right = Scan(ScanRight);
constexpr PcKey Up = Scan(ScanUp);
constexpr PcKey Down = Scan(ScanDown);
constexpr PcKey Del = Scan(ScanDel);
constexpr PcKey Ins = Scan(ScanIns);
constexpr PcKey CtrlBreak = {.Ascii = 0, .ScanCode = 0};

TEST_F(KeyboardTest, GetKeyTellsCharactersFromScanCodes) {
  struct Case {
    const char* Name;
    PcKey Pressed;
    uint8_t Expected;
    bool ExpectedExtended;
  };
  // ScanUp is 0x48, the code of 'H', so the returned byte alone cannot tell the two apart;
  // ExtendedKey has to.
  const Case cases[] = {
      {"Letter", Key('a'), 'a', false},
      {"ScanCodeThatLooksLikeALetter", Scan(ScanUp), ScanUp, true},
      {"FunctionKey", Scan(ScanF10), ScanF10, true},
      {"CtrlBreakArrivesAsThree", CtrlBreak, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts from the opposite value, so a GetKey that left the flag alone would fail the case.
    ExtendedKey = !c.ExpectedExtended;
    ScriptKeys({c.Pressed});
    EXPECT_EQ(c.Expected, GetKey());
    EXPECT_EQ(c.ExpectedExtended, ExtendedKey);
  }
}

// A character typed beyond ASCII is the code page letter a PC typed where
// there is one, else a key of its own with its code point: never a control
// (☺ is code page byte 1, Ctrl+A).
TEST_F(KeyboardTest, GetKeyMakesCodePageLettersOfTypedCharacters) {
  struct Case {
    const char* Name;
    char32_t Typed;
    uint8_t Expected;
    bool ExpectedExtended;
  };
  const Case cases[] = {
      {"AccentedLetter", 0x00E9, 0x82, false},
      {"LineDrawing", 0x2500, 0xC4, false},
      {"Cyrillic", 0x043F, ScanCharacter, true},
      {"GlyphOfAControlByte", 0x263A, ScanCharacter, true},
      {"HouseIsByte7FhThatIsNotTyped", 0x2302, ScanCharacter, true},
      {"Emoji", 0x1F600, ScanCharacter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TypedCharacter = 0;
    ScriptKeys({CharacterKey(c.Typed)});
    EXPECT_EQ(c.Expected, GetKey());
    EXPECT_EQ(c.ExpectedExtended, ExtendedKey);
    EXPECT_EQ(c.ExpectedExtended ? c.Typed : 0, TypedCharacter);
  }
}

TEST_F(KeyboardTest, GetKeyShowsTheScreenBeforeWaiting) {
  WriteAt(1, 1, 0x07, "shown");
  ScriptKeys({Key('a')});
  GetKey();
  EXPECT_EQ("shown", PresentedRowText(1).substr(0, 5));
}

// On any screen: the key still arrives, for whatever it does there.
TEST_F(KeyboardTest, CtrlLAlsoShowsTheWholeScreenAgain) {
  // A plain l, character 12 and scan code 12 in turn: only the second is Ctrl+L, so the count goes
  // 0, 1, 1.
  ScriptKeys({Key('l'), Key(12), Scan(12)});
  GetKey();
  EXPECT_EQ(0, RepaintCount);
  EXPECT_EQ(12, GetKey());
  EXPECT_FALSE(ExtendedKey);
  EXPECT_EQ(1, RepaintCount);
  GetKey();  // A scan code of 12 is not Ctrl+L.
  EXPECT_EQ(1, RepaintCount);
}

TEST_F(KeyboardTest, UpperCaseChangesOnlyLowerCaseLetters) {
  // In ASCII ` and { sit just before a and just after z, so a range one too wide at either end
  // would change them. Bytes above 0x7F must pass through unchanged.
  EXPECT_EQ("ABC XYZ@[`{~\x84\xE1", UpperCase("abc xyz@[`{~\x84\xE1"));
  EXPECT_EQ("", UpperCase(""));
}

TEST_F(KeyboardTest, WriteTextAtWritesAtTheCursorInTheTextAttribute) {
  Console.TextAttr = 0x2E;
  // Row 3 has two cells left: a and b take columns 79 and 80, c goes on in column 1 of row 4, and
  // the cursor stops after it.
  WriteTextAt(79, 3, "abc");
  EXPECT_EQ("ab", RowText(3).substr(78));
  EXPECT_EQ('c', CharCodeAt(1, 4));
  EXPECT_EQ(0x2E, AttrAt(79, 3));
  EXPECT_EQ(0x2E, AttrAt(1, 4));
  EXPECT_EQ(2, Console.CursorColumn);
  EXPECT_EQ(4, Console.CursorRow);
}

// Every edit runs in a field at column 10 of row 5, on a blank row.
TEST_F(KeyboardTest, EditLineKeys) {
  struct Case {
    const char* Name;
    std::string Initial;
    int MaxLength;
    bool Insert;
    std::vector<PcKey> Keys;
    std::string Expected;
    int ExpectedCursorColumn;
    uint8_t ExpectedLastKey = KeyEnter;
    bool ExpectedExtended = false;
  };
  const Case cases[] = {
      {"FirstLetterReplacesTheText",
       "abc",
       10,
       true,
       {Key('x'), Enter},
       "x",
       11},
      {"EndFirstKeepsTheText",
       "abc",
       10,
       true,
       {End, Key('x'), Enter},
       "abcx",
       14},
      {"LeftFirstThenInsert",
       "abc",
       10,
       true,
       {Left, Key('x'), Enter},
       "abxc",
       13},
      {"TildeIsTyped",
       "abc",
       10,
       true,
       {Key('~'), Key('/'), Key('x'), Enter},
       "~/x",
       13},
      {"CodePage437CharactersAreTyped",
       "abc",
       10,
       true,
       {Key('c'), Key('a'), Key('f'), Key(0x82), Key(0x80), Key(0xE9),
        Key(0xFE), Enter},
       "caf\u00E9\u00C7\u0398\u25A0",
       17},
      {"TypedSetRunsFromBlankToTildeAnd80hToFEh",
       "abc",
       10,
       true,
       {Key(' '), Key('~'), Key(0x1F), Key(0x7F), Key(0xFF), Enter},
       " ~",
       12},
      {"ControlKeyUsesUpTheFirstKey",
       "abc",
       10,
       true,
       {Key(0x7F), Key('x'), Enter},
       "abcx",
       14},
      {"CtrlBreakIsIgnored",
       "abc",
       10,
       true,
       {CtrlBreak, Key('x'), Enter},
       "abcx",
       14},
      {"EscRestoresTheInitialText",
       "abc",
       10,
       true,
       {Key('x'), Key('y'), Esc},
       "abc",
       20,
       KeyEsc},
      {"UpEndsWithTheEditedText",
       "abc",
       10,
       true,
       {End, Key('d'), Up},
       "abcd",
       14,
       ScanUp,
       true},
      {"DownEndsWithTheEditedText",
       "abc",
       10,
       true,
       {Backspace, Down},
       "ab",
       12,
       ScanDown,
       true},
      {"InsertIntoFullFieldIsIgnored",
       "abcde",
       5,
       true,
       {Home, Key('x'), Enter},
       "abcde",
       10},
      {"InsertFillsTheFieldAndStaysOnTheLastCell",
       "",
       3,
       true,
       {Key('a'), Key('b'), Key('c'), Key('d'), Enter},
       "abc",
       12},
      {"OverwriteOnTheLastCellKeepsReplacingIt",
       "abcde",
       5,
       false,
       {End, Key('x'), Key('y'), Enter},
       "abcdy",
       14},
      {"OverwriteInTheMiddle",
       "abc",
       10,
       false,
       {Home, Key('x'), Enter},
       "xbc",
       11},
      {"OverwriteAfterTheTextAppends",
       "abc",
       10,
       false,
       {End, Key('x'), Enter},
       "abcx",
       14},
      {"BackspaceAtTheStartDoesNothing",
       "abc",
       10,
       true,
       {Home, Backspace, Enter},
       "abc",
       10},
      {"BackspaceDeletesBeforeTheCursor",
       "abc",
       10,
       true,
       {Left, Backspace, Enter},
       "ac",
       11},
      {"DelPastTheEndDeletesNothing",
       "abc",
       10,
       true,
       {End, Del, Enter},
       "abc",
       13},
      {"DelDeletesUnderTheCursor",
       "abc",
       10,
       true,
       {Home, Del, Enter},
       "bc",
       10},
      {"EndOfAFullFieldStopsOnTheLastCharacter",
       "abcde",
       5,
       true,
       {Home, End, Right, Enter},
       "abcde",
       14},
      {"RightStopsAfterTheText",
       "ab",
       10,
       true,
       {Home, Right, Right, Right, Key('x'), Enter},
       "abx",
       13},
      {"EnterFirstKeepsTheText", "abc", 10, true, {Enter}, "abc", 13},
      // A field of no cells: End must not leave the position before the text.
      {"EndThenDelInAFieldOfNoCells", "", 0, true, {End, Del, Enter}, "", 10},
      {"EndThenOverwriteInAFieldOfNoCells",
       "",
       0,
       false,
       {End, Key('x'), Enter},
       "",
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearScreenMemory();
    Console.TextAttr = 0x1E;
    InsertMode = c.Insert;
    Script(c.Keys);
    uint8_t lastKey = 0;
    EXPECT_EQ(c.Expected, EditLine(10, 5, c.MaxLength, c.Initial, lastKey));
    EXPECT_EQ(c.ExpectedLastKey, lastKey);
    EXPECT_EQ(c.ExpectedExtended, ExtendedKey);
    EXPECT_EQ(c.ExpectedCursorColumn, Console.CursorColumn);
    EXPECT_EQ(5, Console.CursorRow);
    const std::string row = RowText(5);
    EXPECT_EQ(std::string(9, ' '), row.substr(0, 9));
    // Every character of these is one code page 437 cell.
    EXPECT_EQ(Padded(c.Expected, c.MaxLength + c.Expected.size() -
                                     CharacterCount(c.Expected)),
              Cp437ToUtf8(row.substr(9, c.MaxLength)));
    EXPECT_EQ(std::string(80 - 9 - c.MaxLength, ' '),
              row.substr(9 + c.MaxLength));
    if (c.MaxLength > 0) {
      EXPECT_EQ(0x1E, AttrAt(10, 5));
    }
    EXPECT_FALSE(KeyScriptRanOut);
  }
}

// A book whose table has a Cyrillic letter and a wide ideograph; a field
// at column 10 of row 5.
class TypedGlyphsTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    BookGlyphs = {
        {.Text = "\u043F", .Folded = "\u043F", .StandIn = "?", .Width = 1},
        {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
    };
    ScreenGlyphShapes.clear();
    for (const BookGlyph& glyph : BookGlyphs) {
      ScreenGlyphShapes.push_back(
          {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
    }
  }
  void TearDown() override {
    BookGlyphs.clear();
    ScreenGlyphShapes.clear();
    KeyboardTest::TearDown();
  }
};

TEST_F(TypedGlyphsTest, EditLineTakesAnyCharacterWhole) {
  struct Case {
    const char* Name;
    std::string Initial;
    int MaxLength;
    bool Insert;
    std::vector<PcKey> Keys;
    std::string Expected;  // UTF-8, and the field's cells as shown.
    int ExpectedCursorColumn;
  };
  const PcKey Pe = CharacterKey(0x043F);
  const PcKey Zhong = CharacterKey(0x4E2D);
  const Case cases[] = {
      {"LetterOfTheBook", "", 10, true, {Pe, Key('a'), Enter}, "\u043Fa", 12},
      {"WideTakesTwoCells",
       "",
       10,
       true,
       {Zhong, Key('x'), Enter},
       "\u4E2Dx",
       13},
      {"BackspaceRemovesAWideCharacterWhole",
       "",
       10,
       true,
       {Key('a'), Zhong, Backspace, Enter},
       "a",
       11},
      {"DelRemovesAWideCharacterWhole",
       "",
       10,
       true,
       {Zhong, Key('b'), Home, Del, Enter},
       "b",
       10},
      {"WideDoesNotFitInTheLastCell",
       "",
       3,
       true,
       {Key('a'), Key('b'), Zhong, Enter},
       "ab",
       12},
      {"WideFillsTheLastTwoCells",
       "",
       4,
       true,
       {Key('a'), Key('b'), Zhong, Enter},
       "ab\u4E2D",
       12},
      {"LeftAndRightStepOverAWideCharacter",
       "",
       10,
       true,
       {Zhong, Key('b'), Home, Right, Key('x'), Enter},
       "\u4E2Dxb",
       13},
      {"OverwriteAWideCharacterWithANarrowOne",
       "",
       10,
       false,
       {Zhong, Key('b'), Home, Key('x'), Enter},
       "xb",
       11},
      {"OverwriteThatWouldOverflowIsIgnored",
       "",
       2,
       false,
       {Key('a'), Key('b'), Left, Zhong, Enter},
       "ab",
       10},
      {"FirstCharacterReplacesTheInitialText",
       "abc",
       10,
       true,
       {Pe, Enter},
       "\u043F",
       11},
      {"InitialTextWithGlyphs",
       "\u4E2D\u043F",
       10,
       true,
       {End, Enter},
       "\u4E2D\u043F",
       13},
      {"MarkJoinsTheCharacterBeforeIt",
       "",
       10,
       true,
       {Key('e'), CharacterKey(0x0301), Key('x'), Enter},
       "e\u0301x",
       12},
      {"MarkWithNothingBeforeItIsIgnored",
       "",
       10,
       true,
       {CharacterKey(0x0301), Key('x'), Enter},
       "x",
       11},
      {"ControlBeyondAsciiIsNotTyped",
       "abc",
       10,
       true,
       {CharacterKey(0x0085), Key('x'), Enter},
       "abcx",
       14},
      {"CodePageLetterTypedInUtf8",
       "",
       10,
       true,
       {CharacterKey(0x00E9), Enter},
       "\u00E9",
       11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearScreenMemory();
    InsertMode = c.Insert;
    Script(c.Keys);
    uint8_t lastKey = 0;
    EXPECT_EQ(c.Expected, EditLine(10, 5, c.MaxLength, c.Initial, lastKey));
    EXPECT_EQ(c.ExpectedCursorColumn, Console.CursorColumn);
    // The cells as a UTF-8 terminal shows them (code page letters from 80h
    // as "?"), the rest of the row blank.
    std::string shown = c.Expected == "\u00E9" ? "?" : c.Expected;
    EXPECT_EQ(std::string(9, ' ') + shown,
              RowUtf8(5).substr(0, 9 + shown.size()));
    EXPECT_EQ(std::string(80 - 9 - c.MaxLength, ' '),
              RowText(5).substr(9 + c.MaxLength));
    EXPECT_FALSE(KeyScriptRanOut);
  }
}

// What the book has is shown as the book's glyph; anything else gets a
// shape of its own once, after the book's, wide in the wide blocks.
TEST_F(TypedGlyphsTest, CharactersTheBookLacksGetAShapeOfTheirOwn) {
  ScriptKeys({CharacterKey(0x0436), CharacterKey(0x65E5), CharacterKey(0x0436),
              CharacterKey(0x043F), Enter});
  uint8_t lastKey = 0;
  EXPECT_EQ("\u0436\u65E5\u0436\u043F", EditLine(1, 3, 10, "", lastKey));
  ASSERT_EQ(4u, ScreenGlyphShapes.size());
  EXPECT_EQ("\u0436", ScreenGlyphShapes[2].Text);
  EXPECT_EQ(1, ScreenGlyphShapes[2].Width);
  EXPECT_EQ("\u65E5", ScreenGlyphShapes[3].Text);
  EXPECT_EQ(2, ScreenGlyphShapes[3].Width);
  EXPECT_EQ(3, ScreenGlyphs[GlyphOffset(1, 3)]);
  EXPECT_EQ(4, ScreenGlyphs[GlyphOffset(2, 3)]);
  EXPECT_EQ(4 | ScreenSecondHalf, ScreenGlyphs[GlyphOffset(3, 3)]);
  EXPECT_EQ(3, ScreenGlyphs[GlyphOffset(4, 3)]);
  EXPECT_EQ(1, ScreenGlyphs[GlyphOffset(5, 3)]);
  EXPECT_EQ("\u0436\u65E5\u0436\u043F" + std::string(75, ' '), RowUtf8(3));
}

TEST_F(TypedGlyphsTest, PromptInputShowsTheResultWithItsGlyphs) {
  std::string value = "\u4E2D";
  uint8_t lastKey = 0;
  ScriptKeys({End, CharacterKey(0x043F), Enter});
  PromptInput(1, 25, 10, "Find: ", value, lastKey);
  EXPECT_EQ("\u4E2D\u043F", value);
  EXPECT_EQ("Find: \u4E2D\u043F" + std::string(71, ' '), RowUtf8(25));
  EXPECT_EQ(0x07, AttrAt(7, 25));
}

// The position is a 16-bit count: a text of 65,535 characters would put it
// before the text.
TEST_F(KeyboardTest, EditLineKeepsTheInitialTextTo255Characters) {
  struct Case {
    const char* Name;
    PcKey Ending;
  };
  const Case cases[] = {
      {"EditedText", Enter},
      {"EscGivesTheInitialText", Esc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cursor starts after the last character, so Del finds nothing and Backspace takes one:
    // 255 becomes 254. Esc drops that change and gives back all 255.
    ScriptKeys({Del, Backspace, c.Ending});
    uint8_t lastKey = 0;
    const std::string edited =
        EditLine(1, 1, 10, std::string(65535, 'a'), lastKey);
    EXPECT_EQ(std::string(c.Ending.Ascii == KeyEsc ? 255 : 254, 'a'), edited);
    EXPECT_EQ(c.Ending.Ascii, lastKey);
  }
}

TEST_F(KeyboardTest, EditLineShowsTheCursorForTheScreenKind) {
  struct Case {
    const char* Name;
    uint8_t VideoMode;
    uint8_t ExpectedStart;
    uint8_t ExpectedEnd;
  };
  const Case cases[] = {
      {"Colour", ColourMode, 6, 7},
      {"Monochrome", MonochromeMode, 12, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, 25);
    HideCursor();
    ScriptKeys({Enter});
    uint8_t lastKey = 0;
    EditLine(1, 1, 5, "", lastKey);
    EXPECT_TRUE(CursorShown());
    EXPECT_EQ(c.ExpectedStart, GetCursor().StartLine);
    EXPECT_EQ(c.ExpectedEnd, GetCursor().EndLine);
  }
}

TEST_F(KeyboardTest, InsertModeIsKeptFromOneFieldToTheNext) {
  uint8_t lastKey = 0;
  ScriptKeys({Ins, Enter});
  EditLine(1, 1, 10, "", lastKey);
  EXPECT_FALSE(InsertMode);
  // Home as the first key keeps the text, and in overwrite mode x then replaces a. The second Ins
  // below makes the same x push a to the right.
  ScriptKeys({Home, Key('x'), Enter});
  EXPECT_EQ("xbc", EditLine(1, 2, 10, "abc", lastKey));
  ScriptKeys({Ins, Home, Key('x'), Enter});
  EXPECT_EQ("xabc", EditLine(1, 3, 10, "abc", lastKey));
  EXPECT_TRUE(InsertMode);
}

TEST_F(KeyboardTest, PromptInputHighlightsTheFieldOnlyWhileEditing) {
  struct Case {
    const char* Name;
    uint8_t VideoMode;
    uint8_t ExpectedFieldAttr;
  };
  const Case cases[] = {
      {"Colour", ColourMode, 0x1F},
      {"Monochrome", MonochromeMode, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, 25);
    // Blinking light grey on red: the prompt turns white and drops the blink.
    Console.TextAttr = 0xC7;
    std::string value = "abc";
    uint8_t lastKey = 0;
    ScriptKeys({Key('x'), Enter});
    PromptInput(1, 25, 10, "Find: ", value, lastKey);
    EXPECT_EQ("x", value);
    EXPECT_EQ(KeyEnter, lastKey);

    // The frame the reader saw while typing, before Enter.
    EXPECT_EQ("Find: x         ", PresentedRowText(25).substr(0, 16));
    // The prompt takes columns 1 to 6 and the field 7 to 16, so both ends of each are tested.
    // Clearing bit 7 of 0xC7 and setting the foreground to 15 gives 0x4F.
    EXPECT_EQ(0x4F, PresentedAttrAt(1, 25));
    EXPECT_EQ(0x4F, PresentedAttrAt(6, 25));
    EXPECT_EQ(c.ExpectedFieldAttr, PresentedAttrAt(7, 25));
    EXPECT_EQ(c.ExpectedFieldAttr, PresentedAttrAt(16, 25));

    // The final rewrite in the caller's 0xC7 comes after the last key was awaited, so it is found
    // in screen memory and not in the presented frame.
    EXPECT_EQ("Find: x" + std::string(73, ' '), RowText(25));
    for (int column = 1; column <= 16; ++column) {
      EXPECT_EQ(0xC7, AttrAt(column, 25)) << column;
    }
    EXPECT_EQ(0x07, AttrAt(17, 25));
    EXPECT_EQ(0xC7, Console.TextAttr);
  }
}

TEST_F(KeyboardTest, PromptInputEscapeGivesBackTheValue) {
  std::string value = "old";
  uint8_t lastKey = 0;
  // The n replaces "old" as the first key, so Esc has to fetch the value from the saved initial
  // text.
  ScriptKeys({Key('n'), Key('e'), Key('w'), Esc});
  PromptInput(1, 25, 8, "File: ", value, lastKey);
  EXPECT_EQ("old", value);
  EXPECT_EQ(KeyEsc, lastKey);
  EXPECT_FALSE(ExtendedKey);
  EXPECT_EQ("File: old" + std::string(71, ' '), RowText(25));
}

// What lies under a prompt, drawn again for the new size as the viewer does.
void RedrawUnderThePrompt() {
  // Covers every row, the prompt's included, so a prompt found afterwards was drawn after this
  // hook ran.
  for (int row = 1; row <= Console.Rows; ++row) {
    WriteAt(1, row, 0x70, std::string(80, '-'));
  }
  HideCursor();
}

TEST_F(KeyboardTest, PromptFollowsTheBottomRowThroughAResize) {
  ResizeHook = RedrawUnderThePrompt;
  std::string value = "ab";
  uint8_t lastKey = 0;
  // The terminal grows before the first key: the edit goes on at row 30.
  ScriptResize(30);
  ScriptKeys({Scan(ScanEnd), Key('c'), Enter});
  PromptInput(1, 25, 10, "Find: ", value, lastKey);
  EXPECT_EQ("abc", value);
  // While typing: prompt, highlighted field and text on the new bottom row,
  // the cursor after the text.
  EXPECT_EQ("Find: abc       ", PresentedRowText(30).substr(0, 16));
  EXPECT_EQ(0x1F, PresentedAttrAt(7, 30));
  EXPECT_EQ(std::string(80, '-'), PresentedRowText(25));
  EXPECT_EQ("Find: abc" + std::string(7, ' '), RowText(30).substr(0, 16));
  EXPECT_EQ(std::string(80, '-'), RowText(25));
  // The prompt has to leave the caller's hook in place when it returns.
  EXPECT_EQ(RedrawUnderThePrompt, ResizeHook);
  ResizeHook = nullptr;
}

}  // namespace
}  // namespace quire
