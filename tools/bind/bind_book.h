// From a parsed manuscript to the bytes of a book: the header record, the
// text store with every line in the smallest line kind that carries it, the
// fragment table, and the files that hold them. Every book is checked as
// the reader checks it before it is written.

#ifndef QUIRE_TOOLS_BIND_BIND_BOOK_H_
#define QUIRE_TOOLS_BIND_BIND_BOOK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/book_volumes.h"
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
  std::vector<BookBlockBytes> Blocks = {};  // Book-level blocks to carry.
};

// Binds `manuscript` into as many volumes as it needs: one, bound as a book
// that fits one payload always was, when it fits; else each cut at a
// section start where one leaves it at least half full, else at a line, and
// stored with a fragment table of its own. `bytes` gets the book as it
// travels (docs/book-format.md), every volume checked as the reader checks
// it. False with `error` set for a book that breaks a limit.
bool BindVolumes(const Manuscript& manuscript,
                 std::vector<std::unique_ptr<BoundBook>>* volumes,
                 std::vector<uint8_t>* bytes, std::string* error,
                 const BindOptions& options = {});

// Binds `manuscript`; the book's first volume. Returns null and fills
// `error` with what to change when the book breaks a limit.
std::unique_ptr<BoundBook> BindManuscript(const Manuscript& manuscript,
                                          std::string* error,
                                          const BindOptions& options = {});

// BindVolumes with the first volume in `book` and the book's bytes in
// `payload`: the memory of the bytes is kept from call to call.
bool BindManuscriptInto(const Manuscript& manuscript, BoundBook* book,
                        std::vector<uint8_t>* payload, std::string* error,
                        const BindOptions& options = {});

// The payload and trailer of a bound book.
std::vector<uint8_t> BookPayload(const BoundBook& book);

// How the lines of a book are stored beside its glyph table: whether it
// has one, and the glyphs that stand there for the bytes 0x02, 0x0E and
// 0x0F (☻ ♫ ☼), which in such a book begin an escape (0 where the book has
// none of them).
struct GlyphStore {
  bool GlyphBook = false;
  std::array<uint16_t, 3> EscapeByteGlyphs = {};
};

// The stored bytes of one line, given the book's table (null when the book
// is not compressed) and its margin and page-break marker.
std::string EncodeLine(const BookLine& line, const FragmentEncoder* encoder,
                       uint8_t leftMargin, uint8_t pageBreakMarker,
                       const GlyphStore& glyphs = {});

// Whether the lines of `manuscript` are stored as those of a book with a
// glyph table: it names glyphs, or it may, its source holds code page
// letters, and a code page letter would otherwise make a line literal. Such a
// book's bytes mean what they should only with the table's block beside them.
bool IsGlyphBook(const Manuscript& manuscript);

// The length of `file` without the books it already ends in (payloads
// stacked by an older binder, however many, and books of volumes), so that
// binding replaces a book instead of adding one. Fails on a damaged trailer,
// which would otherwise end up inside the new book, and on a file that is not a
// Quire reader.
bool ViewerLength(std::span<const uint8_t> file, std::size_t* length,
                  std::string* error);

// The book at the end of a book file (a bound book, or a bare payload or
// container of volumes), checked as the reader checks it: its payload and
// trailer, or its container.
bool ReadBookPayload(std::span<const uint8_t> file,
                     std::vector<uint8_t>* payload, std::string* error);

// The payloads of a checked book as ReadBookPayload gives it (or of one
// payload without its trailer), in order.
std::vector<std::span<const uint8_t>> BookPayloads(
    std::span<const uint8_t> book);

// The bytes of the book-level block tagged `tag` of a checked book as
// ReadBookPayload gives it; empty when it has none.
std::span<const uint8_t> BookBlockOf(std::span<const uint8_t> book,
                                     std::string_view tag);

// Bounds on what ReadWholeFile takes, so that a device or a huge file
// cannot fill the memory: past MaxBytes it stops and says so, with `Why`.
struct ReadLimits {
  std::size_t MaxBytes = std::size_t{1} << 30;
  const char* Why = "more than a book can hold";
  bool RegularOnly = false;  // Refuse devices, FIFOs and directories.
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   std::string* error, const ReadLimits& limits = {});

// Where a run writes: standard output, or a regular file.
struct OutputTarget {
  bool StandardOutput = false;
  std::string Path = {};  // The file itself, every symbolic link followed.
};

// Checks `path` before anything is written: "-" is standard output; a
// symbolic link is followed to the file it names; anything else that exists
// must be a regular file (a device or FIFO is never replaced by a file) and
// none of `inputs`, the files this run reads, by any name.
bool ResolveOutput(const std::string& path, std::span<const std::string> inputs,
                   OutputTarget* target, std::string* error);

// Writes `parts` to the target: a file through WriteFileAtomically, or
// standard output as it is.
bool WriteOutput(const OutputTarget& target,
                 std::span<const std::span<const uint8_t>> parts,
                 bool executable, std::string* error);

// Writes `parts` one after another into `path` through a temporary file in
// the same directory, synced and renamed over it: a failure leaves `path`
// as it was. `executable` sets the execute bits.
bool WriteFileAtomically(const std::string& path,
                         std::span<const std::span<const uint8_t>> parts,
                         bool executable, std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_BIND_BOOK_H_
