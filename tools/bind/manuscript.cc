/*
 * Turns the bytes of a manuscript into settings, sections, text lines and picture lines, with the
 * warnings and replacements met on the way. Parser::Parse decodes one line at a time and hands it,
 * by its first characters, to the handler for its kind. Text becomes Pieces, which remember what
 * was markup and what was escaped, and these are wrapped, checked and stored. Settings come first,
 * because the page-break marker and the wrap width shape the text after them. Errors are gathered
 * while the parse goes on, and Finish joins them at the end.
 */
#include "tools/bind/manuscript.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tools/bind/ansi_art.h"

namespace quire {
namespace {

// The index is the colour's four-bit value. ParseColour looks names up here and ColourName prints
// from here, so the order is fixed. The names are in lower case with single blanks because they
// are compared with Normalised text.
constexpr const char* ColourNames[16] = {
    "black",     "blue",          "green",       "cyan",
    "red",       "magenta",       "brown",       "grey",
    "dark grey", "light blue",    "light green", "light cyan",
    "light red", "light magenta", "yellow",      "white"};

struct SourceChar {
  char32_t Code = 0;
  int Column = 0;
  bool StandIn = false;  // Put in for a typographic character: never markup.
};
using SourceText = std::vector<SourceChar>;

std::string Num(std::size_t value) {
  return std::to_string(value);
}

// The four ranges are the printable ASCII characters other than letters, digits and the blank.
// ReadEscape relies on "x" being outside them, so that \x is left for its hexadecimal form.
bool IsAsciiPunct(char32_t code) {
  return (code >= 33 && code <= 47) || (code >= 58 && code <= 64) ||
         (code >= 91 && code <= 96) || (code >= 123 && code <= 126);
}

// The -1 is for anything that is not a digit; callers test for it before they calculate with the
// result.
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
    // After a bad byte the rest is skipped byte by byte. The line-feed test above still runs, so
    // the skipping ends with this line and the next call starts on the next one.
    if (bad != 0) {
      ++*p;
      continue;
    }
    if (!utf8) {
      code = byte < 0x80 ? byte : Cp437ToUnicode(byte);
      ++*p;
    } else if (!DecodeUtf8(bytes, p, &code)) {
      // DecodeUtf8 leaves *p alone when it fails, so the byte has to be stepped over here or the
      // loop would never advance. The column is one more than the characters read so far.
      bad = static_cast<int>(line->size()) + 1;
      ++*p;
      continue;
    }
    line->push_back({code, static_cast<int>(line->size()) + 1});
  }
  // Only a carriage return at the very end is taken off, also on a last line without a line feed;
  // one elsewhere stays in the line as a character.
  if (!line->empty() && line->back().Code == '\r') {
    line->pop_back();
  }
  return bad;
}

// A typographic character and what it becomes: an obvious ASCII form that
// every reader recognises, or nothing for the invisible ones.
struct StandIn {
  char32_t Code;
  const char* Text;
  const char* Name;
};
// Each Text has to be ASCII, since PutStandIns makes one character of each of its bytes: an em
// dash becomes two characters, an ellipsis three, and an empty Text removes the character.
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

// Text is a view into the constant tables above, so it stays valid however long a Replacement is
// kept.
struct Replacement {
  std::string_view Text = {};
  std::string Name = {};
};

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
    // The difference is the index into the letters: U+0100 lies 64 places after U+00C0, which is
    // the first letter of the second row, "A". The lower bound must be tested first, because the
    // subtraction is unsigned and would wrap round.
    if (code >= first && code - first < letters.size() &&
        letters[code - first] != '-') {
      std::string glyph;
      // These letters have no name in a table, so the character itself, in quotes, serves as its
      // name in messages.
      AppendUtf8(code, glyph);
      *out = {letters.substr(code - first, 1), "\"" + glyph + "\""};
      return true;
    }
  }
  return false;
}

constexpr uint8_t StyleOnCodes[3] = {BoldOn, ItalicOn, UnderlineOn};
constexpr uint8_t StyleOffCodes[3] = {BoldOff, ItalicOff, UnderlineOff};
constexpr const char* StyleNames[3] = {"bold", "italic", "underline"};
constexpr char StyleMarkers[3] = {'*', '/', '_'};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = LowerCased(c);
  }
  return out;
}

// Blanks collapsed to one and trimmed at both ends, for names and colours.
std::string Normalised(std::string_view text) {
  std::string out;
  // A blank is written only after some other character, which drops leading blanks and joins runs,
  // so one at most is left to remove at the end. "  Yellow   ON blue " becomes "yellow on blue".
  for (char c : Lower(text)) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') {
        out += ' ';
      }
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// Each character beyond ASCII becomes one '?', so positions are kept, and a name that holds one
// matches no setting, directive or colour.
std::string AsciiOf(const SourceText& text, std::size_t from = 0,
                    std::size_t to = std::string::npos) {
  std::string out;
  to = std::min(to, text.size());
  for (std::size_t i = from; i < to; ++i) {
    out += text[i].Code < 0x80 ? static_cast<char>(text[i].Code) : '?';
  }
  return out;
}

bool StartsWith(const SourceText& text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i].Code != static_cast<unsigned char>(prefix[i])) {
      return false;
    }
  }
  return true;
}

// One unit of a parsed line: a character or a style code.
struct Piece {
  // An escaped character can have the same value as a style code, and only Style tells the two
  // apart. Tests on Byte therefore have to look at Style as well.
  uint8_t Byte = 0;
  bool Style = false;    // Byte is a style code.
  bool Escaped = false;  // Written with a backslash: never markup.
  bool Tag = false;      // Part of a program tag.
  int Column = 0;
};
using Pieces = std::vector<Piece>;

// Holds the state of a single run: Parse reads to the end and Finish builds the result. It keeps a
// reference to the source and pointers to the caller's objects, so these must outlive it. Handlers
// return false once an error is recorded, but Parse reads on regardless; success is decided at the
// end by whether there are messages.
class Parser {
 public:
  Parser(const ManuscriptSource& source, Manuscript* out, std::string* error)
      : Source(source), Out(out), Error(error) {}

  bool Parse(std::string_view bytes);

 private:
  std::string Where(int column) const {
    return Source.FileName + ":" + Num(LineNumber) + ":" + Num(column) + ": ";
  }

  // Records an error; the parse goes on to find the others, up to a limit.
  void Report(std::string message) {
    // The first error past the limit is not kept. It sets Stopped, which makes Parse end with the
    // current line and Finish add a closing message.
    if (Errors.size() < MaxReportedErrors) {
      Errors.push_back(std::move(message));
    } else {
      Stopped = true;
    }
  }

  // The result is false so that a handler can report an error and leave in one statement.
  bool Fail(int column, const std::string& message) {
    Report(Where(column) + message);
    return false;
  }

