// Numbers as every message of the reader and the binder writes them: in
// groups of three digits, 16,800. A place in a file ("book.md:12:3:") is
// not a message's number but an address that editors read, and stays plain.

#ifndef QUIRE_DOCUMENT_GROUPED_NUMBER_H_
#define QUIRE_DOCUMENT_GROUPED_NUMBER_H_

#include <cstddef>
#include <string>

namespace quire {

std::string Grouped(std::size_t value);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_GROUPED_NUMBER_H_
