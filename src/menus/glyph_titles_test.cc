// The header's strings with glyphs, where the reader shows them: the menu's
// title lines and items (columns and the scrolling list), the top bar's
// banner and section title, and the information screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/page.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "menus/info_screen.h"
#include "menus/menus_test_fixture.h"
#include "menus/section_menu.h"
#include "platform/headless/headless.h"
#include "screen/keyboard.h"
#include "tests/support/glyph_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

const std::string Zhe = GlyphRef(1);    // Ж, one column.
const std::string Zhong = GlyphRef(2);  // 中, two columns.
const std::string Sigma = GlyphRef(3);  // σ.

class GlyphTitlesTest : public MenusTest {
 protected:
  void TearDown() override {
    ForgetBookGlyphs();
    MenusTest::TearDown();
  }
};

// Pads every title to `width`, as start-up does once the book is loaded.
void PadTitles(int width) {
  TitleWidth = static_cast<uint8_t>(width);
  for (uint32_t i = 1; i <= BookSectionCount(); ++i) {
    ShortString<TitleLength>& title = SectionTitle(i);
    std::fill(title.Chars + title.Length, title.Chars + width, ' ');
    title.Length = static_cast<uint8_t>(width);
  }
}

// `count` sections of two lines, titled "Title 1", "Title 2", ...
TestBook Sections(int count) {
  TestBook book;
  for (int i = 1; i <= count; ++i) {
    book.Sections.push_back({.FirstLine = static_cast<uint16_t>(2 * i - 1),
                             .Title = "Title " + std::to_string(i)});
    book.Lines.push_back("Section " + std::to_string(i));
    book.Lines.push_back("text");
  }
  return book;
}

// The columns from `column` of a row as the terminal shows them, in UTF-8;
// only ASCII and code page bytes (one "?" each) may stand before them.
std::string ShownFrom(int row, int column, std::size_t bytes) {
  return PresentedRowUtf8(row).substr(static_cast<std::size_t>(column - 1),
                                      bytes);
}

TEST_F(GlyphTitlesTest, MenuShowsTitleLinesAndItemsInTheirOwnLetters) {
  TestBook book = Sections(3);
  book.TitleLines = {"", "Plain"};
  UseGlyphBook(book, SampleGlyphs(),
               {{HeaderString::SectionTitle, 1, Zhe + "uk"},
                {HeaderString::SectionTitle, 2, Zhong + Zhong},
                {HeaderString::SectionTitle, 3, Sigma + " end"},
                {HeaderString::TitleLine, 1, "A " + Zhong + " " + Zhe}});
  PadTitles(5);
  ScriptKeys({Key('C')});
  ChooseSection();

  // "A 中 Ж" is six columns, centred over 1-80 from column 38; the banner's
  // shading (code page bytes, "?" each) runs from column 1.
  EXPECT_EQ("A \u4E2D \u0416", ShownFrom(2, 38, 8));
  EXPECT_EQ("Plain", ShownFrom(3, 38, 5));
  // Three items of width 5 at column 39 on rows 13-15, the first
  // highlighted over all its columns.
  EXPECT_EQ("\u0416uk  ", ShownFrom(13, 39, 6));
  EXPECT_EQ("\u4E2D\u4E2D ", ShownFrom(14, 39, 7));
  EXPECT_EQ("\u03C3 end", ShownFrom(15, 39, 6));
  EXPECT_EQ(0x70, PresentedAttrAt(39, 13));
  EXPECT_EQ(0x70, PresentedAttrAt(43, 13));
}

TEST_F(GlyphTitlesTest, ThreeColumnsCutAWideLetterToAQuestionMark) {
  TestBook book = Sections(34);
  const std::string letters = "abcdefghijklmnopqrstu";  // 21 columns.
  UseGlyphBook(book, SampleGlyphs(),
               {{HeaderString::SectionTitle, 1, letters + Zhong + "xyz"},
                {HeaderString::SectionTitle, 2, letters + "v" + Zhong}});
  PadTitles(26);
  SelectedSection = 3;
  ScriptKeys({Key('C')});
  ChooseSection();

  ASSERT_EQ(22, TitleWidth);
  // Column 1 of the three starts at column 6, on rows 9 and 10; its 22nd
  // column held the left half of 中: never half a character.
  EXPECT_EQ(letters + "?", ShownFrom(9, 6, 22));
  EXPECT_EQ(letters + "v", ShownFrom(10, 6, 22));
  // The second column's items stay in their columns, at 30.
  EXPECT_EQ("Title 13", ShownFrom(9, 30, 8));
}

TEST_F(GlyphTitlesTest, TheScrollingListShowsATitleOfALaterVolume) {
  std::vector<TestBook> volumes = {Sections(40), Sections(20)};
  for (std::size_t i = 0; i < volumes[1].Sections.size(); ++i) {
    volumes[1].Sections[i].Title = "Title " + std::to_string(41 + i);
  }
  UseGlyphBook(volumes, SampleGlyphs(),
               {{HeaderString::SectionTitle, 60, Zhe + " " + Zhong}});
  PadTitles(8);
  ScriptKeys({Scan(ScanEnd), Key('C')});
  ChooseSection();

  ASSERT_EQ(60, SelectedSection);
  // 25 rows without title lines: 21 rows from row 3, titles from column 37;
  // the last shows section 60.
  EXPECT_EQ("\u0416 \u4E2D    ", ShownFrom(23, 37, 10));
  EXPECT_EQ("Title 59", ShownFrom(22, 37, 8));
}

TEST_F(GlyphTitlesTest, TopBarShowsTheBannerAndTheSectionTitle) {
  TestBook book = Sections(2);
  UseGlyphBook(book, SampleGlyphs(),
               {{HeaderString::Banner, 1, Zhong + "ab" + Zhe},
                {HeaderString::SectionTitle, 2, Sigma + Zhong}});
  PadTitles(7);
  Viewer.TopLine = 3;
  DrawBars();

  // The banner takes columns 1-5; the title, "§-σ中" of five columns, is
  // centred over 8-60 (from three columns past the banner) at column 32;
  // the hints keep their columns at the row's end.
  const std::string top = RowUtf8(1);
  EXPECT_EQ("\u4E2Dab\u0416" + std::string(26, ' ') + "?-\u03C3\u4E2D ",
            top.substr(0, 7 + 26 + 8));
  std::string hints;
  for (int column = 74; column <= 80; ++column) {
    hints += static_cast<char>(ScreenMemory[CellOffset(column, 1)]);
  }
  EXPECT_EQ("<I>nfo ", hints);
}

TEST_F(GlyphTitlesTest, InformationScreenShowsItsLinesInTheirOwnLetters) {
  TestBook book = NumberedLines(30);
  book.InfoLines = {"", "plain"};
  UseGlyphBook(book, SampleGlyphs(),
               {{HeaderString::InfoLine, 1, Zhong + " " + Zhe + Sigma}});
  DrawBars();
  DrawPage();
  ScriptKeys({Key('a')});
  InfoScreen();

  // "中 Жσ" is five columns, centred over 10-70 from column 38; the frame
  // (code page bytes) is at 9 and 71.
  EXPECT_EQ("?" + std::string(28, ' ') + "\u4E2D \u0416\u03C3",
            ShownFrom(8, 9, 29 + 3 + 1 + 4));
  EXPECT_EQ("plain", ShownFrom(9, 38, 5));
}

}  // namespace
}  // namespace quire
