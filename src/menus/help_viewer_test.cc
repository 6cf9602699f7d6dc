#include "menus/help_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "menus/menus_test_fixture.h"
#include "platform/headless/headless.h"
#include "screen/keyboard.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

// GoogleTest builds a new fixture for each test, so a help file written by one test is not there
// for the next.
class HelpViewerTest : public MenusTest {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_.File(name);
    // Binary mode keeps CR, LF and Ctrl+Z as given. Opening truncates, so the cases of a loop can
    // reuse one name, and the stream closes on return, before the caller reads the file.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
  }

  // HELP.DOC with `bytes`, found at start-up.
  void UseHelpFile(const std::string& bytes) {
    HelpFilePath = WriteFile("HELP.DOC", bytes);
    // Without this HelpViewer reports the file as missing and never looks at the path.
    HelpFound = true;
  }

  ScratchDirectory scratch_;
  // Must stay below scratch_: members are initialised in order of declaration, and this one is
  // taken from it.
  const std::string dir_ = scratch_.Path().string();
};

std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// The lines hold no colon, so the viewer draws them wholly in the text colour. A count of 0 gives
// an empty file.
std::string NumberedHelpLines(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    bytes += "Help line " + std::to_string(i) + "\r\n";
  }
  return bytes;
}

struct ReadCase {
  const char* Name;
  std::string Bytes;
  std::size_t MaxLines;
  std::vector<std::string> Lines;
};

// The last two cases pin down the byte limit. The eight bytes of "\r\nnext\r\n" after MaxHelpBytes
// - 8 letters end exactly on the limit, so "next" is still read. With MaxHelpBytes letters the
// limit falls before the line end, and the unfinished line is kept, cut to 255, while "next" is
// lost.
const ReadCase ReadCases[] = {
    {"DosLineEnds", "one\r\ntwo\r\n", 46, {"one", "two"}},
    {"UnixLineEnds", "one\ntwo\n", 46, {"one", "two"}},
    {"LoneCarriageReturns", "one\rtwo\r", 46, {"one", "two"}},
    {"LastLineWithoutLineEnd", "one\r\ntwo", 46, {"one", "two"}},
    {"EmptyLinesKept", "one\r\n\r\n\nfour\r\n", 46, {"one", "", "", "four"}},
    {"EmptyFile", "", 46, {}},
    {"CtrlZEndsTheFile", "one\r\ntwo\x1A\r\nthree\r\n", 46, {"one", "two"}},
    {"LongLineCutAndItsRestSkipped",
     std::string(300, 'a') + "\r\nnext\r\n",
     46,
     {std::string(255, 'a'), "next"}},
    {"OnlyTheFirstLinesAreRead",
     NumberedHelpLines(100),
     3,
     {"Help line 1", "Help line 2", "Help line 3"}},
    {"BytesKeptAsTheyAre", "\t\x01\xB0\xFF:\r\n", 46, {"\t\x01\xB0\xFF:"}},
    {"LineEndingAtTheByteLimitIsRead",
     std::string(MaxHelpBytes - 8, 'a') + "\r\nnext\r\n",
     46,
     {std::string(255, 'a'), "next"}},
    {"NothingPastTheByteLimitIsRead",
     std::string(MaxHelpBytes, 'a') + "\r\nnext\r\n",
     46,
     {std::string(255, 'a')}},
};

TEST_F(HelpViewerTest, ReadHelpTextSplitsLines) {
  for (const ReadCase& c : ReadCases) {
    SCOPED_TRACE(c.Name);
    const HelpText text =
        ReadHelpText(WriteFile("HELP.DOC", c.Bytes), c.MaxLines);
    // Holds for the empty file too: Opened tells that the file could be read, not that it has
    // lines.
    EXPECT_TRUE(text.Opened);
    EXPECT_EQ(c.Lines, text.Lines);
  }
}

TEST_F(HelpViewerTest, ReadHelpTextRefusesWhatIsNoRegularFile) {
  const std::string fifo = dir_ + "/fifo";
  // Nobody opens the other end, so a blocking open for reading would hang the test here.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (const std::string& path :
       {dir_ + "/missing.doc", dir_, fifo, std::string("")}) {
    SCOPED_TRACE(path);
    const HelpText text = ReadHelpText(path, 46);
    EXPECT_FALSE(text.Opened);
    EXPECT_TRUE(text.Lines.empty());
  }
}

// The help file beside the reader shows whole, nothing clipped, on the
// smallest terminal the reader runs in: 24 rows leave room for 20 lines.
TEST(ShippedHelpFile, ShowsWholeOnTheSmallestScreen) {
  // The limit of 1000 is far above the 20 lines allowed, so a file that has grown too long fails
  // the check below instead of being cut to fit.
  const HelpText text = ReadHelpText(QUIRE_SHIPPED_HELP, 1000);
  ASSERT_TRUE(text.Opened);
  EXPECT_FALSE(text.Lines.empty());
  EXPECT_LE(text.Lines.size(), 20u);
  for (const std::string& line : text.Lines) {
    SCOPED_TRACE(line);
    // Text runs from column 2 to column 79, one byte to a column, which makes 78.
    EXPECT_LE(line.size(), 78u);
  }
}

