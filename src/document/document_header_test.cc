#include "document/document_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/line_decoding.h"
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

// Lines numbered across the book: volume `v` holds lines `first` to
// `first + count - 1` as "Line N".
TestBook VolumeOfLines(uint32_t first, uint32_t count) {
  TestBook book;
  for (uint32_t n = first; n < first + count; ++n) {
    book.Lines.push_back("Line " + std::to_string(n));
  }
  return book;
}

// Three volumes of 5, 3 and 4 lines; the second and third start inside a
// section of the volume before, and the last two volumes are compressed with
// tables of their own, so that a line read with another volume's table
// shows.
std::vector<TestBook> ThreeVolumes() {
  std::vector<TestBook> volumes = {VolumeOfLines(1, 5), VolumeOfLines(6, 3),
                                   VolumeOfLines(9, 4)};
  volumes[0].Sections = {{.FirstLine = 2, .Title = "One"},
                         {.FirstLine = 4, .Title = "Two"}};
  volumes[0].PictureLines = {"Picture"};
  volumes[1].Sections = {{.FirstLine = 3, .Title = "Three"}};
  volumes[2].Sections = {{.FirstLine = 2, .Title = "Four"},
                         {.FirstLine = 4, .Title = "Five"}};
  volumes[1].Compressed = volumes[2].Compressed = true;
  volumes[1].Fragments = {"ne"};
  volumes[2].Fragments = {"in"};
  volumes[1].Lines[0] = "Li\x7F 6";  // "Line 6" only through its own table.
  volumes[2].Lines[3] =
      "L\x7F"
      "e 12";
  return volumes;
}

TEST(Volumes, NumberLinesAcrossTheBookAndReadEachWithItsOwnTable) {
  UseTestVolumes(ThreeVolumes());
  ASSERT_EQ(3u, VolumeCount());
  EXPECT_EQ(12u, LineCount);
  for (uint32_t line = 1; line <= 12; ++line) {
    EXPECT_EQ("Line " + std::to_string(line), GetLineText(line, false).Text);
  }
  const struct {
    uint32_t Line, Volume;
  } owners[] = {{1, 0}, {5, 0}, {6, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 0}};
  for (const auto& o : owners) {
    EXPECT_EQ(o.Volume, VolumeIndexOfLine(o.Line)) << "line " << o.Line;
  }
  EXPECT_EQ(9u, LinesOfVolume(2).FirstLine);
  EXPECT_EQ(4u, LinesOfVolume(2).Count);
  // The picture follows the first volume's own lines.
  EXPECT_EQ(1u, PictureLineCount());
  const StoredLine picture = LocateLine(PictureLine(1));
  EXPECT_EQ(&TextStore, picture.Store);
  EXPECT_EQ(0, std::memcmp(TextStore.data() + picture.Start, "Picture", 7));
  EXPECT_TRUE(BookBlock(HelpBlockTag).empty());
}

TEST(Volumes, SectionsRunAcrossVolumeEnds) {
  UseTestVolumes(ThreeVolumes());
  ASSERT_EQ(5u, BookSectionCount());
  const uint32_t starts[] = {2, 4, 8, 10, 12};
  const char* titles[] = {"One", "Two", "Three", "Four", "Five"};
  for (uint32_t s = 1; s <= 5; ++s) {
    EXPECT_EQ(starts[s - 1], SectionStart(s));
    EXPECT_EQ(titles[s - 1], SectionTitle(s).View());
  }
  const struct {
    uint32_t Line, First, Last, Current;
  } cases[] = {
      {1, 2, 3, 0},    // Before the first section.
      {6, 4, 7, 2},    // Volume 2 begins inside section 2.
      {7, 4, 7, 2},    // The last line of a section that spans a volume end.
      {9, 8, 9, 3},    // Volume 3 begins inside section 3.
      {12, 12, 12, 5}  // The last section ends with the book.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    CurrentSection = 99;
    EXPECT_EQ(c.First, SectionFirstLine(c.Line));
    EXPECT_EQ(c.Current, CurrentSection);
    EXPECT_EQ(c.Last, SectionLastLine(c.Line));
  }
}

TEST(Volumes, MoreSectionsThanOneHeaderHolds) {
  std::vector<TestBook> volumes;
  for (uint32_t v = 0; v < 6; ++v) {
    volumes.push_back(VolumeOfLines(1 + 50 * v, 50));
    for (uint16_t s = 1; s <= 50; ++s) {
      volumes.back().Sections.push_back(
          {.FirstLine = s, .Title = "S" + std::to_string(50 * v + s)});
    }
  }
  UseTestVolumes(volumes);
  ASSERT_EQ(300u, BookSectionCount());
  EXPECT_EQ(257u, SectionStart(257));
  EXPECT_EQ("S257", SectionTitle(257).View());
  EXPECT_EQ(257u, SectionFirstLine(257));
  EXPECT_EQ(257u, CurrentSection);
  EXPECT_EQ(300u, SectionLastLine(300));
}

TEST(Volumes, AOneVolumeBookForgetsTheVolumesOfTheBookBefore) {
  UseTestVolumes(ThreeVolumes());
  UseTestBook(NumberedLines(7));
  EXPECT_EQ(1u, VolumeCount());
  EXPECT_EQ(7u, LineCount);
  EXPECT_EQ(0u, BookSectionCount());
  EXPECT_EQ("Line 7", GetLineText(7, false).Text);
  EXPECT_EQ(0u, VolumeIndexOfLine(7));
}

}  // namespace
}  // namespace quire
