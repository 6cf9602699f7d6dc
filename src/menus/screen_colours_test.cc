// Every attribute the reader's screens draw with stays readable on each kind
// of terminal display: 16 colours, 8 colours and monochrome.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "display/colour_schemes.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "menus/info_screen.h"
#include "menus/menus_test_fixture.h"
#include "menus/section_menu.h"
#include "platform/terminal/terminal_output.h"
#include "screen/video.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

constexpr uint8_t YellowFore = 14;
constexpr uint8_t FailedSearchAttr = 0x0E;  // Yellow on black.
constexpr uint8_t QuitQuestionAttr = 0x07;

class ScreenColoursTest : public MenusTest {
 protected:
  // The attributes of every scheme, the block, messages, found text, every
  // menu style with its titles, and the information and help screens, as
  // the display kind in use makes them.
  std::set<uint8_t> UsedAttributes() {
    std::set<uint8_t> used = {FailedSearchAttr, QuitQuestionAttr};
    for (uint8_t scheme = 0; scheme < SchemeCount; ++scheme) {
      Header.StartScheme = scheme;
      SelectScheme(scheme);
      used.insert({Colours.NormalAttr, Colours.BoldAttr, Colours.ItalicAttr,
                   Colours.UnderlineAttr, Colours.BarAttr});
      SetMessageAttr();
      used.insert(MessageAttr);
    }
    used.insert({0x70, 0x07, 0x0F, 0x30});  // Block, messages, found text.
    for (uint8_t style = 1; style <= 10; ++style) {
      Header.MenuStyle = style;
      MenuColourSet menu = ChooseMenuColours();
      used.insert({MakeAttr(menu.Fore, menu.Back), menu.Highlight,
                   MakeAttr(YellowFore, menu.Back)});
    }
    ColourPair info = InfoColours();
    used.insert(
        {MakeAttr(info.Fore, info.Back), MakeAttr(YellowFore, info.Back)});
    return used;
  }

  static TerminalLooks LooksFor(ColourDepth depth) {
    std::array<char32_t, 256> unicode = {};
    for (int byte = 0; byte < 256; ++byte) {
      unicode[byte] = Cp437ToUnicode(static_cast<uint8_t>(byte));
    }
    return MakeTerminalLooks(depth, true, unicode, {}, "");
  }
};

TEST_F(ScreenColoursTest, EveryScreenReadsOnSixteenAndEightColours) {
  TestBook book = NumberedLines(1);
  // A scheme of the book's own in the colours that vanish on eight colours.
  const uint8_t custom[5] = {0x80, 0x91, 0x6E, 0xF7, 0x19};
  std::copy(custom, custom + 5, book.CustomScheme);
  book.MenuColours[0] = 0x80;
  book.MenuColours[1] = 0xA2;
  UseTestBook(book);
  const std::set<uint8_t> used = UsedAttributes();
  ASSERT_TRUE(used.contains(0x80));  // The bars of schemes 3 and 6.
  for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
    const TerminalLooks looks = LooksFor(depth);
    for (uint8_t attr : used) {
      SCOPED_TRACE(std::string(depth == ColourDepth::Eight ? "8" : "16") +
                   " colours, attribute " + std::to_string(attr));
      const CellLook& look = looks.Looks[attr];
      EXPECT_FALSE(looks.Invisible[attr]);
      EXPECT_NE(look.Fore, look.Back);
      if (depth == ColourDepth::Sixteen) {
        EXPECT_EQ(attr & 15, look.Fore);
        EXPECT_EQ(attr >> 4, look.Back);
      }
    }
  }
}

TEST_F(ScreenColoursTest, EveryScreenShowsOnMonochrome) {
  UseDisplay(MonochromeMode, 25);
  UseTestBook(NumberedLines(1));
  const TerminalLooks looks = LooksFor(ColourDepth::Monochrome);
  // A number on the command line selects a colour scheme on a monochrome
  // display too, so every scheme counts here.
  for (uint8_t attr : UsedAttributes()) {
    SCOPED_TRACE(attr);
    EXPECT_FALSE(looks.Invisible[attr]);
  }
  MenuColourSet menu = ChooseMenuColours();
  EXPECT_TRUE(looks.Looks[menu.Highlight].Reverse);
  EXPECT_FALSE(looks.Looks[MakeAttr(menu.Fore, menu.Back)].Reverse);
}

}  // namespace
}  // namespace quire
