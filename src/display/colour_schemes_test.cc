/*
 * Checks that SelectScheme fills Colours from the right source: the built-in table, the header's
 * custom bytes or the monochrome row. Each test starts on a book with known custom bytes and
 * compares all five attributes after a selection. The message colour is tested apart, since it
 * follows the header's StartScheme and not Colours.
 */
#include "display/colour_schemes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/document_header.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "tests/support/display_fixture.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

class ColourSchemesTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    TestBook book = NumberedLines(1);
    // Distinct bytes, so that a field taken from the wrong place shows.
    const uint8_t custom[5] = {0x31, 0x42, 0x53, 0x64, 0x75};
    // The header keeps the bar first, then normal, bold, italic and underline. These bytes must
    // therefore come out as 0x42, 0x53, 0x64, 0x75 with 0x31 last, as the row for scheme 1
    // expects.
    std::copy(custom, custom + 5, book.CustomScheme);
    UseTestBook(book);
  }
};

struct SchemeCase {
  uint8_t Number;
  ColourScheme Expected;
};

// Normal, bold, italic, underline, bar.
const SchemeCase SchemeCases[] = {
    {0, {0x07, 0x0E, 0x0A, 0x0F, 0x70}},
    {1, {0x42, 0x53, 0x64, 0x75, 0x31}},
    {2, {0x07, 0x0C, 0x0E, 0x0A, 0x40}},
    {3, {0x07, 0x0E, 0x0F, 0x03, 0x80}},
    {4, {0x07, 0x0F, 0x0E, 0x03, 0x1E}},
    {5, {0x0F, 0x0E, 0x0B, 0x0A, 0x4F}},
    {6, {0x02, 0x03, 0x0E, 0x0F, 0x80}},
    {7, {0x0E, 0x0F, 0x0A, 0x0B, 0x1F}},
    {8, {0x03, 0x0F, 0x0E, 0x04, 0x90}},
    {9, {0x03, 0x0F, 0x02, 0x04, 0x30}},
    {10, {0x1F, 0x1E, 0x1A, 0x1C, 0x90}},
    {11, {0x1F, 0x1E, 0x1A, 0x13, 0x70}},
    {12, {0x1F, 0x1E, 0x1A, 0x1B, 0x30}},
    {13, {0x1E, 0x1F, 0x1B, 0x17, 0x70}},
    {14, {0x1A, 0x1F, 0x1E, 0x1B, 0x90}},
    {15, {0x9F, 0x9E, 0x9A, 0x9B, 0x70}},
    {16, {0x5E, 0x5F, 0x5A, 0x5B, 0x40}},
    {17, {0x8F, 0x8E, 0x8A, 0x8B, 0x70}},
    {18, {0xF0, 0xF1, 0xF4, 0xF2, 0x70}},
    // Above 18 is scheme 18.
    {19, {0xF0, 0xF1, 0xF4, 0xF2, 0x70}},
    {255, {0xF0, 0xF1, 0xF4, 0xF2, 0x70}},
};

void ExpectScheme(const ColourScheme& expected) {
  EXPECT_EQ(expected.NormalAttr, Colours.NormalAttr);
  EXPECT_EQ(expected.BoldAttr, Colours.BoldAttr);
  EXPECT_EQ(expected.ItalicAttr, Colours.ItalicAttr);
  EXPECT_EQ(expected.UnderlineAttr, Colours.UnderlineAttr);
  EXPECT_EQ(expected.BarAttr, Colours.BarAttr);
}

TEST_F(ColourSchemesTest, SelectSchemeOnColourDisplay) {
  for (const SchemeCase& c : SchemeCases) {
    SCOPED_TRACE(static_cast<int>(c.Number));
    // Start from another scheme, so that every field must be set.
    SelectScheme(c.Number == 5 ? 6 : 5);
    SelectScheme(c.Number);
    ExpectScheme(c.Expected);
  }
}

TEST_F(ColourSchemesTest, MonochromeChangesOnlySchemeZero) {
  // SelectScheme asks for the display kind on each call, so switching it here is enough and the
  // book stays installed.
  SetHeadlessDisplay(MonochromeMode, 25);
  SelectScheme(0);
  ExpectScheme({0x07, 0x0E, 0x0E, 0x0E, 0x70});
  SelectScheme(12);
  ExpectScheme({0x1F, 0x1E, 0x1A, 0x1B, 0x30});
}

TEST_F(ColourSchemesTest, MessageAttrFollowsStartSchemeNotTheSelectedOne) {
  for (int start = 0; start <= 18; ++start) {
    SCOPED_TRACE(start);
    Header.StartScheme = static_cast<uint8_t>(start);
    // A scheme chosen on the command line is not stored in StartScheme.
    SelectScheme(start == 4 ? 5 : 4);
    // With StartScheme 0, scheme 4 is selected: going by the selection would give 0x0F, while the
    // right answer is 0x1F. StartScheme 4 with scheme 5 selected checks the opposite mistake.
    SetMessageAttr();
    EXPECT_EQ(start == 4 || start == 7 ? 0x0F : 0x1F, MessageAttr);
  }
}

}  // namespace
}  // namespace quire
