/*
 * Checks that nested ScopedResizeHook guards redraw from the page upwards and put the replaced
 * hook back. Each drawing function appends a word to the shared string Drawn, so the string
 * records the order of the calls.
 */
#include "platform/key_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

std::string Drawn;

void DrawPage() {
  Drawn += "page ";
}
void DrawMessage() {
  ScopedResizeHook::RedrawUnderneath();
  Drawn += "message ";
}
void DrawPrompt() {
  ScopedResizeHook::RedrawUnderneath();
  Drawn += "prompt ";
}

class ScopedResizeHookTest : public testing::Test {
 protected:
  void SetUp() override { Drawn.clear(); }
  // ResizeHook is a global that outlives the test, so a page hook left in it would be drawn by the
  // next one.
  void TearDown() override { ResizeHook = nullptr; }
};

TEST_F(ScopedResizeHookTest, NestedHooksRedrawFromTheBottomUpAndComeBack) {
  ResizeHook = DrawPage;
  {
    ScopedResizeHook message(DrawMessage);
    {
      ScopedResizeHook prompt(DrawPrompt);
      ResizeHook();
      EXPECT_EQ("page message prompt ", Drawn);
    }
    EXPECT_EQ(DrawMessage, ResizeHook);
    Drawn.clear();
    ResizeHook();
    EXPECT_EQ("page message ", Drawn);
  }
  EXPECT_EQ(DrawPage, ResizeHook);
}

TEST_F(ScopedResizeHookTest, NothingUnderneathIsDrawnWithoutAnOuterHook) {
  ScopedResizeHook prompt(DrawPrompt);
  ResizeHook();
  EXPECT_EQ("prompt ", Drawn);
}

}  // namespace
}  // namespace quire
