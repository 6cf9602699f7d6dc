/*
 * Checks the parsing of a kept place alone, then whole runs of the viewer that leave a place for
 * one another. RunBook makes one run and Kept reads back the file it leaves. The runs within a
 * test share the scratch state directory, so what one writes the next can recall.
 */
#include "app/reading_place.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/viewer_test_fixture.h"
#include "platform/state_file.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr uint32_t Crc = 0x1234ABCD;

TEST(ParsePlace, TakesOnlyWhatFormatPlaceWritesForThisBook) {
  UseTestBook(NumberedLines(100));
  const struct {
    const char* Name;
    std::string Text;
    bool Accepted;
  } cases[] = {
      {"Written", FormatPlace({.Line = 78, .Column = 193}), true},
      {"FirstLine", "line 1 column 0\n", true},
      {"LastLine", "line 100 column 0\n", true},
      {"NoLineZero", "line 0 column 0\n", false},
      {"PastTheBook", "line 101 column 0\n", false},
      {"PastTheWidestOffset", "line 5 column 194\n", false},
      {"TooManyDigits", "line 000001 column 0\n", false},
      {"Negative", "line -5 column 0\n", false},
      {"NoLineEnd", "line 5 column 0", false},
      {"MoreAfter", "line 5 column 0\nline 6 column 0\n", false},
      {"Empty", "", false},
      {"Other",
       "\x7f"
       "ELF",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // 7 and 7 stand for a place already held: a refused text must leave it alone.
    ReadingPlace place = {.Line = 7, .Column = 7};
    EXPECT_EQ(c.Accepted, ParsePlace(c.Text, &place));
    if (!c.Accepted) {
      EXPECT_EQ(7, place.Line);
    }
  }
  ReadingPlace place;
  ASSERT_TRUE(ParsePlace(FormatPlace({.Line = 78, .Column = 193}), &place));
  EXPECT_EQ(78, place.Line);
  EXPECT_EQ(193, place.Column);
}

// Runs of the viewer on a book, with the state directory in a scratch folder.
class ReadingPlaceTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // saved_ was constructed before SetUp runs, so it holds the values from before these changes.
    setenv("XDG_STATE_HOME", scratch_.Path().c_str(), 1);
    unsetenv("QUIRE_SECURE");
  }

  // One run as main makes it: recall, start, the keys, keep.
  void RunBook(std::initializer_list<PcKey> keys) {
    UseDisplay(ColourMode, 25);
    // Installed before the recall, because ParsePlace refuses lines past the LineCount of the
    // current book.
    UseTestBook(NumberedLines(100));
    RecallPlace(Crc);
    Start(NumberedLines(100));
    NotePlace();
    Run(keys);
    KeepPlace();
  }

  std::string Kept() {
    std::string text;
    ReadStateFile(StateDirectory(), PlaceFileName(Crc), &text);
    return text;
  }

  ScratchDirectory scratch_;
  SavedEnvironment saved_{"XDG_STATE_HOME", "QUIRE_SECURE"};
};

TEST_F(ReadingPlaceTest, CtrlSBeforeAnySGoesBackToWhereTheLastRunEnded) {
  RunBook({KeyPgDn, KeyPgDn, KeyRight});
  EXPECT_EQ("line 45 column 1\n", Kept());
  EXPECT_EQ(std::string(PlaceFileName(Crc)), "1234abcd.place");
  RunBook({});
  EXPECT_EQ(1, Viewer.TopLine);  // The start screen is as always.
  RunBook({KeyCtrlS});
  EXPECT_EQ(45, Viewer.TopLine);
  EXPECT_EQ(1, Viewer.ColumnOffset);
  // One column to the left, behind the mark of a page scrolled sideways.
  EXPECT_EQ(1u, PresentedRowText(2).find("ne 45 "));
}

TEST_F(ReadingPlaceTest, SAndCtrlSInTheRunAreTheirOwn) {
  RunBook({KeyPgDn, KeyPgDn});
  RunBook({KeyPgDn, Key('s'), KeyHome, KeyCtrlS});
  EXPECT_EQ(23, Viewer.TopLine);
  EXPECT_EQ("line 23 column 0\n", Kept());
}

TEST_F(ReadingPlaceTest, ARunThatMovedNoPageKeepsNothing) {
  RunBook({});
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / "quire"));
  RunBook({KeyPgDn});
  RunBook({KeyF10, Key('i'), KeyEscKey, Key('n')});
  EXPECT_EQ("line 23 column 0\n", Kept());
}

TEST_F(ReadingPlaceTest, ADamagedPlaceIsIgnored) {
  ASSERT_TRUE(WriteStateFile(StateDirectory(), PlaceFileName(Crc),
                             "line 999 column 0\n"));
  RunBook({KeyCtrlS});
  EXPECT_EQ(1, Viewer.TopLine);
  EXPECT_EQ("line 999 column 0\n", Kept());
}

TEST_F(ReadingPlaceTest, SecureRecallsAndKeepsNothing) {
  RunBook({KeyPgDn});
  setenv("QUIRE_SECURE", "1", 1);
  RunBook({KeyCtrlS, KeyPgDn, KeyPgDn, KeyPgDn});
  EXPECT_EQ(67, Viewer.TopLine);  // Ctrl+S did nothing.
  EXPECT_EQ("line 23 column 0\n", Kept());
}

}  // namespace
}  // namespace quire