TEST_F(HelpViewerTest, ShowsHeadingsInYellowAndClipsAtTheFrame) {
  const struct {
    const char* Name;
    uint8_t VideoMode;
    uint8_t Rows;
    uint8_t Text;
    uint8_t Yellow;
  } cases[] = {
      {"ColourOn25Rows", ColourMode, 25, 0x1F, 0x1E},
      {"MonochromeOn50Rows", MonochromeMode, 50, 0x07, 0x0E},
  };
  // The colon is the 91st character, so the yellow part alone overruns the 78 columns. The rest
  // would start at column 93, past the frame, and must not be drawn at all.
  const std::string longHeading = std::string(90, 'h') + ": rest";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(c.VideoMode, c.Rows);
    UseTestBook(NumberedLines(3));
    UseHelpFile(
        "Keys: move about\r\n"
        "no colon here\r\n"
        ":colon first\n"
        "a:b:c\r\n"
        "\tTab\r\n" +
        std::string(100, 'x') + "\r\n" + longHeading + "\r\n");
    ScriptKeys({Key(' ')});
    HelpViewer();

    const int r = c.Rows;
    // The six characters of " Help " leave 74 of the 80 columns, 37 on each side: a corner and 36
    // line characters.
    ExpectShown(1, 1, "\xDA" + std::string(36, '\xC4'), c.Text);
    ExpectShown(38, 1, " Help ", c.Yellow);
    ExpectShown(44, 1, std::string(36, '\xC4') + "\xBF", c.Text);
    ExpectShown(1, 2, "\xB3" + Blanks(78) + "\xB3", c.Text);
    ExpectShown(1, 3, "\xB3", c.Text);
    ExpectShown(2, 3, "Keys:", c.Yellow);
    // "Keys:" takes columns 2 to 6. The 11 characters here and 62 blanks then fill columns 7 to
    // 79, up to the frame.
    ExpectShown(7, 3, " move about" + Blanks(62) + "\xB3", c.Text);
    ExpectShown(2, 4, "no colon here", c.Text);
    ExpectShown(2, 5, ":", c.Yellow);
    ExpectShown(3, 5, "colon first", c.Text);
    ExpectShown(2, 6, "a:", c.Yellow);
    ExpectShown(4, 6, "b:c", c.Text);
    // A tab takes one cell like any other byte; it is not expanded.
    ExpectShown(2, 7, "\tTab", c.Text);
    ExpectShown(2, 8, std::string(78, 'x'), c.Text);
    ExpectShown(80, 8, "\xB3", c.Text);
    ExpectShown(2, 9, std::string(78, 'h'), c.Yellow);
    ExpectShown(80, 9, "\xB3", c.Text);
    ExpectShown(1, 10, "\xB3" + Blanks(78) + "\xB3", c.Text);
    ExpectShown(1, r - 1, "\xB3" + Blanks(78) + "\xB3", c.Text);
    ExpectShown(1, r, "\xC0" + std::string(31, '\xC4'), c.Text);
    // The 15 characters leave 65 columns, an odd number, so 32 go to the left and 33 to the right.
    ExpectShown(33, r, " Press any key ", c.Yellow);
    ExpectShown(48, r, std::string(32, '\xC4') + "\xD9", c.Text);
  }
}

// Text starts on row 3 and ends two rows above the bottom: rows 3 to 23 of 25 make 21 lines, rows
// 3 to 48 of 50 make 46.
TEST_F(HelpViewerTest, ShowsAtMostFourRowsLessThanTheScreen) {
  const struct {
    const char* Name;
    uint8_t Rows;
    int FileLines;
    int Shown;
  } cases[] = {
      {"ThirtyLinesOn25Rows", 25, 30, 21},
      {"ThirtyLinesOn50Rows", 50, 30, 30},
      {"SixtyLinesOn50Rows", 50, 60, 46},
      {"EmptyFile", 25, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, c.Rows);
    UseTestBook(NumberedLines(3));
    UseHelpFile(NumberedHelpLines(c.FileLines));
    ScriptKeys({Key(' ')});
    HelpViewer();
    for (int k = 1; k <= c.Shown; ++k) {
      const std::string text = "Help line " + std::to_string(k);
      ExpectShown(1, k + 2, "\xB3" + text, 0x1F);
    }
    // From the first row after the text to the last one above the bottom frame: only row 24 when
    // 21 lines show on 25 rows.
    for (int row = c.Shown + 3; row < c.Rows; ++row) {
      ExpectShown(1, row, "\xB3" + Blanks(78) + "\xB3", 0x1F);
    }
    ExpectShown(33, c.Rows, " Press any key ", 0x1E);
  }
}

