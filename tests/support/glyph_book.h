// Books with a glyph table for tests of what the reader shows: the header's
// strings are given with glyph references, stored in the header as their
// stand-ins and in the header strings' block as given, and the book is
// loaded as the reader loads it, its glyphs' shapes handed to the screen.

#ifndef QUIRE_TESTS_SUPPORT_GLYPH_BOOK_H_
#define QUIRE_TESTS_SUPPORT_GLYPH_BOOK_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/glyph_table.h"
#include "document/header_glyphs.h"
#include "platform/screen_memory.h"
#include "tests/support/test_book.h"

namespace quire {

// Glyphs most tests use: Cyrillic Zhe, a CJK ideograph two columns wide,
// Greek small sigma.
inline std::vector<BookGlyph> SampleGlyphs() {
  return {{.Text = "\u0416", .Folded = "\u0436", .StandIn = "?", .Width = 1},
          {.Text = "\u4E2D", .Folded = "\u4E2D", .StandIn = "?", .Width = 2},
          {.Text = "\u03C3", .Folded = "\u03C3", .StandIn = "s", .Width = 1}};
}

// The reference to glyph `number`, as lines and header strings write it.
inline std::string GlyphRef(std::size_t number) {
  std::string bytes;
  AppendGlyphReference(number, bytes);
  return bytes;
}

// The header's own string for an entry: its stand-in columns.
inline std::string StandInColumns(const std::string& bytes,
                                  const std::vector<BookGlyph>& glyphs) {
  std::string text;
  std::vector<GlyphCell> cells;
  EXPECT_TRUE(HeaderStringColumns(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, glyphs,
      &text, &cells));
  return text;
}

// `volumes` as one book, section numbers counted across them; the banner,
// title and information lines are the first volume's.
inline void UseGlyphBook(std::vector<TestBook> volumes,
                         const std::vector<BookGlyph>& glyphs,
                         const std::vector<HeaderStringEntry>& strings) {
  for (const HeaderStringEntry& entry : strings) {
    const std::string text = StandInColumns(entry.Bytes, glyphs);
    TestBook& book = volumes.front();
    switch (entry.Kind) {
      case HeaderString::Banner:
        book.Banner = text;
        break;
      case HeaderString::TitleLine:
        book.TitleLines.at(entry.Number - 1) = text;
        break;
      case HeaderString::InfoLine:
        book.InfoLines.at(entry.Number - 1) = text;
        break;
      case HeaderString::SectionTitle: {
        std::size_t number = entry.Number;
        for (TestBook& volume : volumes) {
          if (number <= volume.Sections.size()) {
            volume.Sections[number - 1].Title = text;
            break;
          }
          number -= volume.Sections.size();
        }
        break;
      }
    }
  }
  UseTestVolumes(volumes, {{.Tag = std::string(GlyphTableTag),
                            .Bytes = EncodeGlyphTable(glyphs)},
                           {.Tag = std::string(HeaderStringsTag),
                            .Bytes = EncodeHeaderStrings(strings)}});
  std::string problem;
  ASSERT_TRUE(LoadBookGlyphs(&problem)) << problem;
  ScreenGlyphShapes.clear();
  for (const BookGlyph& glyph : BookGlyphs) {
    ScreenGlyphShapes.push_back(
        {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
  }
}

inline void UseGlyphBook(const TestBook& book,
                         const std::vector<BookGlyph>& glyphs,
                         const std::vector<HeaderStringEntry>& strings) {
  UseGlyphBook(std::vector<TestBook>{book}, glyphs, strings);
}

// Back to a book without glyphs, for the tests after.
inline void ForgetBookGlyphs() {
  UseTestBook(NumberedLines(1));
  std::string problem;
  EXPECT_TRUE(LoadBookGlyphs(&problem)) << problem;
  ScreenGlyphShapes.clear();
}

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_GLYPH_BOOK_H_