  void Warn(int column, const std::string& message) {
    Out->Warnings.push_back(Where(column) + "warning: " + message);
  }

  // A character without a code page 437 form is reported once, at its first
  // place, with a count; a '?' stands in so that the rest is still read.
  uint8_t ToCp437(const SourceChar& c) {
    uint8_t byte = 0;
    if (UnicodeToCp437(c.Code, &byte)) {
      return byte;
    }
    for (Tally& t : Unknown) {
      if (t.Code == c.Code) {
        ++t.Count;
        return '?';
      }
    }
    // Errors.size() is the index that the Fail below will give this message, and Finish uses it to
    // add the count. If the list is already full, the index lies past its end and Finish passes
    // over it.
    Unknown.push_back({.Code = c.Code, .Message = Errors.size()});
    Fail(c.Column,
         "character " + CodePointName(c.Code) + " has no code page 437 form");
    return '?';
  }

  void PutStandIns(SourceText* text);
  void CheckStyles(const Pieces& pieces);
  std::string Finish();

  // A backslash escape at `i`: fills `byte` and the characters it takes.
  // False when the backslash is just a backslash.
  static bool ReadEscape(const SourceText& text, std::size_t i, uint8_t* byte,
                         std::size_t* length) {
    if (i + 1 < text.size() && IsAsciiPunct(text[i + 1].Code)) {
      *byte = static_cast<uint8_t>(text[i + 1].Code);
      *length = 2;
      return true;
    }
    // The byte is a code page 437 value and does not go through ToCp437: \x41 gives 4 * 16 + 1 =
    // 65. Any value up to 255 can be written, style codes and TAB included, which is why AddPieces
    // has to look for collisions.
    if (i + 3 < text.size() && text[i + 1].Code == 'x' &&
        HexValue(text[i + 2].Code) >= 0 && HexValue(text[i + 3].Code) >= 0) {
      *byte = static_cast<uint8_t>(HexValue(text[i + 2].Code) * 16 +
                                   HexValue(text[i + 3].Code));
      *length = 4;
      return true;
    }
    return false;
  }

  bool ParseValue(const SourceText& text, std::size_t from, std::string* value);
  bool ParseSetting(const SourceText& text);
  bool ParseTextPieces(const SourceText& text, Pieces* pieces);
  bool AddTextLine(const SourceText& text);
  bool AddPieces(const Pieces& pieces);
  bool AddColourLine(const SourceText& text);
  bool AddDirective(const SourceText& text);
  bool AddSection(const SourceText& text);
  bool AddLine(BookLine line, int column);
  void Store(BookLine line);
  std::vector<Pieces> Wrap(const Pieces& pieces) const;

  // How often a character was met, and where it was reported first.
  struct Tally {
    char32_t Code = 0;
    std::size_t Count = 1;
    std::size_t Message = 0;  // Unknown: the index of its error.
    int Line = 0;             // Replaced: its first place.
    int Column = 0;
  };

  const ManuscriptSource& Source;
  Manuscript* Out;
  std::string* Error;
  std::vector<std::string> Errors;
  bool Stopped = false;  // Too many errors to go on.
  std::vector<Tally> Unknown;
  std::vector<Tally> Replaced;
  std::size_t ExtraLines = 0;  // Lines past the last that fits.
  // The ending of AddLine's message for a line that is too long. AddTextLine sets it for the line
  // at hand, and it is cleared before each new line so that a colour line does not inherit it.
  std::string LongLineAdvice;
  int LineNumber = 0;
  // While this is true, Store sends lines to the picture instead of the text, and AddSection
  // refuses to start a section. PictureStart is the line to name if no @end follows.
  bool InPicture = false;
  int PictureStart = 0;
  // 0 means no wrapping. It starts from the settings once they are read, and @wrap changes it for
  // the lines that follow.
  std::size_t WrapWidth = 0;
};

// Used for settings, section titles and directive arguments. A character without a code page 437
// form is recorded by ToCp437 and a '?' takes its place, so the value is completed and the result
// is true even then.
bool Parser::ParseValue(const SourceText& text, std::size_t from,
                        std::string* value) {
  std::size_t end = text.size();
  while (from < end && (text[from].Code == ' ' || text[from].Code == '\t')) {
    ++from;
  }
  while (end > from &&
         (text[end - 1].Code == ' ' || text[end - 1].Code == '\t')) {
    --end;
  }
  // One pair of quotes is taken off, so that a value can keep blanks at its ends. The length test
  // leaves a lone quote in place, and quotes that stand in for curly ones belong to the value.
  if (end - from >= 2 && text[from].Code == '"' && text[end - 1].Code == '"' &&
      !text[from].StandIn && !text[end - 1].StandIn) {
    ++from;
    --end;
  }
  value->clear();
  for (std::size_t i = from; i < end;) {
    uint8_t byte = 0;
    std::size_t length = 1;
    if (text[i].Code == '\\' && ReadEscape(text, i, &byte, &length)) {
      *value += static_cast<char>(byte);
    } else if (text[i].Code == '\t') {
      value->append(TabWidth, ' ');
    } else {
      *value += static_cast<char>(ToCp437(text[i]));
    }
    i += length;
  }
  return true;
}

bool ParseNumber(std::string_view text, std::size_t low, std::size_t high,
                 std::size_t* number) {
  const std::string trimmed = Normalised(text);
  std::size_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  // The whole text must be the number: "12px" fails because ptr stops before the end, and a number
  // too large or with a minus sign fails through ec. On failure *number is left as it was.
  if (ec != std::errc() || ptr != end || trimmed.empty() || value < low ||
      value > high) {
    return false;
  }
  *number = value;
  return true;
}

