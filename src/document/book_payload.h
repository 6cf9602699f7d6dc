// The book payload as it travels: header, text store and fragment table
// (payload_trailer.h gives the trailer after it), and the rules every
// payload keeps. The reader checks a payload once before it installs it; the
// binder writes payloads with the same layout and checks them the same way,
// so that it never writes a book the reader would refuse.

#ifndef QUIRE_DOCUMENT_BOOK_PAYLOAD_H_
#define QUIRE_DOCUMENT_BOOK_PAYLOAD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "document/document_header.h"

namespace quire {

constexpr std::size_t PayloadSize =
    HeaderSize + TextStoreSize + FragmentTableSize;  // 102,368 bytes.
constexpr std::size_t TextStoreOffset = HeaderSize;
constexpr std::size_t FragmentTableOffset = HeaderSize + TextStoreSize;

// The verdict on a payload. Problem is one line naming the broken rule.
struct PayloadCheck {
  bool PayloadValid = false;
  bool FileUnreadable = false;  // No book was looked at: the file was not read.
  std::string Problem = {};
  uint32_t BookCrc = 0;  // Of the book installed: what tells books apart.
};

// Checks every rule of a well-formed book on the three blocks where they
// lie, so that the rest of the program can read them in place without checks
// of its own.
PayloadCheck CheckPayload(const DocumentHeader& header,
                          std::span<const uint8_t, TextStoreSize> store,
                          const FragmentTableBlock& fragments);

// The same for a payload in one piece, which must be PayloadSize bytes.
PayloadCheck CheckPayload(std::span<const uint8_t> payload);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_PAYLOAD_H_
