// The book's header record, its text store and its fragment table, laid out
// byte for byte as they are bound. The reader holds one instance of each for
// the whole run and reads them in place; the binder fills the same records.
// Every byte of the record is a uint8_t (words are stored as byte pairs), so
// the record has no padding and no alignment of its own.

#ifndef QUIRE_DOCUMENT_DOCUMENT_HEADER_H_
#define QUIRE_DOCUMENT_DOCUMENT_HEADER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/little_endian.h"

namespace quire {

constexpr std::size_t HeaderSize = 36960;
constexpr std::size_t TextStoreSize = 64512;
constexpr std::size_t FragmentCount = 128;
constexpr std::size_t FragmentEntrySize = 7;
constexpr std::size_t FragmentTableSize = FragmentCount * FragmentEntrySize;

constexpr std::size_t MaxLines = 16800;  // Document and picture lines together.
constexpr std::size_t MaxSections = 56;
constexpr std::size_t MaxSectionStarts = 140;
constexpr std::size_t MaxTitleLines = 3;
constexpr std::size_t MaxInfoLines = 10;
constexpr std::size_t TitleLength = 40;
constexpr std::size_t BannerLength = 30;
constexpr std::size_t InfoLineLength = 58;

// Bytes that hold no data: string tails, unused slots and table entries.
constexpr uint8_t FillerByte = 0x49;

// A little-endian word stored as two bytes.
struct Word {
  uint8_t Bytes[2] = {0, 0};

  constexpr uint16_t Value() const { return ReadLe16(Bytes); }
  constexpr void Set(uint16_t value) { WriteLe16(value, Bytes); }
};

// A length-prefixed string of at most N characters, occupying N + 1 bytes.
template <std::size_t N>
struct ShortString {
  uint8_t Length = 0;
  uint8_t Chars[N] = {};

  // The characters in use; a length byte above N is taken as N.
  std::string_view View() const {
    return {reinterpret_cast<const char*>(Chars), Length <= N ? Length : N};
  }
};

struct DocumentHeader {
  uint8_t Reserved0 = 0;
  uint8_t LeftMargin = 0;
  uint8_t StartScheme = 0;
  uint8_t CustomScheme[5] = {};  // Bar, normal, bold, italic, underline.
  uint8_t MenuColours[2] = {};   // Menu colours and highlight of style 1.
  ShortString<BannerLength> Banner = {};
  uint8_t TitleLineCount = 0;
  ShortString<TitleLength> TitleLines[MaxTitleLines] = {};
  uint8_t MenuStyle = 0;
  uint8_t SectionCount = 0;
  ShortString<TitleLength> SectionTitles[MaxSections] = {};
  Word Reserved2463 = {};
  uint8_t Reserved2465[12] = {};
  Word LineCount = {};
  Word LineOffsets[MaxLines] = {};  // Element 0 is line 1.
  uint8_t SectionStartCount = 0;
  Word SectionStarts[MaxSectionStarts] = {};  // Element 0 is section 1.
  uint8_t Compressed = 0;
  uint8_t InfoLineCount = 0;
  ShortString<InfoLineLength> InfoLines[MaxInfoLines] = {};
  uint8_t OutputPermission = 0;  // 0 none, 1 print, 2 print and file.
  uint8_t PageBreakMarker = 0;
  uint8_t MenuPicture = 0;
  uint8_t MenuPictureLines = 0;
  uint8_t Reserved36956[4] = {};
};

static_assert(sizeof(DocumentHeader) == HeaderSize);
static_assert(offsetof(DocumentHeader, Banner) == 10);
static_assert(offsetof(DocumentHeader, TitleLines) == 42);
static_assert(offsetof(DocumentHeader, MenuStyle) == 165);
static_assert(offsetof(DocumentHeader, SectionTitles) == 167);
static_assert(offsetof(DocumentHeader, LineCount) == 2477);
static_assert(offsetof(DocumentHeader, LineOffsets) == 2479);
static_assert(offsetof(DocumentHeader, SectionStartCount) == 36079);
static_assert(offsetof(DocumentHeader, SectionStarts) == 36080);
static_assert(offsetof(DocumentHeader, Compressed) == 36360);
static_assert(offsetof(DocumentHeader, InfoLines) == 36362);
static_assert(offsetof(DocumentHeader, OutputPermission) == 36952);
static_assert(offsetof(DocumentHeader, MenuPictureLines) == 36955);

// One fragment: Length characters (2 to 6 in a bound book) of Chars.
struct FragmentEntry {
  uint8_t Length = 0;
  uint8_t Chars[6] = {};

