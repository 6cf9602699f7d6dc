// The reader's own book, as each edition finds it: the terminal reader's is
// the book appended to its executable, else the built-in guide it carries
// (builtin_book.cc, linked only into the reader); the web edition's is the
// book its page carries (page_book.cc).

#ifndef QUIRE_APP_READER_BOOK_H_
#define QUIRE_APP_READER_BOOK_H_

#include <string>

#include "document/book_payload.h"

namespace quire {

// Installs the reader's book. Returns the check; nothing is installed when
// it fails. The executable is `selfPath`, its real path, or when that is
// empty /proc/self/exe. FileUnreadable when it could not be read.
PayloadCheck LoadBook(const std::string& selfPath);

}  // namespace quire

#endif  // QUIRE_APP_READER_BOOK_H_
