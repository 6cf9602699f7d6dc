// The fragment table of a compressed book and the encoding of text with it.
// The table is chosen per book: a large pool of candidate fragments is cut
// down by removing, one at a time, the entry whose loss costs least under an
// optimal parse, and then entries are swapped for outside candidates while
// the total shrinks. Each piece of text is then encoded with the fewest
// bytes the table allows.

#ifndef QUIRE_TOOLS_BIND_FRAGMENTS_H_
#define QUIRE_TOOLS_BIND_FRAGMENTS_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_header.h"

namespace quire {

constexpr std::size_t MinFragmentLength = 2;
constexpr std::size_t MaxFragmentLength = 6;

// A stretch of text that fragments may cover, and how often the book holds
// it. Its characters are below 127 and none of them has a meaning of its
// own in a stored line (no TAB, carriage return, style code or page break).
struct Segment {
  std::string Text = {};
  std::size_t Count = 1;
};

// Up to FragmentCount entries, longest first, each MinFragmentLength to
// MaxFragmentLength characters; entry i is fragment code 127 + i.
using FragmentList = std::vector<std::string>;

struct ChoiceOptions {
  std::size_t PoolSize = 2500;  // Candidates kept from the counts.
  std::size_t SwapRounds = 6;   // Passes over the outside candidates.
  // Characters of text the search looks at (whole segments, in the book's
  // order); the rest is encoded with the table it finds all the same.
  std::size_t SampleBytes = SIZE_MAX;
};

// The table that makes the segments smallest, as far as the search finds.
FragmentList ChooseFragments(const std::vector<Segment>& segments,
                             const ChoiceOptions& options = {});

// Encodes text with a table: the optimal parse into single characters,
// fragment codes and TABs for eight blanks.
class FragmentEncoder {
 public:
  explicit FragmentEncoder(const FragmentList& fragments);

  // The stored bytes of `text` (any characters below 127 that a fragment
  // may hold; a run of eight blanks may become a TAB).
  std::string Encode(std::string_view text) const;

  // Encode(text).size(), without building the bytes.
  std::size_t EncodedSize(std::string_view text) const;

 private:
  // Fragment codes of the entries of each length, by their characters.
  int CodeAt(std::string_view text, std::size_t position,
             std::size_t length) const;
  std::size_t Parse(std::string_view text, std::vector<uint8_t>* steps) const;

  std::vector<std::string> Entries;
  std::vector<std::vector<std::pair<uint64_t, int>>> ByLength;
  // The first two characters of every entry: most places of a text start
  // none, and are passed over without a look-up.
  std::bitset<65536> FirstPairs;
};

// The stored form of a single run of eight blanks, and whether one starts
// at `position`.
bool EightBlanksAt(std::string_view text, std::size_t position);

// The table as the payload holds it; unused entries stay all zero.
FragmentTableBlock MakeFragmentTable(const FragmentList& fragments);

// Packs up to eight characters into a key (with the length in the top
// byte), for hash tables of short strings.
uint64_t PackFragment(std::string_view text);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_FRAGMENTS_H_
