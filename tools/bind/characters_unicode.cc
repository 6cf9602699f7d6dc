#include "tools/bind/characters_unicode.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

#include "document/code_page_437.h"
#include "tools/bind/characters.h"

namespace quire {
namespace {

std::string MapUtf8(std::string_view utf8, int options) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
                   static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
  if (length < 0) {
    return std::string(utf8);  // Not reached: the text was decoded already.
  }
  std::string out(reinterpret_cast<const char*>(mapped),
                  static_cast<std::size_t>(length));
  std::free(mapped);
  return out;
}

std::u32string CodesOfUtf8(std::string_view utf8) {
  std::u32string codes;
  for (std::size_t p = 0; p < utf8.size();) {
    char32_t code = 0;
    if (!DecodeUtf8(utf8, &p, &code)) {
      ++p;
      continue;
    }
    codes.push_back(code);
  }
  return codes;
}

std::u32string Composed(const std::u32string& codes) {
  return CodesOfUtf8(MapUtf8(Utf8Of(codes), UTF8PROC_COMPOSE));
}

bool WithoutWidth(char32_t code) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code))) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS:
      return true;
    default:
      return false;
  }
}

// What asks a terminal for an emoji's picture, two columns wide.
bool MakesEmoji(char32_t code) {
  return code == 0xFE0F || code == 0x200D ||
         (code >= 0x1F1E6 && code <= 0x1F1FF) ||
         (code >= 0x1F3FB && code <= 0x1F3FF);
}

}  // namespace

char32_t ClusterTable::CodeOf(const std::u32string& codes) {
  auto [at, added] = Index.try_emplace(codes, Clusters.size());
  if (added) {
    Clusters.push_back(codes);
  }
  return FirstClusterCode + static_cast<char32_t>(at->second);
}

const std::u32string& ClusterTable::CodesOf(char32_t code) const {
  static const std::u32string None;
  if (!IsClusterCode(code) || code - FirstClusterCode >= Clusters.size()) {
    return None;
  }
  return Clusters[code - FirstClusterCode];
}

void ComposeLine(SourceText* line, ClusterTable* clusters) {
  if (std::all_of(line->begin(), line->end(),
                  [](const SourceChar& c) { return c.Code < 0x80; })) {
    return;
  }
  SourceText out;
  out.reserve(line->size());
  for (std::size_t i = 0; i < line->size();) {
    std::size_t end = i + 1;
    utf8proc_int32_t state = 0;
    while (end < line->size() &&
           !utf8proc_grapheme_break_stateful(
               static_cast<utf8proc_int32_t>((*line)[end - 1].Code),
               static_cast<utf8proc_int32_t>((*line)[end].Code), &state)) {
      ++end;
    }
    SourceChar first = (*line)[i];
    if (end == i + 1 && first.Code < 0x80) {
      out.push_back(first);
      ++i;
      continue;
    }
    std::u32string codes;
    for (std::size_t k = i; k < end; ++k) {
      codes.push_back((*line)[k].Code);
    }
    codes = Composed(codes);
    if (codes.size() == 1) {
      first.Code = codes[0];
    } else if (!codes.empty()) {
      first.Code = clusters->CodeOf(codes);
    }
    out.push_back(first);
    i = end;
  }
  *line = std::move(out);
}

