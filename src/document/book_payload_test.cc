#include "document/book_payload.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "document/book_loading.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/payload_test_fixture.h"
#include "tests/support/test_book.h"

namespace quire {
namespace {

// Checks first and installs second, the order InstallPayload asks for, then reads the book back
// through the shared blocks to show that the header, the offsets and the fragments all arrived.
TEST(CheckPayload, AcceptsAGoodBookAndInstallsIt) {
  const std::vector<uint8_t> payload = TestBookPayload(GoodBook());
  const PayloadCheck check = CheckPayload(payload);
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
  EXPECT_EQ("", check.Problem);
  InstallPayload(payload);
  EXPECT_EQ(12, LineCount);
  EXPECT_EQ(12, Header.LineCount.Value());
  EXPECT_EQ(Line12, LineStart(12));
  EXPECT_EQ("Middle", Header.SectionTitles[1].View());
  EXPECT_EQ("frag" + std::string("ion"), GetLineText(11, false).Text);
  EXPECT_EQ("lit" + Code(200), GetLineText(10, false).Text);
}

// One overwritten byte and the whole message it must lead to. The message is compared in full, so
// a change of wording in the checks has to be made here too.
struct Damage {
  const char* Name;
  std::size_t Offset;  // In the payload.
  uint8_t Byte;
  const char* Problem;
};

const Damage Damages[] = {
    {"NoLines", offsetof(DocumentHeader, LineCount), 0,
     "the book has no lines"},
    {"TooManyLines", offsetof(DocumentHeader, LineCount) + 1, 0x42,
     "the book has 16,908 lines and 2 picture lines, more than 16,800 in all"},
    {"BannerTooLong", offsetof(DocumentHeader, Banner), 31,
     "the banner is 31 characters long, more than 30"},
    {"TooManyTitleLines", offsetof(DocumentHeader, TitleLineCount), 4,
     "the book has 4 title lines, more than 3"},
    {"FillerIsNeverALength", offsetof(DocumentHeader, TitleLineCount), 3,
     "title line 3 is 73 characters long, more than 40"},
    {"TooManySections", offsetof(DocumentHeader, SectionCount), 57,
     "the book has 57 sections, more than 56"},
    {"StartCountDiffers", offsetof(DocumentHeader, SectionStartCount), 2,
     "the book has 3 sections but 2 section starts"},
    {"SectionTitleTooLong", offsetof(DocumentHeader, SectionTitles) + 2 * 41,
     41, "the title of section 3 is 41 characters long, more than 40"},
    {"TooManyInfoLines", offsetof(DocumentHeader, InfoLineCount), 11,
     "the book has 11 information lines, more than 10"},
    {"InfoLineTooLong", offsetof(DocumentHeader, InfoLines), 59,
     "information line 1 is 59 characters long, more than 58"},
    {"MarginTooWide", offsetof(DocumentHeader, LeftMargin), 81,
     "the left margin is 81 columns, more than 80"},
    {"SectionStartZero", StartLow(1), 0,
     "section 1 starts at line 0, before line 1"},
    {"SectionStartPastLastLine", StartLow(3), 13,
     "section 3 starts at line 13, past the last line 12"},
    {"SectionStartsNotIncreasing", StartLow(3), 4,
     "section 3 starts at line 4, not after section 2 at line 4"},
    {"FirstLineNotAtStoreStart", OffsetLow(1), 1,
     "line 1 starts at offset 1, not at the start of the text store"},
    {"LineOffsetPastStore", OffsetLow(7) + 1, 0xFC,
     "line 7 starts at offset 64,554, past the text store"},
    {"LineOffsetInsidePreviousLine", OffsetLow(3), 13,
     "line 3 starts at offset 13, not right after line 2 (offset 14)"},
    {"LineOffsetLeavesGap", OffsetLow(3), 15,
     "line 3 starts at offset 15, not right after line 2 (offset 14)"},
    {"MissingCarriageReturnJoinsLines", StoreAt(2 * 7 - 1), 'x',
     "line 3 starts at offset 14, not right after line 2 (offset 21)"},
    {"LastCarriageReturnMissing", StoreAt(Picture2 + 7), ' ',
     "line 14 has no carriage return before the end of the text store"},
    {"PictureLineCountTooHigh", offsetof(DocumentHeader, MenuPictureLines), 3,
     "line 15 starts at offset 18,761, not right after line 14 (offset 97)"},
    {"FragmentEntryEmpty", FragmentTableOffset + 3 * FragmentEntrySize, 0,
     "line 11 uses fragment code 130, whose entry holds 0 characters, not 2 "
     "to 6"},
    {"FragmentEntryTooLong", FragmentTableOffset + 3 * FragmentEntrySize, 7,
     "line 11 uses fragment code 130, whose entry holds 7 characters, not 2 "
     "to 6"},
    {"FragmentEntryOfOne", FragmentTableOffset + 3 * FragmentEntrySize, 1,
     "line 11 uses fragment code 130, whose entry holds 1 characters, not 2 "
     "to 6"},
    {"LiteralMarkerLost", StoreAt(9 * 7), 'x',
     "line 10 uses fragment code 200, whose entry holds 0 characters, not 2 "
     "to 6"},
    {"RunCutShort", StoreAt(Line12 + 7), 'z',
     "line 12 ends with a run cut short by its carriage return"},
};

// The undamaged payload must pass first; otherwise a refusal below could come from the book itself
// and not from the one changed byte.
TEST(CheckPayload, RefusesDamageWithOneLineNamingIt) {
  const std::vector<uint8_t> good = TestBookPayload(GoodBook());
  ASSERT_TRUE(CheckPayload(good).PayloadValid);
  for (const Damage& d : Damages) {
    SCOPED_TRACE(d.Name);
    // A fresh copy for each case, so that damage does not add up and the message belongs to this
    // case alone.
    std::vector<uint8_t> payload = good;
    ASSERT_LT(d.Offset, payload.size());
    // A byte that already held the new value would leave a good book, and the failure would then
    // point at the checks instead of at the table.
    ASSERT_NE(payload[d.Offset], d.Byte) << "the damage changes nothing";
    payload[d.Offset] = d.Byte;
    const PayloadCheck check = CheckPayload(payload);
    EXPECT_FALSE(check.PayloadValid);
    EXPECT_EQ(d.Problem, check.Problem);
  }
}

TEST(CheckPayload, IgnoresBytesThatHoldNoData) {
  const TestBook book = GoodBook();
  std::vector<uint8_t> payload = TestBookPayload(book);
  // Reserved bytes, unused slots, an unused fragment entry and the spaces
  // after the last line: no reader looks at them.
  for (std::size_t offset : {offsetof(DocumentHeader, Reserved0),
                             offsetof(DocumentHeader, Reserved2465) + 3,
                             offsetof(DocumentHeader, SectionTitles) + 10 * 41,
                             offsetof(DocumentHeader, LineOffsets) + 2 * 200,
                             offsetof(DocumentHeader, Reserved36956) + 1,
                             FragmentTableOffset + 90 * FragmentEntrySize,
                             TextStoreOffset + TextStoreSize - 1}) {
    // In a slot that was in use this value would be refused: as the length of a section title it
    // is 238, far above 40.
    payload[offset] = 0xEE;
  }
  const PayloadCheck check = CheckPayload(payload);
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
}

TEST(CheckPayload, RefusesAPayloadOfTheWrongSize) {
  std::vector<uint8_t> payload = TestBookPayload(GoodBook());
  payload.pop_back();
  EXPECT_EQ("the book is 102,367 bytes, not 102,368",
            CheckPayload(payload).Problem);
  EXPECT_EQ("the book is 0 bytes, not 102,368", CheckPayload({}).Problem);
}

TEST(CheckPayload, HighBytesNeedNoFragmentsWhenNotCompressed) {
  TestBook book = GoodBook();
  book.Compressed = false;
  book.Fragments.clear();
  const PayloadCheck check = CheckPayload(TestBookPayload(book));
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
}

TEST(CheckPayload, AcceptsAFullStoreAndTheLargestBook) {
  // 16,800 lines of three bytes fill most of the store; the last ends one
  // byte before the end of the store.
  TestBook book;
  // Each "ab" takes three bytes with its carriage return, so 16,799 lines fill the first 50,397
  // bytes of the store.
  book.Lines.assign(MaxLines - 1, "ab");
  // The final 1 taken off leaves room for the carriage return, which lands on the very last byte
  // of the store. This tests both limits at once: the highest line count and a line ending exactly
  // at the edge.
  book.Lines.push_back(
      std::string(TextStoreSize - 3 * (MaxLines - 1) - 1, 'z'));
  const PayloadCheck check = CheckPayload(TestBookPayload(book));
  EXPECT_TRUE(check.PayloadValid) << check.Problem;
}

}  // namespace
}  // namespace quire
