// Installing the book that ends a file, of one volume or of many: the
// reader's own executable (or the built-in book it carries), a book file
// named to it, the bytes of a page. The file comes as FileBytes: the
// platform opens it, this layer says which bytes it needs. Every volume is
// checked before anything is installed; volumes past the first are then
// read again, and their checksum taken again, only when they are first
// shown, so that a long book costs the memory of what is read of it.

#ifndef QUIRE_DOCUMENT_BOOK_LOADING_H_
#define QUIRE_DOCUMENT_BOOK_LOADING_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/book_payload.h"
#include "document/file_bytes.h"

namespace quire {

// Installs the book at the end of `file`: a payload and its trailer, or a
// container of volumes. `file` is kept for as long as the book is
// installed, to read its volumes from. On any problem the book is refused
// and Problem says what is wrong; FileUnreadable when the file could not be
// read. A refused container installs nothing; a refused payload may leave
// its bytes in Header, TextStore and FragmentTable (they are read in place,
// see LoadReaderBook), but LineCount, CurrentSection and the volumes are
// left as they were.
PayloadCheck InstallBook(FileBytes file);

// The same for a book's bytes in memory, which it keeps.
PayloadCheck InstallBook(std::vector<uint8_t> bytes);

// Copies a checked payload into Header, TextStore, FragmentTable and sets
// LineCount. The caller has checked it with CheckPayload.
void InstallPayload(std::span<const uint8_t> payload);

// Installs the book appended to `file`, a reader executable called `name`
// in messages, or its built-in book, from its BuiltinSection (packed_book.h),
// when the file ends without a trailer's magic. A file that cannot be read
// installs nothing: FileUnreadable, and Problem names the file and the error.
// Only the last TrailerSize bytes, and then the payload before them, are read,
// straight into Header, TextStore and FragmentTable, and checked there. A
// trailer or payload that fails its checks is refused and never replaced
// by the built-in book, and Problem says why; the three blocks may then
// hold the refused bytes (the reader ends without reading them), but
// LineCount and CurrentSection are left as they were.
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
PayloadCheck LoadReaderBook(FileBytes file, const std::string& name);

// The same with `builtin`, a packed built-in book, in place of the file's.
PayloadCheck LoadReaderBook(FileBytes file, const std::string& name,
                            std::span<const uint8_t> builtin);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_LOADING_H_