Shown ShownWidth(const std::u32string& codes) {
  if (codes.empty() || std::any_of(codes.begin(), codes.end(), WithoutWidth)) {
    return Shown::Unknown;
  }
  const auto first = static_cast<utf8proc_int32_t>(codes[0]);
  const utf8proc_category_t category = utf8proc_category(first);
  if (category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME ||
      category == UTF8PROC_CATEGORY_MC) {
    return Shown::Unknown;  // A mark with nothing to sit on.
  }
  if (codes.size() > 1 && std::any_of(codes.begin(), codes.end(), MakesEmoji)) {
    return Shown::Wide;
  }
  // A terminal gives each code point its own width: a spacing mark (an
  // Indic vowel sign such as U+093F) takes a column, though utf8proc counts
  // it as none. More than two columns is held to two: a terminal that
  // disagrees costs the glyph's own cells, never the rest of its row.
  int columns = utf8proc_charwidth(first);
  if (columns <= 0) {
    return Shown::Unknown;
  }
  for (std::size_t i = 1; i < codes.size(); ++i) {
    const auto code = static_cast<utf8proc_int32_t>(codes[i]);
    columns += utf8proc_category(code) == UTF8PROC_CATEGORY_MC
                   ? 1
                   : utf8proc_charwidth(code);
  }
  return columns == 1 ? Shown::Narrow : Shown::Wide;
}

std::string Utf8Of(const std::u32string& codes) {
  std::string out;
  for (char32_t code : codes) {
    AppendUtf8(code, out);
  }
  return out;
}

std::string FoldedUtf8Of(const std::u32string& codes) {
  return MapUtf8(Utf8Of(codes), UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE);
}

std::string BaseLetterOf(char32_t code) {
  utf8proc_int32_t decomposed[8] = {};
  int last = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(code), decomposed, 8,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE), &last);
  uint8_t byte = 0;
  if (n < 2 || !UnicodeToCp437(static_cast<char32_t>(decomposed[0]), &byte) ||
      byte < 0x20 || byte == 0x7F) {
    return {};
  }
  return std::string(1, static_cast<char>(byte));
}

namespace {

// Letters with no decomposition whose spelling in plain letters every
// reader of the language knows.
struct Spelling {
  char32_t Code;
  const char* Letters;
};
constexpr Spelling Spellings[] = {
    {0x0152, "OE"}, {0x0153, "oe"}, {0x00D8, "O"},  {0x00F8, "o"},
    {0x0141, "L"},  {0x0142, "l"},  {0x0110, "D"},  {0x0111, "d"},
    {0x0126, "H"},  {0x0127, "h"},  {0x0131, "i"},  {0x0166, "T"},
    {0x0167, "t"},  {0x00DE, "Th"}, {0x00FE, "th"}, {0x00D0, "D"},
    {0x00F0, "d"},  {0x014A, "N"},  {0x014B, "n"},  {0x1E9E, "SS"},
};

bool IsMark(utf8proc_int32_t code) {
  const utf8proc_category_t category = utf8proc_category(code);
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME;
}

}  // namespace

std::string AsciiSpellingOf(char32_t code, std::size_t limit) {
  for (const Spelling& s : Spellings) {
    if (s.Code == code) {
      return s.Letters;
    }
  }
  utf8proc_int32_t decomposed[18] = {};
  int last = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(code), decomposed, 18,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT),
      &last);
  if (n < 1 || n > 18 || (n == 1 && decomposed[0] == static_cast<int>(code))) {
    return {};
  }
  std::string letters;
  for (utf8proc_ssize_t i = 0; i < n; ++i) {
    if (IsMark(decomposed[i])) {
      continue;
    }
    uint8_t byte = 0;
    if (!UnicodeToCp437(static_cast<char32_t>(decomposed[i]), &byte) ||
        byte < 0x20 || byte == 0x7F) {
      return {};
    }
    letters += static_cast<char>(byte);
  }
  return letters.size() <= limit ? letters : std::string();
}

std::string CharacterName(const std::u32string& codes) {
  std::string name;
  if (!codes.empty() &&
      !std::any_of(codes.begin(), codes.end(), [](char32_t c) {
        return utf8proc_category(static_cast<utf8proc_int32_t>(c)) ==
                   UTF8PROC_CATEGORY_CC ||
               (c >= 0xD800 && c < 0xE000);
      })) {
    name = "\"" + Utf8Of(codes) + "\"";
  }
  for (char32_t code : codes) {
    name += (name.empty() ? "" : " ") + CodePointName(code);
  }
  return name;
}

}  // namespace quire
