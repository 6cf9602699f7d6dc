#include "output/output_line.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

const std::string Bold = std::string(1, static_cast<char>(BoldOn));
const std::string Unbold = std::string(1, static_cast<char>(BoldOff));
const std::string Italic = std::string(1, static_cast<char>(ItalicOn));
const std::string Esc = std::string(1, static_cast<char>(EscByte));

// An attribute-coded line: ESC, then attribute, character and count per run.
std::string Coded(const std::string& text) {
  std::string line = Esc;
  for (char c : text) {
    line += '\x1E';
    line += c;
    line += '\x01';
  }
  return line;
}

struct LineCase {
  const char* Name;
  std::string Stored;
  uint8_t LeftMargin;
  uint8_t PageBreakMarker;
  bool Written;
  std::string Expected;
};

const LineCase LineCases[] = {
    {"PlainLine", "Hello", 0, 0, true, "Hello"},
    {"MarginInFront", "Hello", 3, 0, true, "   Hello"},
    {"StyleCodesDropped", Bold + "bold" + Unbold + " and " + Italic + "it", 0,
     0, true, "bold and it"},
    {"TabAsEightBlanks", "a\tb", 0, 0, true, "a        b"},
    {"ScreenOnlyLeftOut", "-C-screen only", 2, 0, false, ""},
    {"CodedScreenOnlyKept", Coded("-C-x"), 0, 0, true, "-C-x"},
    {"ProgramTagKept", "[X:date]See the date", 0, 0, true,
     "[X:date]See the date"},
    {"PageBreakMarkerLeftOut", "\x0C", 0, 12, true, ""},
    {"FormFeedWithoutMarkerIsBlank",
     "a\x0C"
     "b",
     0, 0, true, "a b"},
    {"ControlCharactersAsBlanks",
     "a\x01\x1F"
     "b",
     0, 0, true, "a  b"},
    {"LineDrawingAsUtf8", "\xC4\xB3\xDB", 0, 0, true, "─│█"},
    {"CutTo255WithMargin", std::string(254, 'x'), 3, 0, true,
     "   " + std::string(252, 'x')},
};

TEST(PreparePlainLine, PreparesLikeTheFileOutputWithoutStyles) {
  for (const LineCase& c : LineCases) {
    SCOPED_TRACE(c.Name);
    TestBook book;
    book.Lines = {c.Stored};
    book.LeftMargin = c.LeftMargin;
    book.PageBreakMarker = c.PageBreakMarker;
    UseTestBook(book);
    MarginText.assign(c.LeftMargin, ' ');
    std::string text = "left over";
    EXPECT_EQ(c.Written, PreparePlainLine(1, text));
    EXPECT_EQ(c.Expected, text);
  }
}

TEST(PrepareOutputLine, KeepsStyleCodesAndTheMarkerBehindTheMargin) {
  TestBook book;
  book.Lines = {Bold + "bold" + Unbold + "\x0C", "-C-screen only"};
  book.LeftMargin = 2;
  book.PageBreakMarker = 12;
  UseTestBook(book);
  MarginText.assign(2, ' ');
  std::string text = "left over";
  EXPECT_TRUE(PrepareOutputLine(1, text));
  EXPECT_EQ("  " + Bold + "bold" + Unbold + "\x0C", text);
  EXPECT_FALSE(PrepareOutputLine(2, text));
  EXPECT_EQ("", text);
}

}  // namespace
}  // namespace quire
