// The book compiled into the reader (Quire's own guide, bound at build time),
// and the choice between it and a book appended to the reader's executable.
// Only the reader links this: the binder must not need a bound book.

#ifndef QUIRE_DOCUMENT_BUILTIN_BOOK_H_
#define QUIRE_DOCUMENT_BUILTIN_BOOK_H_

#include <cstdint>
#include <span>
#include <string>

#include "document/book_payload.h"

namespace quire {

// Installs the book appended to the running executable, else the built-in
// one it carries. Returns the check; nothing is installed when it fails. The
// executable is `selfPath`, its real path, or when that is empty
// /proc/self/exe. FileUnreadable when it could not be read.
PayloadCheck LoadBook(const std::string& selfPath);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BUILTIN_BOOK_H_