bool Parser::ParseSetting(const SourceText& text) {
  std::size_t colon = 0;
  while (colon < text.size() && text[colon].Code != ':') {
    ++colon;
  }
  if (colon == text.size()) {
    return Fail(1,
                "expected a setting (Name: value), or a blank line to end the "
                "settings");
  }
  const std::string name = Normalised(AsciiOf(text, 0, colon));
  std::string value;
  if (!ParseValue(text, colon + 1, &value)) {
    return false;
  }
  BookSettings& s = Out->Settings;
  // Found only for the messages, so that their column points at the value and not at the blanks
  // after the colon.
  std::size_t valueStart = colon + 1;
  while (valueStart < text.size() && text[valueStart].Code == ' ') {
    ++valueStart;
  }
  const int valueColumn = static_cast<int>(valueStart) + 1;
  const std::string plain = Normalised(value);
  std::size_t number = 0;
  static const char* const CustomNames[5] = {"custom bar", "custom text",
                                             "custom bold", "custom italic",
                                             "custom underline"};
  // The order of CustomNames is the order of CustomScheme: "custom bar" fills entry 0 and "custom
  // underline" entry 4.
  for (int i = 0; i < 5; ++i) {
    if (name == CustomNames[i]) {
      if (!ParseColour(value, &s.CustomScheme[i])) {
        return Fail(valueColumn, "\"" + value +
                                     "\" is not a colour (write, say, "
                                     "\"yellow on blue\" or \"1E\")");
      }
      return true;
    }
  }
  // Lengths are measured after escapes are resolved, so \x0C counts as one character. Title and
  // info may be repeated, each adding a line up to its limit; for the other settings a later line
  // replaces an earlier one.
  if (name == "banner") {
    if (value.size() > BannerLength) {
      return Fail(valueColumn, "the banner is " + Num(value.size()) +
                                   " characters long; shorten it to " +
                                   Num(BannerLength));
    }
    s.Banner = value;
  } else if (name == "title") {
    if (s.TitleLines.size() == MaxTitleLines) {
      return Fail(
          1, "more than " + Num(MaxTitleLines) + " title lines; remove one");
    }
    if (value.size() > TitleLength) {
      return Fail(valueColumn, "the title line is " + Num(value.size()) +
                                   " characters long; shorten it to " +
                                   Num(TitleLength));
    }
    s.TitleLines.push_back(value);
  } else if (name == "info") {
    if (s.InfoLines.size() == MaxInfoLines) {
      return Fail(1, "more than " + Num(MaxInfoLines) +
                         " information lines; remove one");
    }
    if (value.size() > InfoLineLength) {
      return Fail(valueColumn, "the information line is " + Num(value.size()) +
                                   " characters long; shorten it to " +
                                   Num(InfoLineLength));
    }
    s.InfoLines.push_back(value);
  } else if (name == "scheme") {
    if (!ParseNumber(value, 0, 18, &number)) {
      return Fail(valueColumn,
                  "the colour scheme must be a number from 0 to 18");
    }
    s.StartScheme = static_cast<uint8_t>(number);
  } else if (name == "menu style") {
    if (!ParseNumber(value, 1, 50, &number)) {
      return Fail(valueColumn, "the menu style must be a number from 1 to 50");
    }
    s.MenuStyle = static_cast<uint8_t>(number);
  } else if (name == "menu colours" || name == "menu colors") {
    // The first comma parts the two colours: "white on blue, black on cyan" stores 0x1F for the
    // menu and 0x30 for the highlight. ParseColour trims the blank after the comma.
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos ||
        !ParseColour(std::string_view(value).substr(0, comma),
                     &s.MenuColours[0]) ||
        !ParseColour(std::string_view(value).substr(comma + 1),
                     &s.MenuColours[1])) {
      return Fail(valueColumn,
                  "the menu colours are two colours, the menu's and the "
                  "highlight's, such as \"white on blue, black on cyan\"");
    }
  } else if (name == "margin") {
    if (!ParseNumber(value, 0, MaxLeftMarginSetting, &number)) {
      return Fail(valueColumn, "the margin must be a number from 0 to " +
                                   Num(MaxLeftMarginSetting));
    }
    s.LeftMargin = static_cast<uint8_t>(number);
  } else if (name == "output") {
    if (plain == "none" || plain == "0") {
      s.OutputPermission = 0;
    } else if (plain == "print" || plain == "1") {
      s.OutputPermission = 1;
    } else if (plain == "print and file" || plain == "2") {
      s.OutputPermission = 2;
    } else {
      return Fail(valueColumn,
                  "the output is \"none\", \"print\" or \"print and file\"");
    }
  } else if (name == "page break") {
    if (plain == "none" || value.empty()) {
      s.PageBreakMarker = 0;
    } else if (value.size() != 1) {
      return Fail(valueColumn,
                  "the page break is one character (or \\xHH), or \"none\"");
    } else {
      const auto marker = static_cast<uint8_t>(value[0]);
      // These bytes already have a meaning in a line or, like the blank, fill ordinary text, so a
      // page break marked by one could not be told from them.
      if (marker == Tab || marker == CarriageReturn || marker == ' ' ||
          marker == EscByte || IsStyleCode(marker)) {
        return Fail(valueColumn,
                    "this character cannot mark page breaks; choose another "
                    "(a form feed, \\x0C, is usual)");
      }
      s.PageBreakMarker = marker;
    }
  } else if (name == "compression") {
    if (plain == "on" || plain == "yes") {
      s.Compressed = true;
    } else if (plain == "off" || plain == "no") {
      s.Compressed = false;
    } else {
      return Fail(valueColumn, "compression is \"on\" or \"off\"");
    }
  } else if (name == "wrap") {
    if (plain == "off" || plain == "0") {
      s.WrapWidth = 0;
    } else if (!ParseNumber(value, MinWrapWidth, MaxLineLength, &number)) {
      return Fail(valueColumn, "wrap is \"off\" or a width from " +
                                   Num(MinWrapWidth) + " to " +
                                   Num(MaxLineLength));
    } else {
      s.WrapWidth = number;
    }
  } else {
    return Fail(1, "unknown setting \"" + name +
                       "\" (a text that begins with such a line starts with "
                       "a backslash)");
  }
  return true;
}

