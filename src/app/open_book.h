// A book read from a file the reader is given, in any form a book travels
// in, in place of the reader's own: read once, never written, and nothing
// of it run.

#ifndef QUIRE_APP_OPEN_BOOK_H_
#define QUIRE_APP_OPEN_BOOK_H_

#include <cstdint>
#include <span>
#include <string>

#include "document/book_payload.h"

namespace quire {

// Installs the book in the file `name`. When it is refused, nothing is
// installed and Problem is one line that names the file (its control
// characters as `?`) and says what is wrong.
PayloadCheck OpenBookFile(const std::string& name);

// The reader's own book from the reader's file at `path`, as
// LoadReaderBook takes it (book_loading.h), the file kept open for as long
// as its volumes may be read. A file that cannot be opened installs
// nothing: FileUnreadable, and Problem names it and the error.
PayloadCheck LoadBookFromFile(const std::string& path);

// The same with `builtin`, a packed built-in book, in place of the file's.
PayloadCheck LoadBookFromFile(const std::string& path,
                              std::span<const uint8_t> builtin);

// Whether `name` is anything in the file system, a dangling link included.
bool NameExists(const std::string& name);

}  // namespace quire

#endif  // QUIRE_APP_OPEN_BOOK_H_