  std::string_view View() const {
    return {reinterpret_cast<const char*>(Chars), Length <= 6 ? Length : 6u};
  }
};
static_assert(sizeof(FragmentEntry) == FragmentEntrySize);

using TextStoreBlock = std::array<uint8_t, TextStoreSize>;
using FragmentTableBlock = std::array<FragmentEntry, FragmentCount>;

// One payload of a book: a header, a store and a fragment table of its own,
// whose lines continue the book's numbering. A book that fits one payload
// has one volume; a longer one is several, bound one after another.
struct Volume {
  DocumentHeader Header;
  TextStoreBlock Store;
  FragmentTableBlock Fragments;
};

// The loaded book's first volume, whose header holds the book-wide settings
// (banner, titles, schemes, menu style and picture, margin, page-break
// character, output permission). Checked once when the book is installed,
// so that every other module may trust its counts, offsets and lengths.
extern Volume FirstVolume;
extern DocumentHeader& Header;
extern TextStoreBlock& TextStore;
extern FragmentTableBlock& FragmentTable;

// Document lines of the whole book (picture lines not included). Kept apart
// so that hot paths need not decode a word.
extern uint32_t LineCount;

// The section number left by the last SectionFirstLine; 0 with no sections.
// It is also 0 for a line before the first section start: "next section"
// (SectionStart(CurrentSection + 1)) then goes to section 1, and "previous
// section" treats 0 as "go to line 1", so that neither reads entry 0.
extern uint32_t CurrentSection;

// Where a volume's lines lie in the book.
struct VolumeLines {
  uint32_t FirstLine = 1;  // The book's number of the volume's line 1.
  uint32_t Count = 0;      // Its document lines.
};

// Volumes of the loaded book: 1 for a book of one payload.
uint32_t VolumeCount();

// The lines of volume `index` (0 .. VolumeCount() - 1), without loading it.
VolumeLines LinesOfVolume(uint32_t index);

// The volume holding book line `line`: the one whose lines include it, the
// first for a picture line (past LineCount), the last for a line past the
// picture.
uint32_t VolumeIndexOfLine(uint32_t line);

// Volume `index`, its blocks read from the book's file first when it is
// shown for the first time. The reference stays valid until another book is
// installed.
const Volume& VolumeAt(uint32_t index);
inline const Volume& VolumeOfLine(uint32_t line) {
  return VolumeAt(VolumeIndexOfLine(line));
}

// The stored bytes of one line, as the page's layout and the search read
// them: its volume's store and fragment table, and where in the store it
// starts.
struct StoredLine {
  const TextStoreBlock* Store = nullptr;
  const FragmentTableBlock* Fragments = nullptr;
  uint16_t Start = 0;
  bool Compressed = false;  // Its volume's plain lines may hold fragments.
};

// Book line `line` (1 .. LineCount + PictureLineCount()).
StoredLine LocateLine(uint32_t line);

// Offset, in its volume's store, of the first byte of `line` (1 .. LineCount
// + PictureLineCount()).
inline uint16_t LineStart(uint32_t line) {
  return LocateLine(line).Start;
}

// The lines of the menu picture, stored in the first volume after its
// document lines. Picture line k (1 .. PictureLineCount()) is book line
// LineCount + k to LocateLine and the page.
uint32_t PictureLineCount();
inline uint32_t PictureLine(uint32_t k) {
  return LineCount + k;
}

// Sections of the whole book, numbered across volumes; there may be more
// than MaxSections. The lines of a volume before its first section start
// belong to the last section of the volumes before it, so that a section
// may run across a volume end.
uint32_t BookSectionCount();

// First line of section `section` (1 .. BookSectionCount()), a book line.
uint32_t SectionStart(uint32_t section);

// The title of section `section` (1 .. BookSectionCount()), in its volume's
// header: the reader trims and pads titles where they lie.
ShortString<TitleLength>& SectionTitle(uint32_t section);

// First line of the section holding `line`, and sets CurrentSection. A line
// before the first section start counts as section 1. With no sections the
// whole book is one range starting at line 1, and CurrentSection is 0.
uint32_t SectionFirstLine(uint32_t line);

// Last line of the section holding `line` (of section 1 for a line before
// the first section start); LineCount with no sections.
uint32_t SectionLastLine(uint32_t line);

// Blocks of the whole book beside its volumes, each named by a tag of four
// characters: the bytes of the loaded book's block `tag`, empty when it has
// none. A book of one volume has none.
std::span<const uint8_t> BookBlock(std::string_view tag);

// Tags of the blocks the reader knows.
constexpr std::string_view GlyphTableTag = "GLYF";  // The book's own glyphs.
constexpr std::string_view HelpBlockTag = "HELP";  // The help the book carries.

}  // namespace quire

#endif  // QUIRE_DOCUMENT_DOCUMENT_HEADER_H_
