#include "app/reading_place.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/viewer_test_fixture.h"
#include "display/colour_schemes.h"
#include "document/crc32.h"
#include "platform/state_file.h"
#include "tests/support/glyph_book.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

TEST(ParsePlace, ReadsWhatFormatPlaceWritesAndOlderFiles) {
  const PlaceRecord full = {.Place = {.Line = 78, .Column = 193},
                            .Book = 0xDEADBEEF,
                            .Banner =
                                "A book: its \xE9"
                                "dition",
                            .Lines = 1200,
                            .HasText = true,
                            .TextCrc = 0x0000ABCD,
                            .TextBelow = 47};
  EXPECT_EQ(
      "line 78 column 193\nbook deadbeef\nbanner A book: its \xE9"
      "dition\nlines 1200\ntext 0000abcd 47\n",
      FormatPlace(full));
  const struct {
    const char* Name;
    std::string Text;
    bool Accepted;
  } cases[] = {
      {"Written", FormatPlace(full), true},
      {"AnOlderReaders", "line 100 column 0\n", true},
      {"ALaterReadersLinesPassedOver",
       "line 5 column 0\nbook 00000001\nmark 3\n", true},
      {"NoLineZero", "line 0 column 0\n", false},
      {"PastTheWidestOffset", "line 5 column 194\n", false},
      {"TooManyDigits", "line 00000000001 column 0\n", false},
      {"PastThirtyTwoBits", "line 4294967297 column 0\n", false},
      {"Negative", "line -5 column 0\n", false},
      {"NoLineEnd", "line 5 column 0", false},
      {"ASecondPlace", "line 5 column 0\nline 6 column 0\n", false},
      {"TwiceTheSame", "line 5 column 0\nlines 9\nlines 9\n", false},
      {"BadBook", "line 5 column 0\nbook 12345678x\n", false},
      {"BadText", "line 5 column 0\ntext 1234 99\n", false},
      // A glyph book's banner is kept in UTF-8: 30 glyphs of up to 32
      // bytes each.
      {"BannerOfThirtyLongGlyphs",
       "line 5 column 0\nbanner " + std::string(960, 'b') + "\n", true},
      {"BannerTooLong",
       "line 5 column 0\nbanner " + std::string(961, 'b') + "\n", false},
      {"LastLineCut", "line 5 column 0\nlines 9", false},
      {"Empty", "", false},
      {"Other",
       "\x7f"
       "ELF",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PlaceRecord record = {.Place = {.Line = 7}};
    EXPECT_EQ(c.Accepted, ParsePlace(c.Text, &record));
    if (!c.Accepted) {
      EXPECT_EQ(7, record.Place.Line);
    }
  }
  PlaceRecord read;
  ASSERT_TRUE(ParsePlace(FormatPlace(full), &read));
  EXPECT_EQ(FormatPlace(full), FormatPlace(read));
  ASSERT_TRUE(ParsePlace("line 100 column 3\n", &read));
  EXPECT_EQ(100, read.Place.Line);
  EXPECT_EQ(3, read.Place.Column);
  EXPECT_EQ(0u, read.Book);
  EXPECT_FALSE(read.HasText);
}

TEST(NearestLineWithText, FindsTheClosestNonBlankLineOfTheText) {
  TestBook book = NumberedLines(30);
  book.Lines[4] = book.Lines[24] = "twice";  // Lines 5 and 25.
  book.Lines[9] = book.Lines[10] = "";       // Lines 10 and 11.
  UseTestBook(book);
  const auto crc = [](std::string_view text) {
    return UpdateCrc32(
        0, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  EXPECT_EQ(5u, NearestLineWithText(crc("twice"), 1));
  EXPECT_EQ(5u, NearestLineWithText(crc("twice"), 14));
  EXPECT_EQ(25u, NearestLineWithText(crc("twice"), 16));
  EXPECT_EQ(25u, NearestLineWithText(crc("twice"), 30));
  EXPECT_EQ(30u, NearestLineWithText(crc("Line 30"), 1));
  EXPECT_EQ(0u, NearestLineWithText(crc("Line 99"), 15));
  EXPECT_EQ(0u, NearestLineWithText(crc(""), 10));  // Blank lines are no text.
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

  // One run as main makes it: the first screen, the place recalled and
  // offered, the keys (those of a menu first), then q, and the place kept.
  // `Offered` is the bottom row of the first screen.
  void RunBook(const TestBook& book, std::initializer_list<PcKey> keys,
               std::initializer_list<PcKey> menuKeys = {Key('c')}) {
    UseDisplay(ColourMode, 25);
    if (BannerGlyphs.empty()) {
      UseTestBook(book);
    } else {
      UseGlyphBook(book, SampleGlyphs(),
                   {{HeaderString::Banner, 1, BannerGlyphs}});
    }
    BookCrc = CrcOf(book) + static_cast<uint32_t>(BannerGlyphs.size());
    ScriptStep([this] { Offered = PresentedRowText(25); });
    if (book.Sections.size() > 1) {
      ScriptKeys(menuKeys);
    }
    StartViewer({}, [] {
      RecallPlace(BookCrc);
      OfferPlace();
    });
    NotePlace();
    Run(keys);
    KeepPlace();
  }
  void RunBook(std::initializer_list<PcKey> keys) {
    RunBook(NumberedLines(100), keys);
  }

  // The CRC a book is known by; any number that differs between books will
  // do, as the payload's does.
  static uint32_t CrcOf(const TestBook& book) {
    std::string all = book.Banner;
    for (const std::string& line : book.Lines) {
      all += line + "\n";
    }
    return UpdateCrc32(
        0, {reinterpret_cast<const uint8_t*>(all.data()), all.size()});
  }

  std::string Kept(uint32_t crc) {
    std::string text;
    ReadStateFile(StateDirectory(), PlaceFileName(crc), &text);
    return text;
  }
  std::string Kept() { return Kept(CrcOf(NumberedLines(100))); }
  // Only the place, as an older reader wrote it.
  std::string KeptPlace(uint32_t crc) {
    const std::string text = Kept(crc);
    return text.substr(0, text.find('\n') + 1);
  }
  std::string KeptPlace() { return KeptPlace(CrcOf(NumberedLines(100))); }

  static uint32_t BookCrc;
  std::string Offered;
  // With glyph references, the banner of a glyph book: RunBook binds one.
  std::string BannerGlyphs;
  ScratchDirectory scratch_;
  SavedEnvironment saved_{"XDG_STATE_HOME", "QUIRE_SECURE"};
};

uint32_t ReadingPlaceTest::BookCrc = 0;

TEST_F(ReadingPlaceTest, CtrlSBeforeAnySGoesBackToWhereTheLastRunEnded) {
  RunBook({KeyPgDn, KeyPgDn, KeyRight});
  EXPECT_EQ("line 45 column 1\n", KeptPlace());
  RunBook({});
  EXPECT_EQ(1, Viewer.TopLine);  // The start screen is as always.
  RunBook({KeyCtrlS});
  EXPECT_EQ(45, Viewer.TopLine);
  EXPECT_EQ(1, Viewer.ColumnOffset);
  // One column to the left, behind the mark of a page scrolled sideways.
  EXPECT_EQ(1u, PresentedRowText(2).find("ne 45 "));
}

TEST_F(ReadingPlaceTest, TheFirstScreenOffersThePlaceUntilTheFirstKey) {
  RunBook({});
  EXPECT_EQ(std::string::npos, Offered.find("Ctrl+S"));
  RunBook({KeyPgDn});
  RunBook({KeyDown});
  EXPECT_EQ(std::string(19, ' ') + "Ctrl+S: back to where you stopped, line 23",
            Offered.substr(0, Offered.find_last_not_of(' ') + 1));
  EXPECT_EQ(Colours.BarAttr, PresentedAttrAt(1, 25));
  // After the first key the bar is back, with the position it moved to.
  EXPECT_EQ(std::string::npos, RowText(25).find("Ctrl+S"));
  EXPECT_NE(std::string::npos, RowText(25).find(" L: "));
}

TEST_F(ReadingPlaceTest, TheMenuOffersThePlaceAndCtrlSThereGoesToIt) {
  TestBook book = NumberedLines(100);
  book.Sections = {{.FirstLine = 1, .Title = "First"},
                   {.FirstLine = 50, .Title = "Second"}};
  RunBook(book, {KeyPgDn, KeyPgDn});
  RunBook(book, {}, {Key(19)});
  EXPECT_NE(std::string::npos,
            Offered.find("Ctrl+S: back to where you stopped, line 45"));
  EXPECT_EQ(45, Viewer.TopLine);
}

// Whether a run keeps its own place or leaves the one it was offered.
TEST_F(ReadingPlaceTest, ARunReplacesTheOfferedPlaceOnlyIfItReadElsewhere) {
  TestBook book = NumberedLines(200);
  book.Sections = {{.FirstLine = 1, .Title = "First"},
                   {.FirstLine = 120, .Title = "Second"}};
  const struct {
    const char* Name;
    std::initializer_list<PcKey> MenuKeys;
    std::initializer_list<PcKey> Keys;
    std::string Kept;
  } cases[] = {
      {"QuitAtOnce", {Key('c')}, {}, "line 45 column 0\n"},
      {"ChoseASectionOnly", {KeyDown, KeyEnterKey}, {}, "line 45 column 0\n"},
      {"ReadLessThanAPage",
       {KeyDown, KeyEnterKey},
       {KeyDown, KeyDown},
       "line 45 column 0\n"},
      {"ReadAPageThere",
       {KeyDown, KeyEnterKey},
       {KeyPgDn},
       "line 142 column 0\n"},
      {"ReadElsewhere",
       {Key('c')},
       {KeyPgDn, KeyPgDn, KeyPgDn},
       "line 67 column 0\n"},
      {"WentBack", {Key('c')}, {KeyCtrlS}, "line 45 column 0\n"},
      {"WentBackAndOn", {Key('c')}, {KeyCtrlS, KeyDown}, "line 46 column 0\n"},
      {"WentBackFromTheMenu", {Key(19)}, {KeyUp}, "line 44 column 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(scratch_.Path() / "quire");
    RunBook(book, {KeyPgDn, KeyPgDn}, {Key('c')});
    ASSERT_EQ("line 45 column 0\n", KeptPlace(CrcOf(book)));
    RunBook(book, c.Keys, c.MenuKeys);
    EXPECT_EQ(c.Kept, KeptPlace(CrcOf(book)));
  }
}

// A new edition of the book (the same banner, another CRC) is offered the
// place kept in the old one, on the line of the same text nearest to where
// it was.
TEST_F(ReadingPlaceTest, ANewEditionIsOfferedThePlaceNearTheSameText) {
  TestBook old = NumberedLines(100);
  old.Banner = "The Book";
  old.Lines[44] = "";  // The page of line 45 begins with a blank line.
  RunBook(old, {KeyPgDn, KeyPgDn});
  ASSERT_EQ("line 45 column 0\n", KeptPlace(CrcOf(old)));

  TestBook longer = old;
  longer.Lines.insert(longer.Lines.begin(), 10, "New foreword");
  RunBook(longer, {KeyCtrlS});
  EXPECT_NE(std::string::npos,
            Offered.find("Ctrl+S: back to where you stopped, near line 55"));
  EXPECT_EQ(55, Viewer.TopLine);
  EXPECT_EQ("Line 46", RowText(3).substr(0, 7));
  // The new edition now has the place of its own.
  EXPECT_EQ("line 55 column 0\n", KeptPlace(CrcOf(longer)));

  // Another book of the same banner without that text is offered nothing.
  TestBook other = NumberedLines(100);
  other.Banner = "The Book";
  for (std::string& line : other.Lines) {
    line = "Other " + line;
  }
  RunBook(other, {KeyCtrlS});
  EXPECT_EQ(std::string::npos, Offered.find("Ctrl+S"));
  EXPECT_EQ(1, Viewer.TopLine);
  // Nor is a book of another banner.
  TestBook renamed = longer;
  renamed.Banner = "Another Book";
  RunBook(renamed, {KeyCtrlS});
  EXPECT_EQ(1, Viewer.TopLine);
}

// A glyph book's banner names its editions in its own letters: two banners
// of the same stand-ins are two books.
TEST_F(ReadingPlaceTest, AGlyphBooksEditionsGoByItsOwnLetters) {
  const std::string zhe = GlyphRef(1);  // Ж, whose stand-in is "?".
  TestBook old = NumberedLines(100);
  BannerGlyphs = zhe + zhe;
  RunBook(old, {KeyPgDn, KeyPgDn});
  ASSERT_EQ("line 45 column 0\n", KeptPlace(BookCrc));
  EXPECT_NE(std::string::npos, Kept(BookCrc).find("banner \u0416\u0416\n"));

  TestBook longer = old;
  longer.Lines.insert(longer.Lines.begin(), 10, "New foreword");
  // Another book whose banner has the same stand-ins, "??".
  BannerGlyphs = zhe + "?";
  RunBook(longer, {KeyCtrlS});
  EXPECT_EQ(std::string::npos, Offered.find("Ctrl+S"));
  EXPECT_EQ(1, Viewer.TopLine);
  // The same banner: a new edition.
  BannerGlyphs = zhe + zhe;
  RunBook(longer, {KeyCtrlS});
  EXPECT_EQ(55, Viewer.TopLine);
  ForgetBookGlyphs();
}

TEST_F(ReadingPlaceTest, SAndCtrlSInTheRunAreTheirOwn) {
  RunBook({KeyPgDn, KeyPgDn});
  RunBook({KeyPgDn, Key('s'), KeyHome, KeyCtrlS});
  EXPECT_EQ(23, Viewer.TopLine);
  EXPECT_EQ("line 23 column 0\n", KeptPlace());
}

TEST_F(ReadingPlaceTest, ARunThatMovedNoPageKeepsNothing) {
  RunBook({});
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path() / "quire"));
  RunBook({KeyPgDn});
  RunBook({KeyF10, Key('i'), KeyEscKey, Key('n')});
  EXPECT_EQ("line 23 column 0\n", KeptPlace());
}

TEST_F(ReadingPlaceTest, ADamagedPlaceIsIgnored) {
  ASSERT_TRUE(WriteStateFile(StateDirectory(),
                             PlaceFileName(CrcOf(NumberedLines(100))),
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
  EXPECT_EQ("line 23 column 0\n", KeptPlace());
}

}  // namespace
}  // namespace quire
