#include "document/document_header.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "document/book_volumes.h"
#include "document/line_decoding.h"

namespace quire {

Volume FirstVolume;
DocumentHeader& Header = FirstVolume.Header;
TextStoreBlock& TextStore = FirstVolume.Store;
FragmentTableBlock& FragmentTable = FirstVolume.Fragments;
uint32_t LineCount = 0;
uint32_t CurrentSection = 0;

namespace {

// The book beyond its first volume. Empty for a book of one volume, which
// is read from FirstVolume's header alone, as it is installed or changed.
struct BookTables {
  std::vector<VolumeLines> Lines = {};
  std::vector<std::unique_ptr<Volume>> Loaded = {};  // Entry 0 stays null.
  std::vector<uint32_t> SectionStarts = {};
  std::vector<ShortString<TitleLength>> SectionTitles = {};
  std::vector<BookBlockBytes> Blocks = {};
  std::function<bool(uint32_t, Volume&)> ReadVolume = {};
  uint32_t LastIndex = 0;  // Where the last look-up of a line ended.
};

BookTables Book;

bool OneVolume() {
  return Book.Lines.size() <= 1;
}

// A checked book never has more starts than sections; the clamp only keeps
// a header changed in memory from reading past the table.
uint32_t FirstVolumeStarts() {
  return std::min<uint32_t>(Header.SectionStartCount, MaxSectionStarts);
}

// A volume that can no longer be read as it was checked shows blank lines,
// so that nothing unchecked is ever read.
void MakeBlank(Volume& volume) {
  std::memset(static_cast<void*>(&volume.Header), 0, sizeof volume.Header);
  volume.Store.fill(CarriageReturn);
  volume.Fragments.fill(FragmentEntry{});
}

}  // namespace

void InstallOneVolume() {
  Book = {};
  LineCount = Header.LineCount.Value();
  CurrentSection = 0;
}

void AddVolumeToTable(const DocumentHeader& header, VolumeTable& table) {
  uint32_t before = 0;
  for (uint32_t count : table.LineCounts) {
    before += count;
  }
  table.LineCounts.push_back(header.LineCount.Value());
  const uint32_t starts =
      std::min<uint32_t>(header.SectionStartCount, MaxSectionStarts);
  for (uint32_t i = 0; i < starts; ++i) {
    table.SectionStarts.push_back(before + header.SectionStarts[i].Value());
    table.SectionTitles.push_back(
        header.SectionTitles[std::min<uint32_t>(i, MaxSections - 1)]);
  }
}

void InstallVolumeTable(VolumeTable table) {
  Book = {};
  uint32_t first = 1;
  for (uint32_t count : table.LineCounts) {
    Book.Lines.push_back({.FirstLine = first, .Count = count});
    first += count;
  }
  Book.Loaded.resize(Book.Lines.size());
  Book.SectionStarts = std::move(table.SectionStarts);
  Book.SectionTitles = std::move(table.SectionTitles);
  Book.Blocks = std::move(table.Blocks);
  Book.ReadVolume = std::move(table.ReadVolume);
  LineCount = first - 1;
  CurrentSection = 0;
}

uint32_t VolumeCount() {
  return OneVolume() ? 1 : static_cast<uint32_t>(Book.Lines.size());
}

VolumeLines LinesOfVolume(uint32_t index) {
  if (OneVolume()) {
    return {.FirstLine = 1, .Count = LineCount};
  }
  return Book.Lines[std::min<std::size_t>(index, Book.Lines.size() - 1)];
}

uint32_t VolumeIndexOfLine(uint32_t line) {
  if (OneVolume() || line > LineCount) {
    return 0;
  }
  const VolumeLines& last = Book.Lines[Book.LastIndex];
  if (line >= last.FirstLine && line - last.FirstLine < last.Count) {
    return Book.LastIndex;
  }
  const auto after = std::upper_bound(
      Book.Lines.begin(), Book.Lines.end(), line,
      [](uint32_t l, const VolumeLines& v) { return l < v.FirstLine; });
  Book.LastIndex = static_cast<uint32_t>(
      std::max<std::ptrdiff_t>(after - Book.Lines.begin() - 1, 0));
  return Book.LastIndex;
}

const Volume& VolumeAt(uint32_t index) {
  if (OneVolume() || index == 0) {
    return FirstVolume;
  }
  index = std::min<uint32_t>(index, VolumeCount() - 1);
  std::unique_ptr<Volume>& loaded = Book.Loaded[index];
  if (loaded == nullptr) {
    loaded = std::make_unique<Volume>();
    if (!Book.ReadVolume || !Book.ReadVolume(index, *loaded)) {
      MakeBlank(*loaded);
    }
  }
  return *loaded;
}

StoredLine LocateLine(uint32_t line) {
  if (OneVolume()) {
    return {.Store = &TextStore,
            .Fragments = &FragmentTable,
            .Start = Header.LineOffsets[line - 1].Value(),
            .Compressed = Header.Compressed != 0};
  }
  const uint32_t index = VolumeIndexOfLine(line);
  const Volume& volume = VolumeAt(index);
  const VolumeLines lines = Book.Lines[index];
  // Picture lines follow the first volume's own lines.
  const uint32_t slot = line > LineCount ? lines.Count + (line - LineCount) - 1
                                         : line - lines.FirstLine;
  return {
      .Store = &volume.Store,
      .Fragments = &volume.Fragments,
      .Start = volume.Header.LineOffsets[std::min<uint32_t>(slot, MaxLines - 1)]
                   .Value(),
      .Compressed = volume.Header.Compressed != 0};
}

uint32_t PictureLineCount() {
  return Header.MenuPictureLines;
}

uint32_t BookSectionCount() {
  return OneVolume() ? FirstVolumeStarts()
                     : static_cast<uint32_t>(Book.SectionStarts.size());
}

uint32_t SectionStart(uint32_t section) {
  if (OneVolume()) {
    return Header.SectionStarts[section - 1].Value();
  }
  return Book.SectionStarts[section - 1];
}

ShortString<TitleLength>& SectionTitle(uint32_t section) {
  if (OneVolume()) {
    return Header.SectionTitles[section - 1];
  }
  return Book.SectionTitles[section - 1];
}

uint32_t SectionFirstLine(uint32_t line) {
  const uint32_t count = BookSectionCount();
  if (count == 0) {
    CurrentSection = 0;
    return 1;
  }
  if (line < SectionStart(1)) {
    // The start table has no entry 0: 0 here makes "next section" go to
    // section 1, and the previous-section command treats it as line 1.
    CurrentSection = 0;
    return SectionStart(1);
  }
  // The last section starting at or before the line.
  uint32_t low = 1, high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low + 1) / 2;
    if (SectionStart(middle) <= line) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  CurrentSection = low;
  return SectionStart(low);
}

uint32_t SectionLastLine(uint32_t line) {
  const uint32_t saved = CurrentSection;
  SectionFirstLine(line);
  const uint32_t section = std::max<uint32_t>(CurrentSection, 1);
  CurrentSection = saved;
  const uint32_t count = BookSectionCount();
  return section < count ? SectionStart(section + 1) - 1 : LineCount;
}

std::span<const uint8_t> BookBlock(std::string_view tag) {
  for (const BookBlockBytes& block : Book.Blocks) {
    if (block.Tag == tag) {
      return block.Bytes;
    }
  }
  return {};
}

}  // namespace quire
