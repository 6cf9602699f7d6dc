#include "tools/bind/characters.h"

#include <algorithm>
#include <cstdio>

#include "document/code_page_437.h"
#include "tools/bind/header_text.h"
#include "tools/bind/wrapping.h"

namespace quire {
namespace {

// A place in a file, as editors read it: never grouped.
std::string Num(std::size_t value) {
  return std::to_string(value);
}

// A typographic character and what it becomes: an obvious ASCII form that
// every reader recognises, or nothing for the invisible ones.
struct StandIn {
  char32_t Code;
  const char* Text;
  const char* Name;
};
constexpr StandIn StandIns[] = {
    {0x2018, "'", "left single quotation mark"},
    {0x2019, "'", "right single quotation mark"},
    {0x201A, "'", "single low-9 quotation mark"},
    {0x201B, "'", "single high-reversed-9 quotation mark"},
    {0x2032, "'", "prime"},
    {0x02BC, "'", "modifier letter apostrophe"},
    {0x00B4, "'", "acute accent"},
    {0x201C, "\"", "left double quotation mark"},
    {0x201D, "\"", "right double quotation mark"},
    {0x201E, "\"", "double low-9 quotation mark"},
    {0x201F, "\"", "double high-reversed-9 quotation mark"},
    {0x2033, "\"", "double prime"},
    {0x2039, "<", "single left-pointing angle quotation mark"},
    {0x203A, ">", "single right-pointing angle quotation mark"},
    {0x2010, "-", "hyphen"},
    {0x2011, "-", "non-breaking hyphen"},
    {0x2012, "-", "figure dash"},
    {0x2013, "-", "en dash"},
    {0x2014, "--", "em dash"},
    {0x2015, "--", "horizontal bar"},
    {0x2212, "-", "minus sign"},
    {0x2026, "...", "horizontal ellipsis"},
    {0x2000, " ", "en quad"},
    {0x2001, " ", "em quad"},
    {0x2002, " ", "en space"},
    {0x2003, " ", "em space"},
    {0x2004, " ", "three-per-em space"},
    {0x2005, " ", "four-per-em space"},
    {0x2006, " ", "six-per-em space"},
    {0x2007, " ", "figure space"},
    {0x2008, " ", "punctuation space"},
    {0x2009, " ", "thin space"},
    {0x200A, " ", "hair space"},
    {0x202F, " ", "narrow no-break space"},
    {0x205F, " ", "medium mathematical space"},
    {0x3000, " ", "ideographic space"},
    {0x200B, "", "zero width space"},
    {0x200C, "", "zero width non-joiner"},
    {0x200D, "", "zero width joiner"},
    {0x2060, "", "word joiner"},
    {0xFEFF, "", "zero width no-break space"},
    {0x00AD, "", "soft hyphen"},
    {0x2023, ">", "triangular bullet"},
    {0x2043, "-", "hyphen bullet"},
    {0x25E6, "o", "white bullet"},
    {0x2020, "+", "dagger"},
    {0x2021, "+", "double dagger"},
    {0x00D7, "x", "multiplication sign"},
    {0x02C6, "^", "modifier letter circumflex accent"},
    {0x02DC, "~", "small tilde"},
    {0x20AC, "EUR", "euro sign"},
    {0x00A9, "(c)", "copyright sign"},
    {0x00AE, "(R)", "registered sign"},
    {0x2122, "(TM)", "trade mark sign"},
};

// A stand-in as messages show it, in the quotes it does not contain.
std::string Quoted(std::string_view text) {
  const char quote = text.find('"') == std::string_view::npos ? '"' : '\'';
  return quote + std::string(text) + quote;
}

// Latin letters with marks that code page 437 lacks become the letter
// without them ("-": none), from U+00C0 and from U+1E00 on.
constexpr std::string_view LatinLetters =
    "AAAA----E-EEIIIID-OOOO--OUUU-Y-----a------------d----o--o----y--"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi--JjKkkLlLlLlL"
    "lLlNnNnNn-NnOoOoOo--RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"
    "bB-----Cc-D------F-G---IKkl--Nn-Oo--Pp-----tTtTUu-VYyZz---------"
    "-------------AaIiOoUuUuUuUuUu-AaAa--GgGgKkOoOo--j---Gg--NnAa----"
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt--Hh-d----AaEeOoOoOoOoYylntj--ACcLTs"
    "z--BU-EeJjQqRrYy";
constexpr std::string_view LatinExtendedLetters =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
    "WwWwWwWwWwXxXxYyZzZzZzhtwy------AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy------";

}  // namespace

bool IsAsciiPunct(char32_t code) {
  return (code >= 33 && code <= 47) || (code >= 58 && code <= 64) ||
         (code >= 91 && code <= 96) || (code >= 123 && code <= 126);
}

int HexValue(char32_t code) {
  if (code >= '0' && code <= '9')
    return static_cast<int>(code - '0');
  if (code >= 'a' && code <= 'f')
    return static_cast<int>(code - 'a' + 10);
  if (code >= 'A' && code <= 'F')
    return static_cast<int>(code - 'A' + 10);
  return -1;
}

// The line at `*p` as characters, each with its column, and `*p` moved past
// its end (LF or CR LF). Returns 0, or the column of the first byte that is
// not UTF-8; the rest of such a line is passed over.
bool ReadEscape(const SourceText& text, std::size_t i, uint8_t* byte,
                std::size_t* length) {
  if (i + 1 < text.size() && IsAsciiPunct(text[i + 1].Code)) {
    *byte = static_cast<uint8_t>(text[i + 1].Code);
    *length = 2;
    return true;
  }
  if (i + 3 < text.size() && text[i + 1].Code == 'x' &&
      HexValue(text[i + 2].Code) >= 0 && HexValue(text[i + 3].Code) >= 0) {
    *byte = static_cast<uint8_t>(HexValue(text[i + 2].Code) * 16 +
                                 HexValue(text[i + 3].Code));
    *length = 4;
    return true;
  }
  return false;
}

int NextLine(std::string_view bytes, bool utf8, std::size_t* p,
             SourceText* line) {
  line->clear();
  int bad = 0;
  while (*p < bytes.size()) {
    const auto byte = static_cast<uint8_t>(bytes[*p]);
    if (byte == '\n') {
      ++*p;
      break;
    }
    char32_t code = byte;
    if (bad != 0) {
      ++*p;
      continue;
    }
    if (byte < 0x80) {  // Either encoding: most bytes, decoded here.
      ++*p;
    } else if (!utf8) {
      code = Cp437ToUnicode(byte);
      ++*p;
    } else if (!DecodeUtf8(bytes, p, &code)) {
      bad = static_cast<int>(line->size()) + 1;
      ++*p;
      continue;
    }
    line->push_back({code, static_cast<int>(line->size()) + 1});
  }
  if (!line->empty() && line->back().Code == '\r') {
    line->pop_back();
  }
  return bad;
}

// The stand-in of a character without a code page 437 form, if it has one.
bool FindStandIn(char32_t code, Replacement* out) {
  for (const StandIn& s : StandIns) {
    if (s.Code == code) {
      *out = {s.Text, s.Name};
      return true;
    }
  }
  for (const auto& [first, letters] :
       {std::pair{char32_t{0xC0}, LatinLetters},
        std::pair{char32_t{0x1E00}, LatinExtendedLetters}}) {
    if (code >= first && code - first < letters.size() &&
        letters[code - first] != '-') {
      std::string glyph;
      AppendUtf8(code, glyph);
      *out = {letters.substr(code - first, 1), "\"" + glyph + "\""};
      return true;
    }
  }
  return false;
}

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool high = false;
  for (std::size_t p = 0; p < bytes.size();) {
    char32_t code = 0;
    if (!DecodeUtf8(bytes, &p, &code)) {
      return false;
    }
    high = high || code >= 0x80;
  }
  return high;
}

