#include "document/character_folding.h"

#include <array>

#include "document/code_page_437.h"

namespace quire {
namespace {

// Where Unicode's case folding of a code page character is not the
// character itself, besides A-Z and ß; every such letter of the code page.
struct CodePageFold {
  uint8_t Byte;
  char32_t Folded;
};
constexpr CodePageFold CodePageFolds[] = {
    {0x80, 0x00E7},  // Ç
    {0x8E, 0x00E4},  // Ä
    {0x8F, 0x00E5},  // Å
    {0x90, 0x00E9},  // É
    {0x92, 0x00E6},  // Æ
    {0x99, 0x00F6},  // Ö
    {0x9A, 0x00FC},  // Ü
    {0xA5, 0x00F1},  // Ñ
    {0xE2, 0x03B3},  // Γ
    {0xE4, 0x03C3},  // Σ
    {0xE6, 0x03BC},  // µ, the micro sign, folds to the Greek letter.
    {0xE8, 0x03C6},  // Φ
    {0xE9, 0x03B8},  // Θ
    {0xEA, 0x03C9},  // Ω
};
constexpr uint8_t SharpS = 0xE1;

struct FoldTable {
  std::array<std::string, 256> Forms;
  FoldTable() {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      char32_t code = Cp437ToUnicode(byte);
      if (code >= 'A' && code <= 'Z') {
        code += 'a' - 'A';
      }
      for (const CodePageFold& fold : CodePageFolds) {
        if (fold.Byte == byte) {
          code = fold.Folded;
        }
      }
      AppendUtf8(code, Forms[b]);
    }
    Forms[SharpS] = "ss";
  }
};

const FoldTable& Folds() {
  static const FoldTable table;
  return table;
}

struct Range {
  char32_t First;
  char32_t Last;
};

// Marks and selectors that a terminal shows on the character before them.
constexpr Range Joining[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},
    {0x0610, 0x061A},   {0x064B, 0x065F},   {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},   {0x200D, 0x200D},   {0x20D0, 0x20FF},
    {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// The blocks of characters a terminal shows two columns wide.
constexpr Range Wide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};

constexpr char32_t ZeroWidthJoiner = 0x200D;
constexpr char32_t EmojiPresentation = 0xFE0F;

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t code) {
  for (const Range& range : ranges) {
    if (code >= range.First && code <= range.Last) {
      return true;
    }
  }
  return false;
}

// The code point at `*at`, moving past it; a byte that is not UTF-8 as
// itself, so that nothing is lost.
char32_t NextCode(std::string_view text, std::size_t* at) {
  char32_t code = 0;
  const std::size_t start = *at;
  if (!DecodeUtf8(text, at, &code)) {
    *at = start + 1;
    return static_cast<uint8_t>(text[start]);
  }
  return code;
}

}  // namespace

std::string_view CodePageFolded(uint8_t byte) {
  return Folds().Forms[byte];
}

GlyphCell GlyphOfText(std::string_view character) {
  for (std::size_t i = 0; i < BookGlyphs.size(); ++i) {
    if (BookGlyphs[i].Text == character) {
      return static_cast<GlyphCell>(i + 1);
    }
  }
  return NoGlyph;
}

bool JoinsPrevious(char32_t code, char32_t previous) {
  return previous == ZeroWidthJoiner || InRanges(Joining, code);
}

std::size_t CharacterLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return 0;
  }
  std::size_t end = at;
  char32_t previous = NextCode(text, &end);
  while (end < text.size()) {
    std::size_t next = end;
    const char32_t code = NextCode(text, &next);
    if (!JoinsPrevious(code, previous)) {
      break;
    }
    previous = code;
    end = next;
  }
  return end - at;
}

void AppendFoldedCharacter(std::string_view character, std::string& out) {
  std::size_t at = 0;
  const char32_t first = NextCode(character, &at);
  uint8_t byte = 0;
  if (at == character.size() && UnicodeToCp437(first, &byte)) {
    out += CodePageFolded(byte);
    return;
  }
  if (const BookGlyph* glyph = GlyphOfCell(GlyphOfText(character))) {
    out += glyph->Folded;
    return;
  }
  for (at = 0; at < character.size();) {
    const std::size_t start = at;
    const char32_t code = NextCode(character, &at);
    const std::string_view one = character.substr(start, at - start);
    if (UnicodeToCp437(code, &byte)) {
      out += CodePageFolded(byte);
    } else if (const BookGlyph* glyph = GlyphOfCell(GlyphOfText(one))) {
      out += glyph->Folded;
    } else {
      out += one;
    }
  }
}

std::string FoldedText(std::string_view text) {
  std::string folded;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterLength(text, at);
    AppendFoldedCharacter(text.substr(at, length), folded);
    at += length;
  }
  return folded;
}

uint8_t ColumnsOfUnknownCharacter(std::string_view character) {
  std::size_t at = 0;
  bool wide = false;
  bool first = true;
  while (at < character.size()) {
    const char32_t code = NextCode(character, &at);
    wide = wide || (first && InRanges(Wide, code)) || code == EmojiPresentation;
    first = false;
  }
  return wide ? 2 : 1;
}

}  // namespace quire
