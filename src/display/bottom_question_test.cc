#include "display/bottom_question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "tests/support/display_fixture.h"
#include "tests/support/test_book.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

const char Answers[] = {KeyEnter, KeyEsc, 'Y', 'N'};
const std::string_view YesNo(Answers, sizeof Answers);

class BottomQuestionTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    UseBook(NumberedLines(40));
    SetMessageAttr();
    DrawBars();
  }
};

TEST_F(BottomQuestionTest, CursorOnTheDefaultAnswerInTheQuestionsColours) {
  struct Case {
    const char* Name;
    BottomQuestion Question;
    int CursorColumn;
    uint8_t Attr;
  };
  const Case cases[] = {
      {"OneBlankAfter", {.Text = " Go on ? (Y/N) N "}, 16, MessageAttr},
      {"TwoBlanksAfter", {.Text = "  Quit? (Y/N) Y  ", .Attr = 0x07}, 15, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptKeys({Key('y')});
    EXPECT_EQ('Y', AskOnBottomRow(c.Question, YesNo));
    EXPECT_EQ(c.Question.Text,
              PresentedRowText(25).substr(0, c.Question.Text.size()));
    EXPECT_EQ(c.Attr, PresentedAttrAt(1, 25));
    EXPECT_EQ(c.CursorColumn, Console.CursorColumn);
    EXPECT_EQ(25, Console.CursorRow);
    EXPECT_FALSE(CursorShown());
    EXPECT_EQ(c.Attr, Console.TextAttr);
  }
}

TEST_F(BottomQuestionTest, OnlyTheAnswersAnswerInEitherCase) {
  ScriptKeys({Key('q'), Scan('Y'), Key(' '), Key('n')});
  EXPECT_EQ('N', AskOnBottomRow({.Text = " Go on ? (Y/N) N "}, YesNo));
  ScriptKeys({Key(KeyEsc)});
  EXPECT_EQ(KeyEsc, AskOnBottomRow({.Text = " Go on ? (Y/N) N "}, YesNo));
}

TEST_F(BottomQuestionTest, KeysTypedBeforeTheQuestionAnswerNothing) {
  ScriptTypeAhead({Key('y'), Key(KeyEnter)});
  ScriptKeys({Key('n')});
  EXPECT_EQ('N', AskOnBottomRow({.Text = " Go on ? (Y/N) N "}, YesNo));
  EXPECT_EQ(0u, ScriptedKeysLeft());
}

void RedrawBars() {
  SetUpScreen();
  DrawBars();
}

TEST_F(BottomQuestionTest, ResizeShowsTheQuestionOnTheNewBottomRow) {
  ResizeHook = RedrawBars;
  ScriptResize(30);
  ScriptKeys({Key('y')});
  EXPECT_EQ('Y', AskOnBottomRow({.Text = " Go on ? (Y/N) N ", .ClearRow = true},
                                YesNo));
  EXPECT_EQ(" Go on ? (Y/N) N " + std::string(63, ' '), PresentedRowText(30));
  EXPECT_EQ(Colours.BarAttr, PresentedAttrAt(1, 1));
  EXPECT_EQ(30, Console.CursorRow);
  EXPECT_EQ(RedrawBars, ResizeHook);
}

}  // namespace
}  // namespace quire
