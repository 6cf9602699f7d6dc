// Books made for tests: the lines are given as the bytes they are stored as
// (without their carriage returns), and the rest of the header as fields.

#ifndef QUIRE_TESTS_SUPPORT_TEST_BOOK_H_
#define QUIRE_TESTS_SUPPORT_TEST_BOOK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "document/book_volumes.h"

namespace quire {

struct TestSection {
  uint16_t FirstLine = 1;
  std::string Title = {};
};

struct TestBook {
  std::vector<std::string> Lines = {};  // Stored bytes, no CR.
  std::vector<TestSection> Sections = {};
  bool Compressed = false;
  std::vector<std::string> Fragments = {};  // Entry 0 is code 127.
  std::string Banner = {};
  std::vector<std::string> TitleLines = {};
  std::vector<std::string> InfoLines = {};
  uint8_t LeftMargin = 0;
  uint8_t StartScheme = 0;
  uint8_t CustomScheme[5] = {0x70, 0x07, 0x0E, 0x0A, 0x0F};
  uint8_t MenuStyle = 1;
  uint8_t MenuColours[2] = {0x1F, 0x70};
  uint8_t OutputPermission = 2;
  uint8_t PageBreakMarker = 0;
  std::vector<std::string> PictureLines = {};  // Stored after the last line.
};

// The payload of `book`, neither checked nor installed: for tests that damage
// it or that need a book the checker would refuse.
std::vector<uint8_t> TestBookPayload(const TestBook& book);

// Builds the payload, checks it as the reader would (a test fails loudly on
// a malformed test book, and nothing is installed) and installs it.
void UseTestBook(const TestBook& book);

// Installs `volumes` as one book of as many volumes, each checked as the
// reader checks a payload; the first holds the book-wide settings.
void UseTestVolumes(const std::vector<TestBook>& volumes,
                    std::vector<BookBlockBytes> blocks = {});

// A book of `count` plain lines "Line 1", "Line 2", ...
TestBook NumberedLines(int count);

// `count` letters "abc...zabc...", so that a shifted or dropped character
// shows.
std::string Letters(int count);

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_TEST_BOOK_H_