std::string ParseReport::Where(int line, int column) const {
  return FileName + (Part.empty() ? "" : ":" + Part) + ":" +
         Num(static_cast<std::size_t>(line)) + ":" +
         Num(static_cast<std::size_t>(column)) + ": ";
}

void ParseReport::Error(std::string message) {
  if (Errors.size() < MaxReportedErrors) {
    Errors.push_back(std::move(message));
  } else {
    StoppedEarly = true;
  }
}

void ParseReport::Error(int line, int column, const std::string& message) {
  Error(Where(line, column) + message);
}

void ParseReport::Warning(int line, int column, const std::string& message) {
  Warnings.push_back(Where(line, column) + "warning: " + message);
}

namespace {
std::string StandInOf(const std::u32string& codes);
}  // namespace

uint8_t ParseReport::ToCp437(char32_t code, int line, int column) {
  uint8_t byte = 0;
  if (!IsClusterCode(code) && UnicodeToCp437(code, &byte)) {
    return byte;
  }
  for (Tally& t : Unknown) {
    if (t.Code == code) {
      ++t.Count;
      return '?';
    }
  }
  const std::u32string codes =
      IsClusterCode(code) ? Clusters.CodesOf(code) : std::u32string(1, code);
  if (GlyphsAllowed && ShownWidth(codes) != Shown::Unknown) {
    // Where only code page 437 can go: tags and coloured lines (the menu
    // picture's too).
    const std::string standIn = StandInOf(codes);
    Warning(line, column,
            "character " + CharacterName(codes) +
                " cannot be in a program tag or a coloured line, "
                "which hold code page 437 only; it is shown as \"" +
                HeaderTextUtf8(standIn.substr(0, 1), {}) + "\"");
    Unknown.push_back({.Code = code, .Message = SIZE_MAX});
    return static_cast<uint8_t>(standIn[0]);
  }
  Unknown.push_back({.Code = code, .Message = Errors.size()});
  Error(
      line, column,
      "character " + CharacterName(codes) +
          (ShownWidth(codes) == Shown::Unknown ? " is not one a terminal shows"
                                               : " has no code page 437 form"));
  return '?';
}

