/*
 * Scripts key presses into the prompt and checks what it returns, what was on the bottom row and
 * how it leaves the console.
 */
#include "display/prompt_line.h"

#include <gtest/gtest.h>

#include <string>

#include "display/colour_schemes.h"
#include "platform/headless/headless.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "tests/support/display_fixture.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr int BottomRow = 25;

class PromptLineTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // PromptLine ends with DrawBars, which reads the loaded book, so each test needs one.
    UseBook(NumberedLines(40));
  }
};

TEST_F(PromptLineTest, EditsOnTheBottomRow) {
  // Three letters more than the prompt takes; the first one typed replaces the whole default.
  ScriptText(std::string(40, 'a'));
  ScriptKeys({Key(KeyEnter)});
  PromptResult typed = PromptLine("File name: ", "old.txt");
  EXPECT_FALSE(typed.Cancelled);
  EXPECT_EQ(std::string(MaxPromptLength, 'a'), typed.Text);
  // One blank, 11 prompt characters and 37 letters make 49.
  EXPECT_EQ(" File name: " + std::string(37, 'a'),
            PresentedRowText(BottomRow).substr(0, 49));
  EXPECT_FALSE(CursorShown());
  EXPECT_EQ(1, Console.CursorColumn);
  EXPECT_EQ(1, Console.CursorRow);
  EXPECT_EQ(Colours.NormalAttr, Console.TextAttr);
}

TEST_F(PromptLineTest, EscGivesTheDefault) {
  // The three letters typed before Esc must be dropped, not returned.
  ScriptKeys({Key('n'), Key('e'), Key('w'), Key(KeyEsc)});
  PromptResult typed = PromptLine("File name: ", "old.txt");
  EXPECT_TRUE(typed.Cancelled);
  EXPECT_EQ("old.txt", typed.Text);
}

TEST_F(PromptLineTest, EnterKeepsTheDefault) {
  ScriptKeys({Key(KeyEnter)});
  PromptResult typed = PromptLine("Text to find: ", "needle");
  EXPECT_FALSE(typed.Cancelled);
  EXPECT_EQ("needle", typed.Text);
}

}  // namespace
}  // namespace quire