// Reads from left to right and gives each character one piece, a TAB several and a doubled marker
// a single style code. The order of the tests matters: a run of three or more must be seen before
// a pair, or "***" would switch bold on and leave a star.
bool Parser::ParseTextPieces(const SourceText& text, Pieces* pieces) {
  std::size_t i = 0;
  if (StartsWith(text, ProgramTagPrefix)) {
    std::size_t close = 2;
    while (close < text.size() && text[close].Code != ']') {
      ++close;
    }
    if (close == text.size()) {
      return Fail(1,
                  "the program tag has no closing ] (write \\[X for a line "
                  "that shows [X)");
    }
    bool colon = false;
    for (std::size_t k = 2; k < close; ++k) {
      colon = colon || text[k].Code == ':';
    }
    if (!colon) {
      return Fail(1,
                  "the program tag needs a ':' before the program name, "
                  "as in [X:date]");
    }
    // The whole tag, brackets included, is stored with Tag set, so nothing in it is read as a
    // style or counted by Wrap. Afterwards i stands past the ], which also keeps the backslash
    // rule below to lines without a tag.
    for (; i <= close; ++i) {
      pieces->push_back(
          {.Byte = ToCp437(text[i]), .Tag = true, .Column = text[i].Column});
    }
  }
  // A backslash that begins a line takes any character as itself, so that
  // a line can begin with what would otherwise make it something else.
  if (i == 0 && text.size() >= 2 && text[0].Code == '\\' &&
      !IsAsciiPunct(text[1].Code) && text[1].Code != 'x') {
    // Punctuation and "x" are left to ReadEscape further down. Escaped is set so that later steps
    // take the character as plain text, and column 1 is that of the backslash.
    pieces->push_back({.Byte = ToCp437(text[1]), .Escaped = true, .Column = 1});
    i = 2;
  }
  bool on[3] = {false, false, false};  // Bold, italic, underline.
  while (i < text.size()) {
    const SourceChar& c = text[i];
    // Three or more marker characters in a row are a rule or a blank to
    // fill in ("*****", "______"), never markup.
    if (c.Code == '*' || c.Code == '/' || c.Code == '_') {
      std::size_t run = 1;
      while (i + run < text.size() && text[i + run].Code == c.Code) {
        ++run;
      }
      if (run >= 3) {
        for (std::size_t k = 0; k < run; ++k) {
          pieces->push_back({.Byte = static_cast<uint8_t>(c.Code),
                             .Column = text[i + k].Column});
        }
        i += run;
        continue;
      }
    }
    // The slashes are text right after a plain colon, so that a web address keeps them. The first
    // one is then stored alone, and the second has no partner left. An escaped colon does not
    // protect them.
    const bool doubled = i + 1 < text.size() && text[i + 1].Code == c.Code;
    int style = -1;
    if (doubled && c.Code == '*') {
      style = 0;
    } else if (doubled && c.Code == '/' &&
               (pieces->empty() || pieces->back().Byte != ':' ||
                pieces->back().Escaped || pieces->back().Style)) {
      style = 1;
    } else if (doubled && c.Code == '_') {
      style = 2;
    }
    if (style >= 0) {
      // Switched before it is used, so the first pair of a kind gives the on code, the second the
      // off code, and so on along the line.
      on[style] = !on[style];
      pieces->push_back(
          {.Byte = on[style] ? StyleOnCodes[style] : StyleOffCodes[style],
           .Style = true,
           .Column = c.Column});
      i += 2;
      continue;
    }
    uint8_t byte = 0;
    std::size_t length = 1;
    if (c.Code == '\\' && ReadEscape(text, i, &byte, &length)) {
      // \xHH may write the page-break marker, which then keeps its meaning.
      const uint8_t marker = Out->Settings.PageBreakMarker;
      // A length of 4 means the \xHH form. A backslash before the marker character itself, such as
      // \| when the marker is |, has length 2 and stays an ordinary character.
      const bool isMarker = length == 4 && marker != 0 && byte == marker;
      pieces->push_back(
          {.Byte = byte, .Escaped = !isMarker, .Column = c.Column});
    } else if (c.Code == '\t') {
      for (std::size_t k = 0; k < TabWidth; ++k) {
        pieces->push_back({.Byte = ' ', .Column = c.Column});
      }
    } else {
      pieces->push_back(
          {.Byte = ToCp437(c), .Escaped = c.StandIn, .Column = c.Column});
    }
    i += length;
  }
  return true;
}

// Escaped is not looked at, so a blank written as \x20 is a place to wrap like a typed one.
bool IsBlank(const Piece& p) {
  return !p.Style && !p.Tag && p.Byte == ' ';
}

// A style code among the first characters prevents a match. Escaped is not looked at, so callers
// that want only unescaped marks must test it themselves, as Wrap and AddPieces do.
bool BeginsWith(const Pieces& pieces, std::size_t from, std::string_view text) {
  if (from > pieces.size() || pieces.size() - from < text.size()) {
    return false;
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    const Piece& p = pieces[from + k];
    if (p.Style || p.Byte != static_cast<uint8_t>(text[k])) {
      return false;
    }
  }
  return true;
}