namespace {

// What a printer, or a terminal without UTF-8, shows for a glyph: the
// typographic stand-in or the plain letter where there is one, else the
// code page letter its first character is made of, else "?".
std::string StandInOf(const std::u32string& codes) {
  uint8_t own = 0;
  if (codes.size() == 1 && UnicodeToCp437(codes[0], &own) && own != 0) {
    return std::string(1, static_cast<char>(own));
  }
  Replacement standIn;
  if (codes.size() == 1 && FindStandIn(codes[0], &standIn) &&
      !standIn.Text.empty() && standIn.Text.size() <= MaxStandIn) {
    return std::string(standIn.Text);
  }
  if (codes.size() == 1) {
    std::string base = BaseLetterOf(codes[0]);
    if (base.empty()) {
      base = AsciiSpellingOf(codes[0], MaxStandIn);
    }
    if (!base.empty()) {
      return base;
    }
  }
  uint8_t byte = 0;
  if (codes.size() > 1 && UnicodeToCp437(codes[0], &byte) && byte >= 0x20 &&
      byte != 0x7F) {
    return std::string(1, static_cast<char>(byte));
  }
  return "?";
}

}  // namespace

std::string ParseReport::SourceUtf8(const SourceText& text, std::size_t from,
                                    std::size_t to) const {
  std::u32string codes;
  for (std::size_t i = from; i < std::min(to, text.size()); ++i) {
    if (IsClusterCode(text[i].Code)) {
      codes += Clusters.CodesOf(text[i].Code);
    } else {
      codes += text[i].Code;
    }
  }
  return Utf8Of(codes);
}

void ParseReport::AppendCell(char32_t code, int line, int column, Piece piece,
                             std::vector<Piece>* to) {
  uint8_t byte = 0;
  const bool single = !IsClusterCode(code);
  // A character the code page only draws alike (Greek beta as the sharp s)
  // keeps its own code point where a glyph can hold it.
  if (single && UnicodeToCp437(code, &byte) &&
      (!GlyphsAllowed || Cp437ToUnicode(byte) == code)) {
    CodePageLetters = CodePageLetters || (code >= 0x80 && IsFragmentCode(byte));
    piece.Byte = byte;
    to->push_back(piece);
    return;
  }
  const std::u32string codes =
      single ? std::u32string(1, code) : Clusters.CodesOf(code);
  const Shown width = ShownWidth(codes);
  if (!GlyphsAllowed || width == Shown::Unknown) {
    piece.Byte = ToCp437(code, line, column);
    to->push_back(piece);
    return;
  }
  auto [at, added] = GlyphNumbers.try_emplace(codes, 0);
  if (added) {
    if (Glyphs.size() >= MaxGlyphs) {
      GlyphNumbers.erase(at);
      if (!TooManyGlyphs) {
        TooManyGlyphs = true;
        Error(line, column,
              "character " + CharacterName(codes) + " is one more than the " +
                  Grouped(MaxGlyphs) +
                  " different characters beyond code page 437 a book holds");
      }
      piece.Byte = '?';
      to->push_back(piece);
      return;
    }
    Glyphs.push_back(
        {.Text = Utf8Of(codes),
         .Folded = FoldedUtf8Of(codes),
         .StandIn = StandInOf(codes),
         .Width = static_cast<uint8_t>(width == Shown::Wide ? 2 : 1)});
    at->second = static_cast<uint16_t>(Glyphs.size());
  }
  const BookGlyph& glyph = Glyphs[at->second - 1];
  piece.Byte = static_cast<uint8_t>(glyph.StandIn[0]);
  piece.Glyph = at->second;
  to->push_back(piece);
  if (glyph.Width == 2) {
    piece.Byte = ' ';
    piece.Glyph = static_cast<uint16_t>(at->second | SecondHalfOfGlyph);
    to->push_back(piece);
  }
}

