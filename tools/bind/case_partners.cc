#include "tools/bind/case_partners.h"

#include <utf8proc.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "document/code_page_437.h"
#include "tools/bind/characters_unicode.h"

namespace quire {
namespace {

// Characters that fold together lie in one block of 256 code points, or
// are each other's capital, small or title form (Georgian, Cherokee): the
// places looked in.
constexpr char32_t BlockSize = 256;

bool HasCase(char32_t code) {
  const auto c = static_cast<utf8proc_int32_t>(code);
  return utf8proc_toupper(c) != c || utf8proc_tolower(c) != c ||
         utf8proc_totitle(c) != c ||
         FoldedUtf8Of(std::u32string(1, code)) !=
             Utf8Of(std::u32string(1, code));
}

class Partners {
 public:
  explicit Partners(std::vector<BookGlyph>* glyphs) : glyphs_(glyphs) {
    for (const BookGlyph& glyph : *glyphs) {
      known_.insert(glyph.Text);
    }
  }

  // Adds the partners of `code` (one code point).
  void Of(char32_t code) {
    if (!HasCase(code)) {
      return;
    }
    const std::string folded = FoldedUtf8Of(std::u32string(1, code));
    const auto c = static_cast<utf8proc_int32_t>(code);
    std::set<char32_t> candidates = {
        static_cast<char32_t>(utf8proc_toupper(c)),
        static_cast<char32_t>(utf8proc_tolower(c)),
        static_cast<char32_t>(utf8proc_totitle(c))};
    for (const auto& [candidate, itsFold] : BlockOf(code)) {
      if (itsFold == folded) {
        candidates.insert(candidate);
      }
    }
    for (char32_t candidate : candidates) {
      Add(candidate, folded);
    }
  }

 private:
  void Add(char32_t code, const std::string& folded) {
    const std::u32string codes(1, code);
    uint8_t byte = 0;
    if (glyphs_->size() >= MaxGlyphs || UnicodeToCp437(code, &byte) ||
        FoldedUtf8Of(codes) != folded || ShownWidth(codes) == Shown::Unknown) {
      return;
    }
    std::string text = Utf8Of(codes);
    if (!known_.insert(text).second) {
      return;
    }
    const std::string base = BaseLetterOf(code);
    glyphs_->push_back({.Text = std::move(text),
                        .Folded = folded,
                        .StandIn = base.empty() ? "?" : base,
                        .Width = static_cast<uint8_t>(
                            ShownWidth(codes) == Shown::Wide ? 2 : 1)});
  }

  // The folded forms of the cased characters of `code`'s block.
  const std::map<char32_t, std::string>& BlockOf(char32_t code) {
    const char32_t first = code / BlockSize * BlockSize;
    auto [at, added] = blocks_.try_emplace(first);
    if (added) {
      for (char32_t c = first; c < first + BlockSize; ++c) {
        if (HasCase(c)) {
          at->second.emplace(c, FoldedUtf8Of(std::u32string(1, c)));
        }
      }
    }
    return at->second;
  }

  std::vector<BookGlyph>* glyphs_;
  std::set<std::string> known_;
  std::map<char32_t, std::map<char32_t, std::string>> blocks_;
};

}  // namespace

void AddCasePartners(const Manuscript& manuscript,
                     std::vector<BookGlyph>* table) {
  Partners partners(table);
  // The code page letters the lines use, from 80h: those the reader folds
  // itself, whose other forms may lie beyond the code page (à and À).
  std::array<bool, 256> used = {};
  for (const BookLine& line : manuscript.Lines) {
    for (std::size_t i = 0; i < line.Chars.size(); ++i) {
      const bool glyph = i < line.Glyphs.size() && line.Glyphs[i] != 0;
      if (!glyph) {
        used[static_cast<uint8_t>(line.Chars[i])] = true;
      }
    }
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (used[byte]) {
      partners.Of(Cp437ToUnicode(static_cast<uint8_t>(byte)));
    }
  }
  const std::size_t own = table->size();
  for (std::size_t i = 0; i < own; ++i) {
    std::size_t at = 0;
    char32_t code = 0;
    // A copy: the table grows under it.
    const std::string text = (*table)[i].Text;
    if (DecodeUtf8(text, &at, &code) && at == text.size()) {
      partners.Of(code);
    }
  }
}

}  // namespace quire