// Cuts a paragraph into lines of at most WrapWidth visible characters, as far as its words allow.
// It sets the prefix aside, finds the words, fills lines as ranges of words, repairs ranges that
// would begin with a mark, and then copies the pieces. Style codes, the prefix and page-break
// markers take no width. A word wider than WrapWidth is kept whole.
std::vector<Pieces> Parser::Wrap(const Pieces& pieces) const {
  const uint8_t marker = Out->Settings.PageBreakMarker;
  auto visible = [marker](const Piece& p) {
    return !p.Style && !p.Tag &&
           !(p.Byte == marker && marker != 0 && !p.Escaped);
  };
  Pieces prefix;
  std::size_t start = 0;
  while (start < pieces.size() && pieces[start].Tag) {
    prefix.push_back(pieces[start++]);
  }
  const bool screenOnly = prefix.empty() && BeginsWith(pieces, 0, "-C-") &&
                          !pieces[0].Escaped && !pieces[1].Escaped &&
                          !pieces[2].Escaped;
  if (screenOnly) {
    prefix.assign(pieces.begin(), pieces.begin() + 3);
    start = 3;
  }
  std::size_t width = 0;
  for (std::size_t i = start; i < pieces.size(); ++i) {
    width += visible(pieces[i]) ? 1 : 0;
  }
  if (width <= WrapWidth) {
    return {pieces};
  }
  // Words with the blanks before them; blanks at a break are dropped.
  struct Word {
    std::size_t BlanksFrom, From, To, BlankWidth, Width;
  };
  std::vector<Word> words;
  for (std::size_t i = start; i < pieces.size();) {
    // Style codes are not blanks, so they stay attached to a word without adding to its width. At
    // least one piece is taken in each round, so i moves on.
    Word w{i, i, i, 0, 0};
    while (i < pieces.size() && IsBlank(pieces[i])) {
      ++i, ++w.BlankWidth;
    }
    w.From = i;
    while (i < pieces.size() && !IsBlank(pieces[i])) {
      w.Width += visible(pieces[i]) ? 1 : 0;
      ++i;
    }
    w.To = i;
    words.push_back(w);
  }
  // Lines as ranges of words, filled greedily.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t first = 0;
  std::size_t used = words[0].BlankWidth + words[0].Width;
  for (std::size_t k = 1; k < words.size(); ++k) {
    // The blanks before a word count only if it stays on the line. With a width of 76 and 70 used,
    // one blank and a word of 5 make 76 and fit; a word of 6 would make 77, so it starts a new
    // line with 6 used.
    if (used + words[k].BlankWidth + words[k].Width > WrapWidth) {
      ranges.push_back({first, k});
      first = k;
      used = words[k].Width;
    } else {
      used += words[k].BlankWidth + words[k].Width;
    }
  }
  ranges.push_back({first, words.size()});
  // A continuation that began with "-C-" or "[X" would change what the
  // line is: the last word of the line before moves down in front of it,
  // or, when that cannot help, the word joins the line before, overlong.
  const auto marked = [&](std::size_t k) {
    return BeginsWith(pieces, words[k].From, ScreenOnlyPrefix) ||
           BeginsWith(pieces, words[k].From, ProgramTagPrefix);
  };
  // Starts at the second range, because a mark at the head of the first is what the author wrote.
  // The line before must keep at least one word, and the word moved down must not be a mark
  // itself.
  for (std::size_t r = 1; r < ranges.size();) {
    auto& before = ranges[r - 1];
    if (!marked(ranges[r].first)) {
      ++r;
    } else if (before.second - before.first > 1 && !marked(before.second - 1)) {
      --before.second;
      --ranges[r].first;
      ++r;
    } else {
      // Here r stays where it is: the range has a new first word, or was emptied and erased so
      // that the next one took its place, and that must be tested too.
      ++before.second;
      if (++ranges[r].first == ranges[r].second) {
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(r));
      }
    }
  }
  std::vector<Pieces> lines;
  bool on[3] = {false, false, false};
  int onColumn[3] = {0, 0, 0};  // Where the author switched it on.
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    // A program tag goes on the first line only, while a screen-only mark is repeated on each line
    // so that none of them loses it.
    Pieces line = r == 0 || screenOnly ? prefix : Pieces{};
    const Word& head = words[ranges[r].first];
    const std::size_t from = r == 0 ? head.BlanksFrom : head.From;
    // Styles still open at the end of one line are switched on again at the start of the next. The
    // code gets the column where the author wrote the marker, so that a message from AddPieces can
    // point there.
    if (r > 0) {
      for (int s = 0; s < 3; ++s) {
        // A style the line switches off at once is not carried into it:
        // the pair would unbind as four markers, which are text.
        const bool endsAtOnce = from < pieces.size() && pieces[from].Style &&
                                pieces[from].Byte == StyleOffCodes[s];
        if (on[s] && !endsAtOnce) {
          line.push_back(
              {.Byte = StyleOnCodes[s], .Style = true, .Column = onColumn[s]});
        }
      }
    }
    const std::size_t to = words[ranges[r].second - 1].To;
    for (std::size_t i = from; i < to; ++i) {
      line.push_back(pieces[i]);
    }
    // Brings on[] up to date with the codes in this line, so that the next one starts with the
    // styles then in force.
    for (std::size_t i = from; i < words[ranges[r].second - 1].To; ++i) {
      const Piece& p = pieces[i];
      if (!p.Style) {
        continue;
      }
      for (int s = 0; s < 3; ++s) {
        if (p.Byte == StyleOnCodes[s] || p.Byte == StyleOffCodes[s]) {
          on[s] = p.Byte == StyleOnCodes[s];
          onColumn[s] = p.Column;
        }
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Characters that an ordinary line would read as something else.
bool NeedsRuns(uint8_t byte) {
  return byte == NulByte || byte == Tab || byte == CarriageReturn ||
         IsStyleCode(byte);
}

// Decides how a line is stored. It keeps the usual form unless some character would be read there
// as something else; then it becomes Runs, which cannot hold markup. A TAB written as \x09 is
// therefore stored as Runs, but the same character in a line with bold is an error. Typed TABs are
// blanks by now and do not collide.
bool Parser::AddPieces(const Pieces& pieces) {
  const uint8_t marker = Out->Settings.PageBreakMarker;
  BookLine line;
  line.SourceLine = LineNumber;
  bool runs = false;
  int runsColumn = 1;
  const Piece* markup = nullptr;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    line.Chars += static_cast<char>(p.Byte);
    if (p.Style || (p.Byte == marker && marker != 0 && !p.Escaped)) {
      markup = markup ? markup : &p;
      continue;
    }
    // An ESC collides only as the first character; the others collide wherever they stand.
    const bool collides = NeedsRuns(p.Byte) ||
                          (p.Byte == marker && p.Escaped) ||
                          (i == 0 && p.Byte == EscByte);
    if (collides && !runs) {
      runs = true;
      runsColumn = p.Column;
    }
  }
  // An escaped "-C-" or "[X" is shown, not obeyed: only runs can show it.
  for (const char* prefix : {ScreenOnlyPrefix, ProgramTagPrefix}) {
    const std::size_t n = std::string_view(prefix).size();
    if (BeginsWith(pieces, 0, prefix)) {
      for (std::size_t k = 0; k < n; ++k) {
        if (pieces[k].Escaped && !runs) {
          runs = true;
          runsColumn = pieces[k].Column;
        }
      }
    }
  }
  // The NUL form has no screen-only mark or program tag: the reader would
  // show them as text.
  const bool obeyedPrefix =
      (!pieces.empty() && pieces[0].Tag) ||
      (BeginsWith(pieces, 0, ScreenOnlyPrefix) && !pieces[0].Escaped &&
       !pieces[1].Escaped && !pieces[2].Escaped);
  if (obeyedPrefix) {
    markup = &pieces[0];
  }
  if (runs) {
    if (markup != nullptr) {
      return Fail(runsColumn,
                  "this character can only be stored in a line without "
                  "bold, italic, underline, page breaks, a screen-only mark "
                  "or a program tag (the markup at column " +
                      Num(markup->Column) + ")");
    }
    line.Kind = LineKind::Runs;
  }
  return AddLine(std::move(line), pieces.empty() ? 1 : pieces.back().Column);
}

// The length is that of Chars, in which style codes and a program tag count too. A line that fits
// the wrap width can therefore still be too long.
bool Parser::AddLine(BookLine line, int column) {
  if (line.Chars.size() > MaxLineLength) {
    return Fail(column,
                "the line is " + Num(line.Chars.size()) +
                    " characters long, more than " + Num(MaxLineLength) +
                    (LongLineAdvice.empty() ? "; split it" : LongLineAdvice));
  }
  Store(std::move(line));
  return true;
}

// Past the last line that fits, lines are only counted, so that the memory
// stays that of a full book and the message can say how much to cut.
void Parser::Store(BookLine line) {
  // Text and picture share the one limit, so the two sizes are added whichever list the line is
  // for.
  if (Out->Lines.size() + Out->PictureLines.size() >= MaxLines) {
    ++ExtraLines;
    return;
  }
  (InPicture ? Out->PictureLines : Out->Lines).push_back(std::move(line));
}

// Only warns, and changes nothing. It sees the paragraph before Wrap, so the codes that Wrap
// repeats on later lines do not cause warnings. A style counts as filled once a character other
// than a blank follows its on code.
void Parser::CheckStyles(const Pieces& pieces) {
  bool on[3] = {false, false, false};
  bool filled[3] = {false, false, false};
  int onColumn[3] = {0, 0, 0};
  for (const Piece& p : pieces) {
    for (int s = 0; s < 3; ++s) {
      if (!p.Style) {
        filled[s] = filled[s] || (on[s] && p.Byte != ' ');
      } else if (p.Byte == StyleOnCodes[s]) {
        on[s] = true;
        filled[s] = false;
        onColumn[s] = p.Column;
      } else if (p.Byte == StyleOffCodes[s]) {
        on[s] = false;
        if (!filled[s]) {
          Warn(onColumn[s], std::string("the ") + StyleNames[s] +
                                " that starts here has nothing in it");
        }
      }
    }
  }
  // What is still on at the end was never closed. The message offers both remedies: the closing
  // marker, and the escaped form for an author who wanted the characters.
  for (int s = 0; s < 3; ++s) {
    if (on[s]) {
      const std::string marker(2, StyleMarkers[s]);
      const std::string escaped =
          std::string("\\") + StyleMarkers[s] + "\\" + StyleMarkers[s];
      Warn(onColumn[s], std::string(StyleNames[s]) +
                            " is switched on here and not off again: the "
                            "rest of the paragraph is " +
                            StyleNames[s] + " (close it with " + marker +
                            ", or write " + escaped + " for the characters)");
    }
  }
}

// The widest run of characters without a blank, where no wrapping can break.
std::size_t LongestWord(const Pieces& pieces) {
  std::size_t longest = 0;
  std::size_t word = 0;
  for (const Piece& p : pieces) {
    // Style codes and tags add nothing but do not end the word either: "ab", a bold marker and
    // "cd" count as one word of 4.
    word = IsBlank(p) ? 0 : word + (p.Style || p.Tag ? 0 : 1);
    longest = std::max(longest, word);
  }
  return longest;
}

bool Parser::AddTextLine(const SourceText& text) {
  Pieces pieces;
  if (!ParseTextPieces(text, &pieces)) {
    return false;
  }
  CheckStyles(pieces);
  // The source is tested here, not the pieces: a line that begins with a backslash and a blank
  // shows the blank and is still wrapped.
  const bool preformatted =
      text.empty() || text[0].Code == ' ' || text[0].Code == '\t';
  // Wrapping is suggested only where it would bring the line within bounds.
  constexpr std::size_t SuggestedWrap = 76;
  // The advice has to be ready before any piece is added, because AddLine puts it into its message
  // when a line is too long.
  const std::size_t word = LongestWord(pieces);
  if (preformatted) {
    LongLineAdvice =
        "; split it (a line that begins with a blank or a TAB is never "
        "wrapped)";
  } else if (word > MaxLineLength) {
    LongLineAdvice = "; it holds " + Num(word) +
                     " characters without a blank, which no wrapping can "
                     "break: split it";
  } else if (WrapWidth == 0 && word <= SuggestedWrap) {
    LongLineAdvice = "; split it, or wrap it with \"Wrap: 76\"";
  } else {
    LongLineAdvice = "; split it";
  }
  if (WrapWidth == 0 || preformatted) {
    return AddPieces(pieces);
  }
  for (const Pieces& part : Wrap(pieces)) {
    if (!AddPieces(part)) {
      return false;
    }
  }
  return true;
}

// Builds Chars and Attrs in step, one attribute for each character. A colour in braces stores
// nothing and only changes the attribute of what follows. With {normal} the line becomes Runs and
// the attributes are dropped. Doubled stars, slashes and underscores have no meaning here and stay
// characters.
bool Parser::AddColourLine(const SourceText& text) {
  BookLine line;
  line.SourceLine = LineNumber;
  line.Kind = LineKind::ColourRuns;
  uint8_t attr = ArtDefaultAttr;
  bool normal = false;
  bool coloured = false;
  for (std::size_t i = 0; i < text.size();) {
    const SourceChar& c = text[i];
    if (c.Code == '{') {
      std::size_t close = i + 1;
      while (close < text.size() && text[close].Code != '}') {
        ++close;
      }
      if (close == text.size()) {
        return Fail(c.Column,
                    "the colour has no closing } (write \\{ for a brace)");
      }
      const std::string colourName = Normalised(AsciiOf(text, i + 1, close));
      if (colourName == "normal") {
        normal = true;
      } else if (ParseColour(colourName, &attr)) {
        coloured = true;
      } else {
        return Fail(c.Column + 1, "\"" + colourName +
                                      "\" is not a colour (write, say, "
                                      "{yellow on blue} or {1E})");
      }
      // Both flags last for the whole line, so the conflict is found whichever of the two comes
      // first.
      if (normal && coloured) {
        return Fail(c.Column,
                    "a line in the text colour ({normal}) cannot use other "
                    "colours");
      }
      i = close + 1;
      continue;
    }
    uint8_t byte = 0;
    std::size_t length = 1;
    std::size_t count = 1;
    // Nothing is left to do in this branch, because ReadEscape has already filled byte and length
    // inside the condition.
    if (c.Code == '\\' && ReadEscape(text, i, &byte, &length)) {
    } else if (c.Code == '\t') {
      byte = ' ';
      count = TabWidth;
    } else {
      byte = ToCp437(c);
    }
    // A TAB adds several blanks at once, and the same count goes to both strings so that they stay
    // equally long.
    line.Chars.append(count, static_cast<char>(byte));
    line.Attrs.append(count, static_cast<char>(attr));
    i += length;
  }
  if (normal) {
    line.Kind = LineKind::Runs;
    line.Attrs.clear();
  }
  return AddLine(std::move(line), text.empty() ? 1 : text.back().Column);
}

bool Parser::AddSection(const SourceText& text) {
  if (InPicture) {
    return Fail(1, "a section cannot start inside the picture");
  }
  if (Out->Sections.size() == MaxSections) {
    return Fail(
        1, "more than " + Num(MaxSections) + " sections; join some of them");
  }
  BookSection section;
  if (!ParseValue(text, 1, &section.Title)) {
    return false;
  }
  if (section.Title.size() > TitleLength) {
    return Fail(3, "the section title is " + Num(section.Title.size()) +
                       " characters long; shorten it to " + Num(TitleLength));
  }
  // A section is only a starting index into the text lines and runs to the start of the next one.
  // That is why the picture, whose lines go to another list, cannot hold sections.
  section.FirstLine = Out->Lines.size();
  section.SourceLine = LineNumber;
  bool ok = true;
  // Two sections with the same first line mean that the earlier one is empty. The last section has
  // no successor to show this, so Parse checks it at the end.
  if (!Out->Sections.empty() &&
      Out->Sections.back().FirstLine == section.FirstLine) {
    const int here = LineNumber;
    // Where builds positions from LineNumber, so it is set for a moment to the line of the empty
    // section and then put back.
    LineNumber = Out->Sections.back().SourceLine;
    ok = Fail(1, "section \"" + Out->Sections.back().Title + "\" has no lines");
    LineNumber = here;
  }
  Out->Sections.push_back(std::move(section));
  return ok;
}

// The name runs from after the @ to the first blank or TAB and is compared in lower case; the rest
// of the line is the argument. A directive stores no line of its own: it changes the state for the
// lines that follow, or brings in the lines of an art file.
bool Parser::AddDirective(const SourceText& text) {
  std::size_t end = 1;
  while (end < text.size() && text[end].Code != ' ' && text[end].Code != '\t') {
    ++end;
  }
  const std::string name = Lower(AsciiOf(text, 1, end));
  std::string argument;
  if (!ParseValue(text, end, &argument)) {
    return false;
  }
  if (name == "picture") {
    if (InPicture) {
      return Fail(1, "the picture started at line " + Num(PictureStart) +
                         " has no @end yet");
    }
    InPicture = true;
    PictureStart = LineNumber;
    return true;
  }
  if (name == "end") {
    if (!InPicture) {
      return Fail(1, "@end without @picture");
    }
    InPicture = false;
    return true;
  }
  if (name == "wrap") {
    std::size_t width = 0;
    const std::string plain = Normalised(argument);
    // With "off" the number is not parsed and width keeps its 0, which is the value for no
    // wrapping. A bare @wrap is an error.
    if (plain != "off" &&
        !ParseNumber(plain, MinWrapWidth, MaxLineLength, &width)) {
      return Fail(static_cast<int>(end) + 2,
                  "@wrap takes \"off\" or a width from " + Num(MinWrapWidth) +
                      " to " + Num(MaxLineLength));
    }
    WrapWidth = width;
    return true;
  }
  if (name == "ansi") {
    std::string path = argument;
    int encoding = 0;  // 0: guess, 1: UTF-8, 2: code page 437.
    // The last word is an encoding only if it is one of the three names; otherwise it belongs to
    // the path. "my art.ans" is thus one file name, and "art.ans cp437" a name with an encoding.
    const std::size_t blank = path.find_last_of(' ');
    if (blank != std::string::npos) {
      const std::string last = Lower(path.substr(blank + 1));
      if (last == "utf8" || last == "utf-8" || last == "cp437") {
        encoding = last == "cp437" ? 2 : 1;
        path.erase(blank);
        while (!path.empty() && path.back() == ' ') {
          path.pop_back();
        }
      }
    }
    if (path.empty()) {
      return Fail(1, "@ansi needs the name of an art file");
    }
    if (path[0] != '/' && !Source.Directory.empty()) {
      path = Source.Directory + "/" + path;
    }
    std::string contents;
    std::string problem;
    // Noted before the file is read, so that the caller learns of each file the manuscript names
    // and can count it among the inputs.
    Out->Includes.push_back(path);
    if (!Source.ReadInclude || !Source.ReadInclude(path, &contents, &problem)) {
      return Fail(
          static_cast<int>(end) + 2,
          "cannot read " + path + (problem.empty() ? "" : ": " + problem));
    }
    const bool utf8 =
        encoding == 1 || (encoding == 0 && LooksLikeUtf8(contents));
    std::vector<BookLine> art;
    if (!ParseAnsiArt(contents, utf8, path, &art, &problem)) {
      Report(problem);
      return false;
    }
    // The lines get the number of the directive, so later messages point into the manuscript. They
    // pass through Store like the others and so go to the picture when one is open.
    for (BookLine& line : art) {
      line.SourceLine = LineNumber;
      Store(std::move(line));
    }
    return true;
  }
  return Fail(1, "unknown directive @" + name +
                     " (write \\@ for a line that begins with @)");
}

// Has to hold each name that ParseSetting accepts: if one were missing, a manuscript starting with
// it would be read as text. Only the first line is looked up here; an unknown name further down in
// the settings is an error.
constexpr const char* SettingNames[] = {
    "banner",      "title",         "info",
    "scheme",      "custom bar",    "custom text",
    "custom bold", "custom italic", "custom underline",
    "menu style",  "menu colours",  "menu colors",
    "margin",      "output",        "page break",
    "compression", "wrap"};

// Settings are there when the first line names one; any other first line
// is text, so that a book may begin with "Chapter one: ...".
bool LooksLikeSetting(const SourceText& text) {
  std::size_t colon = 0;
  while (colon < text.size() && text[colon].Code != ':') {
    ++colon;
  }
  if (colon == text.size()) {
    return false;
  }
  const std::string name = Normalised(AsciiOf(text, 0, colon));
  for (const char* known : SettingNames) {
    if (name == known) {
      return true;
    }
  }
  return false;
}

// Typographic characters become their stand-ins, each kind counted.
void Parser::PutStandIns(SourceText* text) {
  uint8_t byte = 0;
  SourceText out;
  for (const SourceChar& c : *text) {
    Replacement standIn;
    // A character that code page 437 has is kept, even if it is in the table. One with neither
    // form is kept as well, so that ToCp437 can report it.
    if (UnicodeToCp437(c.Code, &byte) || !FindStandIn(c.Code, &standIn)) {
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
      Replaced.push_back(
          {.Code = c.Code, .Line = LineNumber, .Column = c.Column});
    }
  }
  *text = std::move(out);
}

bool Parser::Parse(std::string_view bytes) {
  const bool utf8 = !Source.Cp437;
  std::size_t p = 0;
  // A byte order mark is skipped; otherwise it would be the first character of the first line and
  // hide a setting, section or directive there.
  if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    p = 3;
  }
  // One line at a time, so that only the book's own lines are kept.
  SourceText text;
  // Loads one line into text and counts it. The result is false at the end of the bytes, or once
  // there are more errors than are reported. LineNumber goes up first, because the messages below
  // use it.
  auto next = [&]() {
    if (p >= bytes.size()) {
      return false;
    }
    ++LineNumber;
    LongLineAdvice.clear();
    const int bad = NextLine(bytes, utf8, &p, &text);
    if (bad != 0) {
      Fail(bad,
           utf8 ? "the bytes are not UTF-8 (a code page 437 manuscript needs "
                  "--cp437)"
                : "the bytes cannot be read");
      text.clear();
      return !Stopped;
    }
    // One NUL is reported for a line. The break has to follow at once, since clearing text takes
    // away the character the loop stands on.
    for (const SourceChar& c : text) {
      if (c.Code == 0) {
        Fail(c.Column,
             "a NUL byte; write \\x00 where the book should hold character 0");
        text.clear();
        break;
      }
    }
    // Comment lines are left alone, so that they do not add to the counts of replaced characters.
    // With --strict the characters stay as they are and ToCp437 reports them as errors.
    if (utf8 && !Source.Strict && !StartsWith(text, "%%")) {
      PutStandIns(&text);
    }
    return !Stopped;
  };
  bool more = next();
  if (more && LooksLikeSetting(text)) {
    for (; more && !text.empty(); more = next()) {
      if (!StartsWith(text, "%%")) {
        ParseSetting(text);
      }
    }
    more = next();  // Past the blank line that ends the settings.
  }
  WrapWidth = Out->Settings.WrapWidth;
  // The first characters decide the handler, and text takes what is left. A backslash in front of
  // #, @, { or % is enough to make a line text, as it then starts with the backslash.
  for (; more; more = next()) {
    if (StartsWith(text, "%%")) {
      continue;
    } else if (StartsWith(text, "#")) {
      AddSection(text);
    } else if (StartsWith(text, "@")) {
      AddDirective(text);
    } else if (StartsWith(text, "{")) {
      AddColourLine(text);
    } else {
      AddTextLine(text);
    }
  }
  if (InPicture) {
    LineNumber = PictureStart;
    Fail(1, "the picture has no @end");
  }
  // The same test for the last section as AddSection makes for earlier ones. It is left out when
  // lines were dropped for lack of room, because the section may have had some of those.
  if (!Out->Sections.empty() &&
      Out->Sections.back().FirstLine == Out->Lines.size() && ExtraLines == 0) {
    LineNumber = Out->Sections.back().SourceLine;
    Fail(1, "section \"" + Out->Sections.back().Title + "\" has no lines");
  }
  // Said only when there is no other error, since refused lines may be the reason that none were
  // stored.
  if (Out->Lines.empty() && Errors.empty()) {
    Report(Source.FileName + ": the manuscript has no text lines");
  }
  if (ExtraLines > 0) {
    // Store has counted the lines it dropped, so the message can be exact: with room for 16,800
    // lines, a manuscript of 16,850 is told to cut 50.
    const std::size_t total =
        Out->Lines.size() + Out->PictureLines.size() + ExtraLines;
    Report(Source.FileName + ": the book has " + Grouped(total) +
           " lines (picture included); at most " + Grouped(MaxLines) +
           " fit: cut " + Grouped(total - MaxLines));
  }
  *Error = Finish();
  return Error->empty();
}

