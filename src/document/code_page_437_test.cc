#include "document/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

TEST(Utf8ToShownCp437, LettersAsTheirBytesTheRestAsQuestionMarks) {
  struct Case {
    const char* Name;
    std::string Utf8;
    std::string Shown;
  };
  const Case cases[] = {
      {"Ascii", "/usr/bin/tool", "/usr/bin/tool"},
      {"Accented", "/home/j\xc3\xbcrgen/caf\xc3\xa9",
       "/home/j\x81rgen/caf\x82"},
      {"GlyphsOfTheLowCodes", "\xe2\x98\xba\xe2\x99\xa5", "\x01\x03"},
      {"NoLetterInTheCodePage", "a\xe2\x82\xac\xe4\xb8\xad", "a??"},
      {"Controls", "a\nb\x7f\xc2\x9b", "a?b??"},
      {"NoBreakSpaceLooksBlank",
       "a\xc2\xa0"
       "b",
       "a?b"},
      {"NotUtf8", "a\xff\xc3z", "a??z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Shown, Utf8ToShownCp437(c.Utf8));
  }
}

// What a tag names goes to the system in UTF-8 and is shown from there:
// every byte but the blank-looking 00h and FFh must come back as itself.
TEST(Utf8ToShownCp437, EveryByteButTheBlanksComesBackFromItsUtf8) {
  for (int byte = 1; byte < 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(one, Utf8ToShownCp437(Cp437ToUtf8(one))) << "byte " << byte;
  }
}

TEST(WithControlsShownAsQuestionMarks, EveryControlIsAQuestionMark) {
  struct Case {
    const char* Name;
    std::string Value;
    std::string Shown;
  };
  const Case cases[] = {
      {"Plain", "xterm-256color", "xterm-256color"},
      {"C0AndDel", "a\x1b[2J\x7f\x07", "a?[2J??"},
      {"C1Bytes",
       "a\x9b"
       "2J\x90q\x9c",
       "a?2J?q?"},
      {"C1InUtf8",
       "a\xc2\x9b"
       "2J\xc2\x80",
       "a?2J?"},
      {"OverlongNulIsNoCharacter", "a\xc0\x80z", "a\xc0?z"},
      {"LettersInUtf8Stay", "caf\xc3\xa9 \xe2\x82\xac",
       "caf\xc3\xa9 \xe2\x82\xac"},
      {"OtherBytesStay", "\xe9t\xa0", "\xe9t\xa0"},
      {"CutSequence", "a\xe2\x82", "a\xe2?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Shown, WithControlsShownAsQuestionMarks(c.Value));
  }
}

}  // namespace
}  // namespace quire
