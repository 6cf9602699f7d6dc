// From a parsed manuscript to the bytes of a book: the header record, the
// text store with every line in the smallest line kind that carries it, the
// fragment table, and the files that hold them. Every book is checked as
// the reader checks it before it is written.

#ifndef QUIRE_TOOLS_BIND_BIND_BOOK_H_
#define QUIRE_TOOLS_BIND_BIND_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/document_header.h"
#include "tools/bind/fragments.h"
#include "tools/bind/manuscript.h"

namespace quire {

struct BoundBook {
  DocumentHeader Header = {};
  TextStoreBlock Store = {};
  FragmentTableBlock Fragments = {};
  std::size_t StoredBytes = 0;  // Of the text store, up to the last line.
  std::size_t RawBytes = 0;     // The lines' characters plus one per line.
};

struct BindOptions {
  ChoiceOptions Choice = {};
};

// Binds `manuscript`. Returns null and fills `error` with what to change
// when the book breaks a limit (too many lines, a store that does not fit).
std::unique_ptr<BoundBook> BindManuscript(const Manuscript& manuscript,
                                          std::string* error,
                                          const BindOptions& options = {});

// The payload and trailer of a bound book.
std::vector<uint8_t> BookPayload(const BoundBook& book);

// The stored bytes of one line, given the book's table (null when the book
// is not compressed) and its margin and page-break marker.
std::string EncodeLine(const BookLine& line, const FragmentEncoder* encoder,
                       uint8_t leftMargin, uint8_t pageBreakMarker);

// The length of `file` without the payload and trailer it already ends in,
// so that binding replaces a book instead of stacking a second one. Fails
// on a damaged trailer, which would otherwise end up inside the new book.
bool ViewerLength(std::span<const uint8_t> file, std::size_t* length,
                  std::string* error);

// The payload of a book file (a bound book or a bare payload with its
// trailer), checked as the reader checks it.
bool ReadBookPayload(std::span<const uint8_t> file,
                     std::vector<uint8_t>* payload, std::string* error);

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error);

// Writes `parts` one after another into `path` through a temporary file in
// the same directory, synced and renamed over it: a failure leaves `path`
// as it was. `executable` sets the execute bits.
bool WriteFileAtomically(const std::string& path,
                         std::span<const std::span<const uint8_t>> parts,
                         bool executable, std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_BIND_BOOK_H_