// The messages of the whole run: the errors, each a line, and the summary
// of the replacements.
std::string Parser::Finish() {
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
  // The result of FindStandIn needs no test here, because PutStandIns counts only characters for
  // which it succeeded.
  for (const Tally& t : Replaced) {
    Replacement standIn;
    FindStandIn(t.Code, &standIn);
    Out->Replacements.push_back(
        Source.FileName + ":" + Num(t.Line) + ":" + Num(t.Column) + ": " +
        CodePointName(t.Code) + " " + standIn.Name +
        (standIn.Text.empty()
             ? std::string(" removed")
             : std::string(" replaced by ") + Quoted(standIn.Text)) +
        " (" + Grouped(t.Count) + (t.Count == 1 ? " time)" : " times)"));
  }
  // The messages are joined by line breaks with none at the end, so an empty result means that
  // there was no error. Parse relies on that.
  std::string all;
  for (const std::string& e : Errors) {
    all += (all.empty() ? "" : "\n") + e;
  }
  if (Stopped) {
    all += "\n" + Source.FileName + ": stopped after " +
           Num(MaxReportedErrors) + " errors";
  }
  return all;
}

}  // namespace

// At least four digits are shown, as in U+00B4, and more when needed. The longest possible text,
// "U+" with eight digits and the closing NUL, takes 11 of the 16 bytes.
std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// Needs *p to be inside bytes. On success *p moves past the character; on failure *p and *code are
// left alone, so the caller decides how to go on. The bytes E2 80 94 start with 2, then give 2 *
// 64 + 0 = 128 and 128 * 64 + 20 = 8212, which is U+2014.
bool DecodeUtf8(std::string_view bytes, std::size_t* p, char32_t* code) {
  const auto b0 = static_cast<uint8_t>(bytes[*p]);
  int extra = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (b0 < 0x80) {
    *code = b0;
    ++*p;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, value = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, value = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, value = b0 & 0x07, least = 0x10000;
  } else {
    return false;
  }
  // All the following bytes must be there before the loop reads them; a character cut off by the
  // end of the bytes is refused.
  if (*p + extra >= bytes.size()) {
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(bytes[*p + i]);
    if ((b & 0xC0) != 0x80) {
      return false;
    }
    value = (value << 6) | (b & 0x3F);
  }
  // The value least refuses forms longer than needed, such as C0 80 for 0. Surrogates and values
  // above U+10FFFF are not characters in UTF-8 either.
  if (value < least || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *p += extra + 1;
  *code = value;
  return true;
}

// True needs at least one character beyond ASCII as well as valid UTF-8 throughout. Plain ASCII,
// and empty contents too, give false, which costs nothing because ASCII letters read the same
// either way.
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

// Accepts two hexadecimal digits, with or without 0x, or names with an optional " on " and a
// background, in any case and spacing. *attr is written only on success, so a caller's earlier
// colour survives a bad one.
bool ParseColour(std::string_view text, uint8_t* attr) {
  std::string colourName = Normalised(text);
  if (colourName.size() == 4 && colourName[0] == '0' && colourName[1] == 'x') {
    colourName.erase(0, 2);
  }
  // The first digit is the background and the second the text colour: "1E" gives 1 * 16 + 14 = 30.
  // "yellow on blue" ends at the same number, 14 with 1 moved up four bits.
  if (colourName.size() == 2 &&
      HexValue(static_cast<unsigned char>(colourName[0])) >= 0 &&
      HexValue(static_cast<unsigned char>(colourName[1])) >= 0) {
    *attr = static_cast<uint8_t>(
        HexValue(static_cast<unsigned char>(colourName[0])) * 16 +
        HexValue(static_cast<unsigned char>(colourName[1])));
    return true;
  }
  auto colour = [](std::string name, int* value) {
    // The American spelling is changed wherever it occurs, so "dark gray" is found under "dark
    // grey".
    for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
      if (name.compare(i, 4, "gray") == 0) {
        name.replace(i, 4, "grey");
      }
    }
    if (name == "light grey") {
      name = "grey";  // The grey of the scheme tables is the light one.
    }
    for (int i = 0; i < 16; ++i) {
      if (name == ColourNames[i]) {
        *value = i;
        return true;
      }
    }
    return false;
  };
  // A single name leaves the background at 0, which is black.
  int fore = 0;
  int back = 0;
  const std::size_t on = colourName.find(" on ");
  if (on == std::string::npos) {
    if (!colour(colourName, &fore)) {
      return false;
    }
  } else if (!colour(colourName.substr(0, on), &fore) ||
             !colour(colourName.substr(on + 4), &back)) {
    return false;
  }
  *attr = static_cast<uint8_t>(fore | (back << 4));
  return true;
}

// A comma goes before each digit that has a multiple of three digits from it to the end, but never
// before the first: in 16800 that is the 8, which gives "16,800".
std::string Grouped(std::size_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      out += ',';
    }
    out += digits[i];
  }
  return out;
}

// The reverse of ParseColour: the low four bits name the text colour and the high four the
// background, so 0x1E gives "yellow on blue".
std::string ColourName(uint8_t attr) {
  return std::string(ColourNames[attr & 15]) + " on " + ColourNames[attr >> 4];
}

// The result is cleared first, so nothing from an earlier parse remains. When parsing fails, *out
// still holds what was read, and its warnings and replacements can be shown.
bool ParseManuscript(std::string_view bytes, const ManuscriptSource& source,
                     Manuscript* out, std::string* error) {
  *out = Manuscript{};
  Parser parser(source, out, error);
  return parser.Parse(bytes);
}

}  // namespace quire
