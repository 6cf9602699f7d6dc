// The whole reader on a book of three volumes, at the places where one
// volume ends and the next begins: paging and scrolling, sections that run
// across an end, find and repeat, the marked block, T and P, the plain
// output and the remembered place all see one book.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/plain_output.h"
#include "app/viewer_test_fixture.h"
#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "output/printing.h"
#include "output/text_file.h"
#include "platform/printer_port.h"
#include "platform/screen_memory.h"
#include "platform/state_file.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

constexpr uint32_t LinesPerVolume = 30;
constexpr uint32_t BookLines = 3 * LinesPerVolume;
// The last line of the first volume and the first of the second hold the
// word looked for.
constexpr uint32_t LastOfFirst = LinesPerVolume;
constexpr uint32_t FirstOfSecond = LinesPerVolume + 1;

// Book line `n` as the page and the text file show it.
std::string BookLine(uint32_t n) {
  std::string text = "Line " + std::to_string(n);
  if (n == LastOfFirst || n == FirstOfSecond) {
    text += " holds a zebu";
  }
  return text;
}

// "\n"-ended book lines `first` .. `last`.
std::string BookText(uint32_t first, uint32_t last) {
  std::string text;
  for (uint32_t n = first; n <= last; ++n) {
    text += BookLine(n) + "\n";
  }
  return text;
}

// Sections One (line 1) and Two (line 20) in the first volume, none in the
// second, so that Two runs on to Three at book line 65 in the third. The
// second volume is compressed with a fragment table of its own, through
// which alone its line holds the rarest letter looked for.
std::vector<TestBook> ThreeVolumes() {
  std::vector<TestBook> volumes(3);
  for (uint32_t v = 0; v < 3; ++v) {
    for (uint32_t k = 1; k <= LinesPerVolume; ++k) {
      volumes[v].Lines.push_back(BookLine(v * LinesPerVolume + k));
    }
  }
  volumes[0].Banner = "Volumes";
  volumes[0].Sections = {{1, "One"}, {20, "Two"}};
  volumes[1].Compressed = true;
  volumes[1].Fragments = {"zeb"};
  volumes[1].Lines[0] = "Line 31 holds a \x7fu";
  volumes[2].Sections = {{5, "Three"}};
  return volumes;
}

class VolumeEndsTest : public ViewerTest {
 protected:
  void StartBook(uint32_t topLine) {
    UseTestVolumes(ThreeVolumes());
    ScriptKeys({Key('c')});  // Leaves the section menu for the first page.
    StartViewer({});
    Viewer.TopLine = topLine;
    DrawBars();
    DrawPage();
  }

  // The text rows show book lines from `top` on.
  void ExpectPageFrom(uint32_t top) {
    EXPECT_EQ(top, Viewer.TopLine);
    for (int row = 2; row <= 24; ++row) {
      const uint32_t line = top + static_cast<uint32_t>(row - 2);
      const std::string shown = line <= BookLines ? BookLine(line) : "";
      SCOPED_TRACE(row);
      EXPECT_EQ(shown, TrimmedRow(row));
    }
  }

