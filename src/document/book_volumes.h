// How the loader hands a checked book over to the loaded book's tables
// (document_header.h): a book of one volume lies whole in FirstVolume; a
// longer one brings the counts of every volume, the book-wide sections and
// blocks, and a way to read a volume's blocks when it is first shown.

#ifndef QUIRE_DOCUMENT_BOOK_VOLUMES_H_
#define QUIRE_DOCUMENT_BOOK_VOLUMES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/document_header.h"

namespace quire {

struct BookBlockBytes {
  std::string Tag = {};  // Four characters.
  std::vector<uint8_t> Bytes = {};
};

struct VolumeTable {
  std::vector<uint32_t> LineCounts = {};     // Document lines of each volume.
  std::vector<uint32_t> SectionStarts = {};  // Book lines, increasing.
  std::vector<ShortString<TitleLength>> SectionTitles = {};
  std::vector<BookBlockBytes> Blocks = {};
  // Reads volume `index` (1 .. count - 1) into `into`, checked as it was
  // when the book was loaded; false when it can no longer be read so.
  std::function<bool(uint32_t index, Volume& into)> ReadVolume = {};
};

// Adds the volume whose checked header is `header` after those `table`
// holds: its line count, and its sections, numbered on from theirs.
void AddVolumeToTable(const DocumentHeader& header, VolumeTable& table);

// FirstVolume holds the whole book, checked: LineCount and the sections come
// from its header, CurrentSection is 0, and any earlier book's volumes and
// blocks go.
void InstallOneVolume();

// FirstVolume holds the first of `table`'s volumes, checked, and `table`
// the rest of the book.
void InstallVolumeTable(VolumeTable table);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_BOOK_VOLUMES_H_
