// The Unicode work of the binder, done once so that the reader needs no
// tables of its own: a line's characters composed (NFC) and grouped into
// the clusters a terminal shows in one place, the columns each takes, and
// what find compares (the case-folded form). Through utf8proc.

#ifndef QUIRE_TOOLS_BIND_CHARACTERS_UNICODE_H_
#define QUIRE_TOOLS_BIND_CHARACTERS_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quire {

struct SourceChar {
  char32_t Code = 0;
  int Column = 0;
  bool StandIn = false;  // Put in for a typographic character: never markup.
};
using SourceText = std::vector<SourceChar>;

// A cluster of several code points stands in a SourceText as one character
// past Unicode's last code point: ClusterCode(n) for cluster n of the
// parse's ClusterTable.
constexpr char32_t FirstClusterCode = 0x110000;
constexpr bool IsClusterCode(char32_t code) {
  return code >= FirstClusterCode;
}

// The clusters of several code points met in one parse, each kept once.
class ClusterTable {
 public:
  char32_t CodeOf(const std::u32string& codes);
  // The code points of a cluster code; empty for any other code.
  const std::u32string& CodesOf(char32_t code) const;

 private:
  std::vector<std::u32string> Clusters;
  std::unordered_map<std::u32string, std::size_t> Index;
};

// Composes `line` to NFC and makes each cluster of several code points one
// character (a ClusterCode of `clusters`) at the column of its first code
// point. A line of ASCII alone is left as it is.
void ComposeLine(SourceText* line, ClusterTable* clusters);

// What a terminal makes of a character or cluster.
enum class Shown : uint8_t {
  Narrow,  // One column.
  Wide,    // Two columns: CJK, kana, hangul, emoji.
  Unknown  // Unassigned, private use, a control or a mark with no base.
};
Shown ShownWidth(const std::u32string& codes);

// The text of a character or cluster as the book keeps it: its UTF-8 form
// and its case-folded UTF-8 form (NFC both).
std::string Utf8Of(const std::u32string& codes);
std::string FoldedUtf8Of(const std::u32string& codes);

// `"✖" U+2716`, or for a cluster `"❤️" U+2764 U+FE0F`: a character as a
// message names it. A control is named by its code point alone.
std::string CharacterName(const std::u32string& codes);

// The code page 437 letter that `code` is made of once its marks are taken
// off (its canonical decomposition's first character), or "" for none.
std::string BaseLetterOf(char32_t code);

// What a printer shows for a letter the code page lacks even under its
// marks: the letters of its compatibility form (ﬁ "fi", ĳ "ij") or of the
// usual ASCII spelling of a letter Unicode does not decompose (œ "oe", ø
// "o", ł "l", þ "th"), at most `limit` bytes; "" for none.
std::string AsciiSpellingOf(char32_t code, std::size_t limit);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_CHARACTERS_UNICODE_H_
