// The book payload as it travels: header, text store and fragment table,
// followed by a trailer at the very end of the reader's executable. The
// reader checks a payload once before it installs it; the binder writes
// payloads with the same layout and checks them the same way, so that it
// never writes a book the reader would refuse.

#ifndef QUIRE_DOCUMENT_BOOK_PAYLOAD_H_
#define QUIRE_DOCUMENT_BOOK_PAYLOAD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/document_header.h"

namespace quire {

constexpr std::size_t PayloadSize =
    HeaderSize + TextStoreSize + FragmentTableSize;  // 102,368 bytes.
constexpr std::size_t TextStoreOffset = HeaderSize;
constexpr std::size_t FragmentTableOffset = HeaderSize + TextStoreSize;
constexpr char TrailerMagic[] = "QUIREBK1";  // 8 bytes, no terminator stored.
constexpr std::size_t TrailerSize = 16;      // Magic, length, CRC-32.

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

// Where the payload sits in a file that may end in a trailer.
struct PayloadLocation {
  bool HasTrailer = false;    // The file ends in the magic.
  bool TrailerValid = false;  // Length and CRC match.
  std::size_t Offset = 0;     // Start of the payload in the file.
  std::string Problem = {};   // Why a trailer with the magic is refused.
};

// Looks at the last TrailerSize bytes of `file`.
PayloadLocation LocatePayload(std::span<const uint8_t> file);

// The same for `file`, the last bytes of a file of `fileSize` bytes in all,
// so that a refusal gives the size of the whole file.
PayloadLocation LocatePayload(std::span<const uint8_t> file,
                              std::size_t fileSize);

// The payload and its trailer, ready to append to a reader executable.
std::vector<uint8_t> PayloadWithTrailer(const DocumentHeader& header,
                                        const TextStoreBlock& store,
                                        const FragmentTableBlock& fragments);

// The same into `bytes`, whose memory is kept from call to call.
void PayloadWithTrailerInto(const DocumentHeader& header,
                            const TextStoreBlock& store,
                            const FragmentTableBlock& fragments,
                            std::vector<uint8_t>* bytes);

// Copies a checked payload into Header, TextStore, FragmentTable and sets
// LineCount. The caller has checked it with CheckPayload.
void InstallPayload(std::span<const uint8_t> payload);

// Where a reader's file keeps its built-in book, packed (packed_book.h): a
// section the program does not load, so that not one page of it is in the
// memory of a reader showing another book.
constexpr char BuiltinSection[] = ".quire_guide";

// Installs the book appended to the file at `path` (a reader executable), or
// its built-in book, from its BuiltinSection, when the file ends without the
// trailer magic. A file that cannot be opened or read installs nothing:
// FileUnreadable, and Problem names the file and the error. Only the last
// TrailerSize bytes, and then the payload before them, are read, straight
// into Header, TextStore and FragmentTable, and checked there. A trailer or
// payload that fails its checks is refused and never replaced by the
// built-in book, and Problem says why; the three blocks may then hold the
// refused bytes (the reader ends without reading them), but LineCount and
// CurrentSection are left as they were.
//
// The built-in book is the binder's payload and trailer, packed; the trailer
// is checked for its magic and length, not its CRC: the book comes inside
// the program, checked by the binder that wrote it, and is only read when it
// is the book shown. A built-in book that is missing, damaged or fails its
// checks is refused.
//
// Either way the line offset slots past the book's lines, which hold no
// data, are left as they were (the CRC still covers them), so that their
// pages of Header are never touched.
PayloadCheck LoadBookFromFile(const char* path);

// The same with `builtin`, a packed built-in book, in place of the file's.
PayloadCheck LoadBookFromFile(const char* path,
                              std::span<const uint8_t> builtin);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_PAYLOAD_H_