  static std::string TrimmedRow(int row) {
    std::string text = RowText(row);
    TrimRight(text);
    return text;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

struct MoveCase {
  const char* Name;
  uint32_t TopLine;
  std::vector<PcKey> Keys;
  uint32_t ExpectedTopLine;
};

const MoveCase MoveCases[] = {
    {"PgDnAcrossTheFirstEnd", 20, {KeyPgDn}, 42},
    {"DownBringsInTheFirstLineOfTheNext", 8, {KeyDown}, 9},
    {"UpBringsBackTheLastLineOfTheOneBefore", 31, {KeyUp}, 30},
    {"PgUpAcrossTheSecondEnd", 70, {KeyPgUp}, 48},
    {"EndShowsTheLastVolume", 1, {KeyEnd}, 68},
    {"HomeFromTheLastVolume", 80, {KeyHome}, 1},
    {"NextSectionInALaterVolume", 40, {Key('+')}, 65},
    {"PreviousSectionBackAcrossAnEnd", 40, {Key('-')}, 20},
    {"PreviousSectionFromTheStartOfThree", 65, {Key('-')}, 20},
    {"BookmarkInAnotherVolume", 75, {Key('s'), KeyHome, KeyCtrlS}, 75},
};

TEST_F(VolumeEndsTest, MovesAndDrawsAcrossVolumeEnds) {
  for (const MoveCase& c : MoveCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    StartBook(c.TopLine);
    for (PcKey key : c.Keys) {
      ScriptKeys({key});
    }
    Run({});
    ExpectPageFrom(c.ExpectedTopLine);
  }
}

// In the second volume the page is in section Two, which began in the first.
TEST_F(VolumeEndsTest, BarsShowTheSectionAndPositionOfTheWholeBook) {
  StartBook(40);
  Run({});
  EXPECT_NE(std::string::npos, RowText(1).find(std::string(1, 21) + "-Two"));
  // Line 62 of 90 is 68.9 per cent through.
  EXPECT_EQ("   62  69%", RowText(25).substr(3, 10));
}

struct FindCase {
  const char* Name;
  uint32_t TopLine;
  char Scope;
  std::vector<uint32_t> Hits;  // Of the search and its repeats, in order.
};

// The repeat after the last hit finds nothing and leaves the page there.
const FindCase FindCases[] = {
    {"GlobalFromTheStart", 1, 'g', {LastOfFirst, FirstOfSecond}},
    {"LocalInASectionAcrossTheEnd", 40, 'l', {LastOfFirst, FirstOfSecond}},
};

TEST_F(VolumeEndsTest, FindHitsJustBeforeAndAfterAnEnd) {
  for (const FindCase& c : FindCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    StartBook(c.TopLine);
    ScriptKeys({Key('f')});
    ScriptText("ZEBU");
    ScriptKeys({KeyEnterKey, Key(static_cast<uint8_t>(c.Scope))});
    ScriptKeys({Key('q')});
    CommandLoop();
    ASSERT_EQ(c.Hits.front(), Search.ResumeLine - 1);
    ExpectPageFrom(c.Hits.front() - 10);
    // The word in FindAttr on row 12, where the hit is put.
    const std::size_t column = BookLine(c.Hits.front()).find("zebu") + 1;
    EXPECT_EQ(FindAttr, AttrAt(static_cast<int>(column), 12));
    // Repeats as R makes them, without the command loop, which would let
    // the scan's look at the keyboard take a scripted Q.
    const auto repeat = [] {
      Search.Repeat = true;
      FindText();
      Search.Repeat = false;
    };
    for (std::size_t k = 1; k < c.Hits.size(); ++k) {
      repeat();
      EXPECT_EQ(c.Hits[k], Search.ResumeLine - 1);
      ExpectPageFrom(c.Hits[k] - 10);
    }
    repeat();
    EXPECT_EQ(c.Hits.back(), Search.ResumeLine - 1);
    ExpectPageFrom(c.Hits.back() - 10);
  }
}

// Sends from a scratch folder that is the current directory.
class VolumeOutputTest : public VolumeEndsTest {
 protected:
  void SetUp() override {
    VolumeEndsTest::SetUp();
    Scratch.MakeCurrent();
  }

  ScratchDirectory Scratch;
};

struct SendCase {
  const char* Name;
  uint32_t TopLine;
  std::vector<PcKey> Before;  // Keys before T.
  PcKey Range;
  uint32_t First;
  uint32_t Last;
};

const SendCase SendCases[] = {
    {"WholeBook", 50, {}, Key('w'), 1, BookLines},
    {"SectionAcrossTheEnd", 40, {}, Key('s'), 20, 64},
    {"ScreenAcrossTheEnd", 20, {}, Key('c'), 20, 42},
    // B at the last line of the page, then a page on: the block runs from
    // the first volume into the second and is the default range.
    {"MarkedBlockAcrossTheEnd", 1, {Key('b'), KeyPgDn}, KeyEnterKey, 23, 45},
};

TEST_F(VolumeOutputTest, SendsRangesAcrossVolumeEnds) {
  for (const SendCase& c : SendCases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    StartBook(c.TopLine);
    for (PcKey key : c.Before) {
      ScriptKeys({key});
    }
    Run({});
    // T's answers, then T itself: the sending looks at the keyboard at
    // every line, and would take a Q scripted after them for an Esc.
    ScriptKeys({c.Range});
    const std::string name = std::string(c.Name) + ".txt";
    ScriptText(name);
    ScriptKeys({KeyEnterKey});
    SendToFile();
    EXPECT_EQ("\n\n" + BookText(c.First, c.Last), Contents(name));
  }
}

TEST_F(VolumeOutputTest, MarkedBlockIsShownOnBothSidesOfTheEnd) {
  StartBook(1);
  Run({Key('b'), KeyPgDn});
  // Lines 23 .. 45 are marked: rows 2 .. 25 show 23 .. 45.
  for (uint32_t line : {22u, 23u, LastOfFirst, FirstOfSecond, 45u}) {
    SCOPED_TRACE(line);
    const int row = static_cast<int>(line - Viewer.TopLine) + 2;
    if (row < 2) {
      continue;
    }
    EXPECT_EQ(line >= 23 ? BlockAttr : Colours.NormalAttr, AttrAt(1, row));
  }
  EXPECT_EQ(23u, Viewer.MarkFirst);
  EXPECT_EQ(45u, Viewer.MarkLast);
}

TEST_F(VolumeOutputTest, PrintsASectionAcrossTheEnd) {
  const std::string printer = Scratch.File("printer.out");
  OpenPrinterPort(printer.c_str());
  StartBook(40);
  // Epson, the section, the page length and both questions as offered.
  ScriptKeys({Key('e'), Key('s'), KeyEnterKey, KeyEnterKey, KeyEnterKey});
  PrintRange();
  ClosePrinterPort();
  std::istringstream printed(Contents(printer));
  std::string lines;
  for (std::string line; std::getline(printed, line);) {
    if (line.starts_with("Line ")) {
      lines += line.substr(0, line.size() - 1) + "\n";  // Less the CR.
    }
  }
  EXPECT_EQ(BookText(20, 64), lines);
}

TEST(VolumePlainOutput, WritesEveryVolumeInOrder) {
  UseTestVolumes(ThreeVolumes());
  MarginText.clear();
  FILE* file = std::tmpfile();
  const PlainOutputResult result = WritePlainBook(fileno(file));
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    text.push_back(static_cast<char>(c));
  }
  std::fclose(file);
  EXPECT_EQ(0, result.ExitCode);
  EXPECT_EQ(BookText(1, BookLines), text);
}

TEST_F(VolumeEndsTest, PlaceInTheLastVolumeIsKeptAndRecalled) {
  SavedEnvironment saved{"XDG_STATE_HOME", "QUIRE_SECURE"};
  ScratchDirectory scratch;
  setenv("XDG_STATE_HOME", scratch.Path().c_str(), 1);
  unsetenv("QUIRE_SECURE");
  constexpr uint32_t Crc = 0x5EC0;
  UseTestVolumes(ThreeVolumes());
  RecallPlace(Crc);
  StartBook(1);
  NotePlace();
  Run({KeyEnd});
  KeepPlace();
  std::string kept;
  ASSERT_TRUE(ReadStateFile(StateDirectory(), PlaceFileName(Crc), &kept));
  EXPECT_TRUE(kept.starts_with("line 68 column 0\n")) << kept;

  UseDisplay(ColourMode, 25);
  UseTestVolumes(ThreeVolumes());
  RecallPlace(Crc);
  StartBook(1);
  Run({KeyCtrlS});
  ExpectPageFrom(68);
}

}  // namespace
}  // namespace quire
