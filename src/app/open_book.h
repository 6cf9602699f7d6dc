// A book read from a file the reader is given, in any form a book travels
// in, in place of the reader's own: read once, never written, and nothing
// of it run.

#ifndef QUIRE_APP_OPEN_BOOK_H_
#define QUIRE_APP_OPEN_BOOK_H_

#include <string>

#include "document/book_payload.h"

namespace quire {

// Installs the book in the file `name`. When it is refused, nothing is
// installed and Problem is one line that names the file (its control
// characters as `?`) and says what is wrong.
PayloadCheck OpenBookFile(const std::string& name);

// Whether `name` is anything in the file system, a dangling link included.
bool NameExists(const std::string& name);

}  // namespace quire

#endif  // QUIRE_APP_OPEN_BOOK_H_
