/*
 * Checks the section lookups against the global header. Each case installs a small book, asks for
 * the first line of the section holding a line and then for its last line. CurrentSection is a
 * shared global that only the first of the two lookups writes, so it is compared after both.
 */
#include "document/document_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_book.h"

namespace quire {
namespace {

struct SectionCase {
  const char* Name;
  std::vector<uint16_t> Starts;
  uint16_t Line;
  uint16_t First;
  uint16_t Last;
  uint16_t Current;
};

// Books of 120 lines.
const SectionCase SectionCases[] = {
    {"NoSectionsFirstLine", {}, 1, 1, 120, 0},
    {"NoSectionsLastLine", {}, 120, 1, 120, 0},
    {"OneSectionBeforeItsStart", {4}, 1, 4, 120, 0},
    {"OneSectionAtItsStart", {4}, 4, 4, 120, 1},
    {"OneSectionAtLineOne", {1}, 1, 1, 120, 1},
    {"BeforeFirstOfThreeGetsSectionOneRange", {5, 40, 90}, 1, 5, 39, 0},
    {"FirstSectionStart", {5, 40, 90}, 5, 5, 39, 1},
    {"LastLineOfFirstSection", {5, 40, 90}, 39, 5, 39, 1},
    {"SecondSectionStart", {5, 40, 90}, 40, 40, 89, 2},
    {"LastLineOfSecondSection", {5, 40, 90}, 89, 40, 89, 2},
    {"LastSectionStart", {5, 40, 90}, 90, 90, 120, 3},
    {"InsideLastSection", {5, 40, 90}, 100, 90, 120, 3},
    {"LastLineOfBook", {5, 40, 90}, 120, 90, 120, 3},
    {"AdjacentStarts", {1, 2, 3}, 2, 2, 2, 2},
};

TEST(SectionLookups, GiveTheRangeAndSectionOfALine) {
  for (const SectionCase& c : SectionCases) {
    SCOPED_TRACE(c.Name);
    TestBook book = NumberedLines(120);
    for (uint16_t start : c.Starts) {
      book.Sections.push_back({.FirstLine = start, .Title = "Title"});
    }
    UseTestBook(book);
    // No case expects 99, so a lookup that left CurrentSection unset would show.
    CurrentSection = 99;
    EXPECT_EQ(c.First, SectionFirstLine(c.Line));
    EXPECT_EQ(c.Current, CurrentSection);
    EXPECT_EQ(c.Last, SectionLastLine(c.Line));
    // The range lookup leaves the section number alone.
    EXPECT_EQ(c.Current, CurrentSection);
  }
}

TEST(SectionLookups, IgnoreStartEntriesBeyondTheCount) {
  TestBook book = NumberedLines(50);
  book.Sections = {{.FirstLine = 10, .Title = "One"}};
  UseTestBook(book);
  // Entry 2 exists in the table, as filler: it must not end section 1.
  ASSERT_EQ(0x4949, Header.SectionStarts[1].Value());
  EXPECT_EQ(10, SectionFirstLine(30));
  EXPECT_EQ(50, SectionLastLine(30));
  EXPECT_EQ(50, SectionLastLine(1));
}

}  // namespace
}  // namespace quire