void ParseReport::ForgetLastGlyph() {
  if (Glyphs.empty()) {
    return;
  }
  const std::size_t last = Glyphs.size();
  std::erase_if(GlyphNumbers,
                [last](const auto& entry) { return entry.second == last; });
  Glyphs.pop_back();
}

void ParseReport::PutStandIns(SourceText* text, int line) {
  // A line of ASCII alone, the usual one, has nothing to replace and keeps
  // its memory for the next.
  if (std::all_of(text->begin(), text->end(),
                  [](const SourceChar& c) { return c.Code < 0x80; })) {
    return;
  }
  uint8_t byte = 0;
  SourceText out;
  for (const SourceChar& c : *text) {
    Replacement standIn;
    if (UnicodeToCp437(c.Code, &byte) || !FindStandIn(c.Code, &standIn) ||
        (GlyphsAllowed && !standIn.Text.empty() &&
         ShownWidth(std::u32string(1, c.Code)) != Shown::Unknown)) {
      out.push_back(c);
      continue;
    }
    for (const char t : standIn.Text) {
      out.push_back({.Code = static_cast<unsigned char>(t),
                     .Column = c.Column,
                     .StandIn = true});
    }
    auto seen = std::find_if(Replaced.begin(), Replaced.end(),
                             [&](const Tally& t) { return t.Code == c.Code; });
    if (seen != Replaced.end()) {
      ++seen->Count;
    } else {
      Replaced.push_back({.Code = c.Code, .Line = line, .Column = c.Column});
    }
  }
  *text = std::move(out);
}

// The messages of the whole run: the errors, each a line, and the summary
// of the replacements.
std::string ParseReport::Finish(std::vector<std::string>* warnings,
                                std::vector<std::string>* replacements) {
  for (std::string& w : Warnings) {
    warnings->push_back(std::move(w));
  }
  Warnings.clear();
  for (const Tally& t : Unknown) {
    Replacement standIn;
    const bool hasStandIn = FindStandIn(t.Code, &standIn);
    std::string more;
    if (t.Count > 1) {
      more = Grouped(t.Count) + " times";
    }
    if (hasStandIn) {
      more += (more.empty() ? "" : "; ") +
              std::string("without --strict it becomes ") +
              Quoted(standIn.Text);
    }
    if (!more.empty() && t.Message < Errors.size()) {
      Errors[t.Message] += " (" + more + ")";
    }
  }
  for (const Tally& t : Replaced) {
    Replacement standIn;
    FindStandIn(t.Code, &standIn);
    replacements->push_back(
        Where(t.Line, t.Column) + CodePointName(t.Code) + " " + standIn.Name +
        (standIn.Text.empty()
             ? std::string(" removed")
             : std::string(" replaced by ") + Quoted(standIn.Text)) +
        " (" + Grouped(t.Count) + (t.Count == 1 ? " time)" : " times)"));
  }
  std::string all;
  for (const std::string& e : Errors) {
    all += (all.empty() ? "" : "\n") + e;
  }
  if (StoppedEarly) {
    all += "\n" + FileName + ": stopped after " + Grouped(MaxReportedErrors) +
           " errors";
  }
  return all;
}

}  // namespace quire