TEST_F(HelpViewerTest, GivesThePageBackAfterOneKey) {
  UseTestBook(NumberedLines(60));
  Viewer.TopLine = 7;
  UseHelpFile("Keys: all of them\r\n");
  // F1 closes the help. The 'z' behind it must still be waiting at the end, which shows that just
  // one key was taken.
  ScriptKeys({Scan(ScanF1), Key('z')});
  HelpViewer();
  EXPECT_EQ(7, Viewer.TopLine);
  EXPECT_EQ("Line 7", RowText(2).substr(0, 6));
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 1));
  EXPECT_EQ(Colours.BarAttr, AttrAt(1, 25));
  EXPECT_EQ('z', GetKey());
}

// HELP.DOC where one was found; else the help the book carries; else the
// reader's own.
TEST_F(HelpViewerTest, HelpComesFromTheFileTheBookOrTheReader) {
  const std::string own(ReaderHelp().begin(), ReaderHelp().end());
  const std::string ownFirst = own.substr(0, own.find('\r'));
  const struct {
    const char* Name;
    const char* File;  // HELP.DOC found at start-up; null: none.
    bool FileRemoved;
    const char* Carried;  // The book's help; null: none.
    std::string Shown;    // The first line.
  } cases[] = {
      {"TheFile", "Keys: from the file\r\n", false, "Keys: from the book\n",
       "Keys: from the file"},
      {"TheBooksWithoutAFile", nullptr, false, "Keys: from the book\n",
       "Keys: from the book"},
      {"TheBooksWhenTheFileIsGone", "Keys: from the file\r\n", true,
       "Keys: from the book\n", "Keys: from the book"},
      {"TheReadersWithoutEither", nullptr, false, nullptr, ownFirst},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    std::vector<BookBlockBytes> blocks;
    if (c.Carried != nullptr) {
      const std::string_view text = c.Carried;
      blocks.push_back({.Tag = std::string(HelpBlockTag),
                        .Bytes = {text.begin(), text.end()}});
    }
    UseTestVolumes({NumberedLines(60)}, blocks);
    HelpFound = false;
    HelpFilePath.clear();
    if (c.File != nullptr) {
      UseHelpFile(c.File);
      if (c.FileRemoved) {
        std::filesystem::remove(HelpFilePath);
      }
    }
    ScriptKeys({Key(' ')});
    HelpViewer();
    EXPECT_EQ(" Help ", PresentedRowText(1).substr(37, 6));
    EXPECT_EQ(c.Shown, PresentedRowText(3).substr(1, c.Shown.size()));
    EXPECT_EQ(" L: ", RowText(25).substr(0, 4));
  }
}

TEST(ReaderHelp, IsTheShippedHelpFile) {
  std::ifstream file(QUIRE_SHIPPED_HELP, std::ios::binary);
  const std::string shipped((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(shipped, std::string(ReaderHelp().begin(), ReaderHelp().end()));
}

TEST(SplitHelpText, SplitsAsAFileIsRead) {
  const std::string_view bytes =
      "one\r\ntwo\nthree\x1A"
      "four\n";
  const std::span<const uint8_t> span(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}),
            SplitHelpText(span, 46));
  EXPECT_EQ((std::vector<std::string>{"one"}), SplitHelpText(span, 1));
  EXPECT_TRUE(SplitHelpText({}, 46).empty());
}

// Only a HELP.DOC that is there and cannot be read is reported.
TEST_F(HelpViewerTest, AnUnreadableFileIsReportedOnTheBottomRow) {
  const struct {
    const char* Name;
    std::string Path;  // Relative to the test's directory.
  } cases[] = {
      {"NowADirectory", ""},
      {"NowAFifo", "/fifo"},
  };
  ASSERT_EQ(0, mkfifo((dir_ + "/fifo").c_str(), 0600));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseDisplay(ColourMode, 25);
    UseTestBook(NumberedLines(60));
    DrawBars();
    DrawPage();
    HelpFound = true;
    HelpFilePath = dir_ + c.Path;
    ScriptKeys({Key(' ')});
    HelpViewer();
    EXPECT_EQ("  Cannot find HELP.DOC.  Press any key.  ",
              PresentedRowText(25).substr(0, 41));
    EXPECT_EQ(MessageAttr, PresentedAttrAt(1, 25));
    // The page stays as it was under the message, and the bar comes back.
    EXPECT_EQ("Line 1", PresentedRowText(2).substr(0, 6));
    EXPECT_EQ(" L: ", RowText(25).substr(0, 4));
  }
}

TEST_F(HelpViewerTest, ResizeShowsMoreLinesOnTheTallerScreen) {
  UseTestBook(NumberedLines(3));
  UseHelpFile(NumberedHelpLines(30));
  ScriptResize(50);
  ScriptKeys({Key(' ')});
  HelpViewer();
  EXPECT_EQ(50, ScreenRows);
  ExpectShown(1, 32, "\xB3Help line 30", 0x1F);
  ExpectShown(33, 50, " Press any key ", 0x1E);
  ExpectShown(1, 33, "\xB3" + Blanks(78) + "\xB3", 0x1F);
}

}  // namespace
}  // namespace quire
