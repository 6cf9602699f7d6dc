// Installing the book that ends a file, of one volume or of many: the
// reader's own executable, a book file named to it, the bytes of a page.
// Every volume is checked before anything is installed; volumes past the
// first are then read again, and their checksum taken again, only when
// they are first shown, so that a long book costs the memory of what is
// read of it.

#ifndef QUIRE_DOCUMENT_BOOK_LOADING_H_
#define QUIRE_DOCUMENT_BOOK_LOADING_H_

#include <cstdint>
#include <vector>

#include "document/book_payload.h"
#include "document/file_bytes.h"

namespace quire {

// Installs the book at the end of `file`: a payload and its trailer, or a
// container of volumes. `file` is kept for as long as the book is
// installed, to read its volumes from. On any problem nothing is installed
// and Problem says what is wrong; FileUnreadable when the file could not
// be read.
PayloadCheck InstallBook(FileBytes file);

// The same for a book's bytes in memory, which it keeps.
PayloadCheck InstallBook(std::vector<uint8_t> bytes);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_LOADING_H_
