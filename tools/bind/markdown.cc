#include "tools/bind/markdown.h"

#include <md4c.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tools/bind/wrapping.h"

namespace quire {
namespace {

// Code page 437's box drawing, for tables, rules and block quotes.
constexpr uint8_t BoxHorizontal = 0xC4;
constexpr uint8_t BoxVertical = 0xB3;
constexpr uint8_t BoxDownRight = 0xDA;
constexpr uint8_t BoxDownLeft = 0xBF;
constexpr uint8_t BoxUpRight = 0xC0;
constexpr uint8_t BoxUpLeft = 0xD9;
constexpr uint8_t BoxDownHorizontal = 0xC2;
constexpr uint8_t BoxUpHorizontal = 0xC1;
constexpr uint8_t BoxVerticalRight = 0xC3;
constexpr uint8_t BoxVerticalLeft = 0xB4;
constexpr uint8_t BoxCross = 0xC5;
constexpr uint8_t Bullet = 0x07;

// The named character references of HTML 4, the ones Markdown writers use;
// any other name stays as it is written.
struct Entity {
  const char* Name;
  char32_t Code;
};
constexpr Entity Entities[] = {
    {"quot", 34},      {"amp", 38},       {"apos", 39},    {"lt", 60},
    {"gt", 62},        {"OElig", 338},    {"oelig", 339},  {"Scaron", 352},
    {"scaron", 353},   {"Yuml", 376},     {"fnof", 402},   {"circ", 710},
    {"tilde", 732},    {"ensp", 8194},    {"emsp", 8195},  {"thinsp", 8201},
    {"zwnj", 8204},    {"zwj", 8205},     {"lrm", 8206},   {"rlm", 8207},
    {"ndash", 8211},   {"mdash", 8212},   {"lsquo", 8216}, {"rsquo", 8217},
    {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221}, {"bdquo", 8222},
    {"dagger", 8224},  {"Dagger", 8225},  {"bull", 8226},  {"hellip", 8230},
    {"permil", 8240},  {"prime", 8242},   {"Prime", 8243}, {"lsaquo", 8249},
    {"rsaquo", 8250},  {"oline", 8254},   {"frasl", 8260}, {"euro", 8364},
    {"image", 8465},   {"weierp", 8472},  {"real", 8476},  {"trade", 8482},
    {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},  {"rarr", 8594},
    {"darr", 8595},    {"harr", 8596},    {"crarr", 8629}, {"lArr", 8656},
    {"uArr", 8657},    {"rArr", 8658},    {"dArr", 8659},  {"hArr", 8660},
    {"forall", 8704},  {"part", 8706},    {"exist", 8707}, {"empty", 8709},
    {"nabla", 8711},   {"isin", 8712},    {"notin", 8713}, {"ni", 8715},
    {"prod", 8719},    {"sum", 8721},     {"minus", 8722}, {"lowast", 8727},
    {"radic", 8730},   {"prop", 8733},    {"infin", 8734}, {"ang", 8736},
    {"and", 8743},     {"or", 8744},      {"cap", 8745},   {"cup", 8746},
    {"int", 8747},     {"there4", 8756},  {"sim", 8764},   {"cong", 8773},
    {"asymp", 8776},   {"ne", 8800},      {"equiv", 8801}, {"le", 8804},
    {"ge", 8805},      {"sub", 8834},     {"sup", 8835},   {"nsub", 8836},
    {"sube", 8838},    {"supe", 8839},    {"oplus", 8853}, {"otimes", 8855},
    {"perp", 8869},    {"sdot", 8901},    {"lceil", 8968}, {"rceil", 8969},
    {"lfloor", 8970},  {"rfloor", 8971},  {"lang", 9001},  {"rang", 9002},
    {"loz", 9674},     {"spades", 9824},  {"clubs", 9827}, {"hearts", 9829},
    {"diams", 9830},   {"thetasym", 977}, {"upsih", 978},  {"piv", 982},
    {"sigmaf", 962},
};
// From U+00A0 on, in order.
constexpr const char* Latin1Entities[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar",
    "sect",   "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",
    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute",
    "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",
    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute",
    "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
// The Greek letters: the capitals from U+0391, the small letters (the name
// in lower case) 32 further on.
constexpr const char* GreekEntities[] = {
    "Alpha",   "Beta", "Gamma", "Delta",  "Epsilon", "Zeta", "Eta",
    "Theta",   "Iota", "Kappa", "Lambda", "Mu",      "Nu",   "Xi",
    "Omicron", "Pi",   "Rho",   nullptr,  "Sigma",   "Tau",  "Upsilon",
    "Phi",     "Chi",  "Psi",   "Omega"};

// The character `&name;` or `&#...;` stands for; false when it is no
// reference that is known.
bool DecodeEntity(std::string_view text, char32_t* code) {
  if (text.size() < 3 || text.front() != '&' || text.back() != ';') {
    return false;
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  if (body[0] == '#') {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    char32_t value = 0;
    for (std::size_t i = hex ? 2 : 1; i < body.size(); ++i) {
      const int digit =
          hex ? HexValue(static_cast<unsigned char>(body[i]))
              : (body[i] >= '0' && body[i] <= '9' ? body[i] - '0' : -1);
      if (digit < 0) {
        return false;
      }
      value = std::min<char32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    // As HTML reads them: 0, surrogates and what lies past Unicode are the
    // replacement character.
    *code =
        value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)
            ? 0xFFFD
            : value;
    return true;
  }
  for (const Entity& e : Entities) {
    if (body == e.Name) {
      *code = e.Code;
      return true;
    }
  }
  for (std::size_t i = 0; i < std::size(Latin1Entities); ++i) {
    if (body == Latin1Entities[i]) {
      *code = static_cast<char32_t>(0xA0 + i);
      return true;
    }
  }
  for (std::size_t i = 0; i < std::size(GreekEntities); ++i) {
    const char* name = GreekEntities[i];
    if (name == nullptr ||
        body.size() != std::char_traits<char>::length(name) ||
        body.substr(1) != name + 1) {
      continue;
    }
    if (body[0] == name[0] || body[0] == LowerCased(name[0])) {
      *code = static_cast<char32_t>(0x391 + i + (body[0] == name[0] ? 0 : 32));
      return true;
    }
  }
  return false;
}

// What an HTML fragment is, for the warning about it: "<img>", "comment".
std::string HtmlKind(std::string_view html) {
  std::size_t i = 0;
  while (i < html.size() && (html[i] == ' ' || html[i] == '\t')) {
    ++i;
  }
  html.remove_prefix(i);
  if (html.starts_with("<!--")) {
    return "comment";
  }
  if (html.starts_with("<?")) {
    return "processing instruction";
  }
  if (html.starts_with("<![CDATA[")) {
    return "CDATA section";
  }
  if (html.starts_with("<!")) {
    return "declaration";
  }
  std::size_t from = html.starts_with("</") ? 2 : 1;
  std::string name;
  for (std::size_t k = from; k < html.size() && name.size() < 20; ++k) {
    const char c = html[k];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9') || c == '-')) {
      break;
    }
    name += LowerCased(c);
  }
  return name.empty() ? "text" : "<" + name + ">";
}

// What the whole document holds that decides its sections.
struct Outline {
  int TopH1 = 0;  // Level-1 headings outside any container.
  int TopH2 = 0;
  bool TextBeforeH1 = false;  // Something other than HTML before the first.
  int Depth = 0;              // Of containers, while counting.
};

int CountEnter(MD_BLOCKTYPE type, void* detail, void* data) {
  auto* o = static_cast<Outline*>(data);
  if (type == MD_BLOCK_DOC) {
    return 0;
  }
  const unsigned level =
      type == MD_BLOCK_H ? static_cast<MD_BLOCK_H_DETAIL*>(detail)->level : 0;
  if (level == 1 && o->Depth == 0) {
    ++o->TopH1;
  } else if (o->TopH1 == 0 && type != MD_BLOCK_HTML) {
    o->TextBeforeH1 = true;
  }
  o->TopH2 += level == 2 && o->Depth == 0;
  if (type == MD_BLOCK_QUOTE || type == MD_BLOCK_LI) {
    ++o->Depth;
  }
  return 0;
}

int CountLeave(MD_BLOCKTYPE type, void*, void* data) {
  auto* o = static_cast<Outline*>(data);
  if (type == MD_BLOCK_QUOTE || type == MD_BLOCK_LI) {
    --o->Depth;
  }
  return 0;
}

int IgnoreSpan(MD_SPANTYPE, void*, void*) {
  return 0;
}

int IgnoreText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) {
  return 0;
}

constexpr unsigned ParseFlags = MD_DIALECT_GITHUB;

class MarkdownReader {
 public:
  MarkdownReader(std::string_view document, const ManuscriptSource& source,
                 Manuscript* out)
      : Document(document),
        Source(source),
        Out(out),
        Messages(source.FileName) {}

  bool Parse(std::string* error);

  // The callbacks of the parser.
  int EnterBlock(MD_BLOCKTYPE type, void* detail);
  int LeaveBlock(MD_BLOCKTYPE type, void* detail);
  int EnterSpan(MD_SPANTYPE type, void* detail);
  int LeaveSpan(MD_SPANTYPE type, void* detail);
  int Text(MD_TEXTTYPE type, const char* text, std::size_t size);

 private:
  struct Place {
    int Line = 1;
    int Column = 1;
  };

  // A block quote or list item: what its lines begin with.
  struct Container {
    bool Quote = false;
    Pieces First = {};  // An item's marker, on its first line only.
    Pieces Rest = {};
    bool Used = false;
    // A list in a list item starts two blanks in from the item's marker,
    // not under its text: the columns it takes back from the hanging indent.
    std::size_t Pull = 0;
  };

  struct List {
    bool Ordered = false;
    unsigned Next = 1;
    bool Tight = true;
    std::size_t Items = 0;
  };

  struct OpenLink {
    std::size_t Start = 0;  // In Inline.
    std::string Address = {};
    bool Program = false;
    Place Where = {};
  };

  // How often HTML of one kind was left out, and where first.
  struct HtmlTally {
    std::size_t Count = 0;
    Place First = {};
  };

  Place PlaceOf(const char* text);
  bool SkipFrontMatter(std::size_t* bodyStart);
  void ReadFrontMatter(std::string_view block, int firstLine);
  void FillFromFrontMatter();

  void Append(Pieces* to, const char* text, std::size_t size, bool code);
  void AppendByte(Pieces* to, uint8_t byte, const Place& where);
  void AppendStyle(uint8_t code);
  std::string Address(const MD_ATTRIBUTE& attribute);
  void NoteHtml(const char* text, std::size_t size);

  void CodeIndentFromSource(const char* text);
  void BeginLeaf();
  void EndLeaf(bool spaced);
  void EmitPieces(const Pieces& content, const Pieces& tag, int sourceLine);
  void EmitBlank();
  void EmitParagraph(Pieces content, const std::vector<std::size_t>& breaks);
  void EmitCode();
  void EmitTable();
  void EmitRule();
  void EmitAddresses();
  void StartSection(const Pieces& heading, bool sub, const Place& where);
  std::string Fitted(std::string text, std::size_t limit, const Place& where,
                     const char* what);
  std::size_t PrefixWidth() const;
  std::size_t Width() const;
  int LineOf(const Pieces& pieces) const;
  Place FirstPlace(const Pieces& pieces) const;

  std::string_view Document;
  const ManuscriptSource& Source;
  Manuscript* Out;
  ParseReport Messages;
  LineOverflow Overflow;
  std::vector<std::size_t> LineStarts;
  std::size_t CachedOffset = 0;  // A place found before, to count on from.
  Place CachedPlace = {};
  Place Last = {};  // Of the last text, for what has no place of its own.

  bool WrapOff = false;
  std::string Author;
  Outline Shape;
  bool TitleMode = false;

  std::vector<Container> Containers;
  std::vector<List> Lists;
  bool PendingBlank = false;
  std::size_t PartLines = 0;  // Lines since the section began.

  bool InLeaf = false;
  bool ImplicitLeaf = false;  // The text of a tight list item.
  Pieces Inline;
  std::vector<std::size_t> Breaks;
  std::vector<OpenLink> Links;
  Pieces Tag;  // The program tag of the paragraph, if a link made one.
  int Depth[3] = {0, 0, 0};  // Bold, italic, underline.
  int ImageDepth = 0;
  Pieces Alt;

  int HeadingLevel = 0;
  bool HeadingIsSection = false;
  bool InCode = false;
  std::vector<Pieces> CodeLines;
  std::size_t CodeIndent = 0;  // Blanks the parser gave for a code line.
  bool InHtmlBlock = false;
  bool HtmlBlockNoted = false;
  bool SectionsFull = false;

  std::vector<std::vector<Pieces>> Rows;
  std::vector<MD_ALIGN> Aligns;
  std::size_t HeadRows = 0;
  bool InTableHead = false;

  std::vector<std::string> Addresses;  // Of this section's links, numbered.
  std::unordered_map<std::string, std::size_t> AddressNumbers;
  std::map<std::string, HtmlTally> Html;
};

MarkdownReader::Place MarkdownReader::PlaceOf(const char* text) {
  if (text < Document.data() || text > Document.data() + Document.size()) {
    return Last;
  }
  const auto offset = static_cast<std::size_t>(text - Document.data());
  const auto next =
      std::upper_bound(LineStarts.begin(), LineStarts.end(), offset);
  const auto line = static_cast<std::size_t>(next - LineStarts.begin());
  std::size_t from = LineStarts[line - 1];
  int column = 1;
  if (CachedPlace.Line == static_cast<int>(line) && CachedOffset <= offset) {
    from = CachedOffset;
    column = CachedPlace.Column;
  }
  for (std::size_t p = from; p < offset; ++p) {
    column += (static_cast<uint8_t>(Document[p]) & 0xC0) != 0x80;
  }
  CachedOffset = offset;
  CachedPlace = {static_cast<int>(line), column};
  Last = CachedPlace;
  return CachedPlace;
}

void MarkdownReader::AppendByte(Pieces* to, uint8_t byte, const Place& where) {
  to->push_back({.Byte = byte,
                 .Escaped = true,
                 .Column = where.Column,
                 .Line = where.Line});
}

void MarkdownReader::AppendStyle(uint8_t code) {
  Inline.push_back({.Byte = code, .Style = true});
}

// The characters of `text` as pieces: stand-ins put in, code page 437
// bytes out. Code keeps its TABs as blanks to the next tab stop.
void MarkdownReader::Append(Pieces* to, const char* text, std::size_t size,
                            bool code) {
  const Place start = PlaceOf(text);
  SourceText chars;
  const std::string_view bytes(text, size);
  for (std::size_t p = 0; p < bytes.size();) {
    char32_t c = 0;
    if (!DecodeUtf8(bytes, &p, &c)) {
      c = 0xFFFD;  // Checked before the parse; not reached.
      ++p;
    }
    chars.push_back({c, start.Column + static_cast<int>(chars.size())});
  }
  if (!Source.Strict) {
    Messages.PutStandIns(&chars, start.Line);
  }
  for (const SourceChar& c : chars) {
    const Place where{start.Line, c.Column};
    if (c.Code == '\t') {
      std::size_t column = 0;
      for (const Piece& piece : *to) {
        column += piece.Style ? 0 : 1;
      }
      const std::size_t blanks = code ? TabWidth - column % TabWidth : 1;
      for (std::size_t k = 0; k < blanks; ++k) {
        AppendByte(to, ' ', where);
      }
    } else if (c.Code == '\n' || c.Code == '\r') {
      AppendByte(to, ' ', where);
    } else {
      AppendByte(to, Messages.ToCp437(c.Code, where.Line, where.Column), where);
    }
  }
}

// A link's address as the list shows it: references decoded, and what has
// no code page 437 form written as %XX, as it may be in any address.
std::string MarkdownReader::Address(const MD_ATTRIBUTE& attribute) {
  std::string utf8;
  for (unsigned i = 0; attribute.substr_offsets != nullptr &&
                       attribute.substr_offsets[i] < attribute.size;
       ++i) {
    const MD_OFFSET from = attribute.substr_offsets[i];
    const MD_OFFSET to = attribute.substr_offsets[i + 1];
    const std::string_view part(attribute.text + from, to - from);
    char32_t code = 0;
    if (attribute.substr_types[i] == MD_TEXT_ENTITY &&
        DecodeEntity(part, &code)) {
      AppendUtf8(code, utf8);
    } else if (attribute.substr_types[i] != MD_TEXT_NULLCHAR) {
      utf8 += part;
    }
  }
  std::string out;
  for (std::size_t p = 0; p < utf8.size();) {
    const std::size_t from = p;
    char32_t code = 0;
    uint8_t byte = 0;
    if (!DecodeUtf8(utf8, &p, &code)) {
      ++p;
    } else if (code >= 0x20 && code < 0x7F) {
      out += static_cast<char>(code);
      continue;
    } else if (code >= 0x80 && UnicodeToCp437(code, &byte)) {
      out += static_cast<char>(byte);
      continue;
    }
    for (std::size_t k = from; k < p; ++k) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      const auto b = static_cast<uint8_t>(utf8[k]);
      out += '%';
      out += Hex[b >> 4];
      out += Hex[b & 15];
    }
  }
  return out;
}

void MarkdownReader::NoteHtml(const char* text, std::size_t size) {
  HtmlTally& tally = Html[HtmlKind(std::string_view(text, size))];
  if (tally.Count++ == 0) {
    tally.First = PlaceOf(text);
  }
}

std::size_t MarkdownReader::PrefixWidth() const {
  std::size_t width = 0;
  for (const Container& c : Containers) {
    width += (c.Used || c.Quote ? c.Rest : c.First).size() - c.Pull;
  }
  return width;
}

std::size_t MarkdownReader::Width() const {
  const std::size_t page = Out->Settings.WrapWidth == 0
                               ? MarkdownWrapWidth
                               : Out->Settings.WrapWidth;
  const std::size_t prefix = PrefixWidth();
  return page > prefix + MinWrapWidth ? page - prefix : MinWrapWidth;
}

int MarkdownReader::LineOf(const Pieces& pieces) const {
  for (const Piece& p : pieces) {
    if (p.Line != 0) {
      return p.Line;
    }
  }
  return Last.Line;
}

MarkdownReader::Place MarkdownReader::FirstPlace(const Pieces& pieces) const {
  for (const Piece& p : pieces) {
    if (p.Line != 0) {
      return {p.Line, p.Column};
    }
  }
  return Last;
}

// One line of the book: the program tag, the prefixes of the containers
// around it, and `content`.
void MarkdownReader::EmitPieces(const Pieces& content, const Pieces& tag,
                                int sourceLine) {
  if (PendingBlank && PartLines > 0) {
    PendingBlank = false;
    EmitBlank();
  }
  PendingBlank = false;
  Pieces line = tag;
  bool aboveUsed = true;  // The item around a nested list had its marker.
  for (Container& c : Containers) {
    const Pieces& prefix = c.Used ? c.Rest : c.First;
    if (aboveUsed) {
      line.resize(line.size() - std::min(c.Pull, line.size()));
    }
    aboveUsed = c.Used;
    line.insert(line.end(), prefix.begin(), prefix.end());
    c.Used = true;
  }
  line.insert(line.end(), content.begin(), content.end());
  while (!line.empty() && IsBlank(line.back()) && line.back().Line == 0) {
    line.pop_back();
  }
  BookLine book;
  book.SourceLine = sourceLine;
  int column = 1;
  std::string problem;
  if (!MakeLine(line, Out->Settings.PageBreakMarker, &book, &column,
                &problem)) {
    // A character that only the runs form can show: the line keeps its
    // characters and loses its styles, which cannot be stored with them.
    Pieces plain;
    for (const Piece& p : line) {
      if (!p.Style && !p.Tag) {
        plain.push_back(p);
      }
    }
    const Piece* first = nullptr;
    for (const Piece& p : line) {
      if (p.Line != 0 && first == nullptr) {
        first = &p;
      }
    }
    Messages.Warning(first ? first->Line : sourceLine,
                     first ? first->Column : 1,
                     "a character of this line can only be stored in a line "
                     "without bold, italic, underline or a program link: the "
                     "line is shown plain");
    MakeLine(plain, Out->Settings.PageBreakMarker, &book, &column, &problem);
  }
  if (book.Chars.size() > MaxLineLength) {
    const Piece* last = nullptr;
    for (const Piece& p : line) {
      last = p.Line != 0 ? &p : last;
    }
    Messages.Error(last ? last->Line : sourceLine, last ? last->Column : 1,
                   "the line is " + Grouped(book.Chars.size()) +
                       " characters long, more than " + Grouped(MaxLineLength) +
                       (InCode || !Rows.empty()
                            ? "; split it (code and tables are never wrapped)"
                            : "; it holds a word that no wrapping can break: "
                              "split it"));
    return;
  }
  ++PartLines;
  StoreLine(std::move(book), false, Out, &Overflow);
}

void MarkdownReader::EmitBlank() {
  Pieces line;
  for (const Container& c : Containers) {
    if (c.Quote) {
      line.insert(line.end(), c.Rest.begin(), c.Rest.end());
    } else {
      line.insert(line.end(), c.Rest.size(), Piece{.Byte = ' '});
    }
  }
  while (!line.empty() && IsBlank(line.back())) {
    line.pop_back();
  }
  BookLine book;
  book.SourceLine = Last.Line;
  int column = 1;
  std::string problem;
  MakeLine(line, 0, &book, &column, &problem);
  if (book.Chars.size() <= MaxLineLength) {
    ++PartLines;
    StoreLine(std::move(book), false, Out, &Overflow);
  }
}

void MarkdownReader::EmitParagraph(Pieces content,
                                   const std::vector<std::size_t>& breaks) {
  std::size_t from = 0;
  bool first = true;
  for (std::size_t k = 0; k <= breaks.size(); ++k) {
    const std::size_t to = k < breaks.size() ? breaks[k] : content.size();
    std::size_t begin = from;
    std::size_t end = to;
    from = to;
    while (begin < end && IsBlank(content[begin])) {
      ++begin;
    }
    while (end > begin && IsBlank(content[end - 1])) {
      --end;
    }
    const Pieces part(content.begin() + static_cast<std::ptrdiff_t>(begin),
                      content.begin() + static_cast<std::ptrdiff_t>(end));
    const std::vector<Pieces> lines =
        WrapOff ? std::vector<Pieces>{part}
                : WrapPieces(part, Width(), Out->Settings.PageBreakMarker);
    for (const Pieces& line : lines) {
      EmitPieces(line, first ? Tag : Pieces{}, LineOf(line));
      first = false;
    }
  }
}

void MarkdownReader::BeginLeaf() {
  InLeaf = true;
  Inline.clear();
  Breaks.clear();
  Links.clear();
  Tag.clear();
}

void MarkdownReader::EndLeaf(bool spaced) {
  if (!InLeaf) {
    return;
  }
  InLeaf = false;
  ImplicitLeaf = false;
  EmitParagraph(std::move(Inline), Breaks);
  Inline.clear();
  PendingBlank = spaced;
}

void MarkdownReader::EmitCode() {
  // The last line ends the block: its end is not an empty line.
  if (!CodeLines.empty() && CodeLines.back().empty()) {
    CodeLines.pop_back();
  }
  Pieces indent(4, Piece{.Byte = ' '});
  for (const Pieces& line : CodeLines) {
    Pieces content = indent;
    content.insert(content.end(), line.begin(), line.end());
    EmitPieces(line.empty() ? Pieces{} : content, {}, LineOf(line));
  }
  CodeLines.clear();
  PendingBlank = true;
}

void MarkdownReader::EmitRule() {
  const std::size_t page = Out->Settings.WrapWidth == 0
                               ? MarkdownWrapWidth
                               : Out->Settings.WrapWidth;
  const std::size_t prefix = PrefixWidth();
  Pieces rule(page > prefix ? page - prefix : 1, Piece{.Byte = BoxHorizontal});
  EmitPieces(rule, {}, Last.Line);
  PendingBlank = true;
}

void MarkdownReader::EmitTable() {
  std::vector<std::size_t> widths;
  auto visible = [](const Pieces& cell) {
    return static_cast<std::size_t>(std::count_if(
        cell.begin(), cell.end(), [](const Piece& p) { return !p.Style; }));
  };
  for (const auto& row : Rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], visible(row[c]));
    }
  }
  // A table wider than the page is read sideways; one wider than a line can
  // be is fitted to the page instead, its widest cells wrapped.
  std::size_t total = PrefixWidth() + 1;
  for (std::size_t w : widths) {
    total += w + 3;
  }
  bool wrapped = false;
  if (total > MaxLineLength) {
    const std::size_t page = Out->Settings.WrapWidth == 0
                                 ? MarkdownWrapWidth
                                 : Out->Settings.WrapWidth;
    while (total > page) {
      auto widest = std::max_element(widths.begin(), widths.end());
      if (*widest <= MinWrapWidth) {
        break;
      }
      --*widest;
      --total;
    }
    wrapped = true;
  }
  auto border = [&](uint8_t left, uint8_t middle, uint8_t right) {
    Pieces line{Piece{.Byte = left}};
    for (std::size_t c = 0; c < widths.size(); ++c) {
      line.insert(line.end(), widths[c] + 2, Piece{.Byte = BoxHorizontal});
      line.push_back({.Byte = c + 1 < widths.size() ? middle : right});
    }
    return line;
  };
  auto rowLine = [&](std::size_t r) {
    return r < Rows.size() && !Rows[r].empty() ? LineOf(Rows[r][0]) : Last.Line;
  };
  const int line = rowLine(0);
  EmitPieces(border(BoxDownRight, BoxDownHorizontal, BoxDownLeft), {}, line);
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    std::vector<std::vector<Pieces>> cells(widths.size());
    std::size_t height = 1;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const Pieces cell = c < Rows[r].size() ? Rows[r][c] : Pieces{};
      cells[c] =
          visible(cell) > widths[c]
              ? WrapPieces(cell, widths[c], Out->Settings.PageBreakMarker)
              : std::vector<Pieces>{cell};
      height = std::max(height, cells[c].size());
    }
    for (std::size_t k = 0; k < height; ++k) {
      Pieces text{Piece{.Byte = BoxVertical}};
      for (std::size_t c = 0; c < widths.size(); ++c) {
        const Pieces cell = k < cells[c].size() ? cells[c][k] : Pieces{};
        const std::size_t room = widths[c] - std::min(widths[c], visible(cell));
        const MD_ALIGN align = c < Aligns.size() ? Aligns[c] : MD_ALIGN_DEFAULT;
        const std::size_t before = align == MD_ALIGN_RIGHT    ? room
                                   : align == MD_ALIGN_CENTER ? room / 2
                                                              : 0;
        text.insert(text.end(), before + 1, Piece{.Byte = ' '});
        text.insert(text.end(), cell.begin(), cell.end());
        text.insert(text.end(), room - before + 1, Piece{.Byte = ' '});
        text.push_back({.Byte = BoxVertical});
      }
      EmitPieces(text, {}, rowLine(r));
    }
    // Rows of more than one line each need a rule between them.
    if (r + 1 < Rows.size() && (r + 1 == HeadRows || wrapped)) {
      EmitPieces(border(BoxVerticalRight, BoxCross, BoxVerticalLeft), {}, line);
    }
  }
  EmitPieces(border(BoxUpRight, BoxUpHorizontal, BoxUpLeft), {}, line);
  Rows.clear();
  Aligns.clear();
  HeadRows = 0;
  PendingBlank = true;
}

// The numbered addresses of the section's links, at its end.
void MarkdownReader::EmitAddresses() {
  if (Addresses.empty()) {
    return;
  }
  const std::vector<Container> around = std::move(Containers);
  Containers.clear();
  PendingBlank = true;
  for (std::size_t i = 0; i < Addresses.size(); ++i) {
    const std::string head = "[" + std::to_string(i + 1) + "] ";
    std::string text = head + Addresses[i];
    // An address too long for a line goes on over the next ones.
    while (!text.empty()) {
      const std::size_t take = std::min(text.size(), MaxLineLength);
      Pieces line;
      for (std::size_t k = 0; k < take; ++k) {
        line.push_back(
            {.Byte = static_cast<uint8_t>(text[k]), .Escaped = true});
      }
      text.erase(0, take);
      EmitPieces(line, {}, Last.Line);
    }
  }
  Addresses.clear();
  AddressNumbers.clear();
  Containers = around;
  PendingBlank = true;
}

// `text` cut at a word to `limit` characters, with a warning that says so.
std::string MarkdownReader::Fitted(std::string text, std::size_t limit,
                                   const Place& where, const char* what) {
  if (text.size() <= limit) {
    return text;
  }
  std::size_t cut = text.rfind(' ', limit);
  if (cut == std::string::npos || cut < limit / 2) {
    cut = limit;
  }
  std::string kept = text.substr(0, cut);
  while (!kept.empty() && kept.back() == ' ') {
    kept.pop_back();
  }
  Messages.Warning(where.Line, where.Column,
                   std::string(what) + " is " + Grouped(text.size()) +
                       " characters long, more than " + Grouped(limit) +
                       "; it is cut to \"" + kept + "\"");
  return kept;
}

void MarkdownReader::StartSection(const Pieces& heading, bool sub,
                                  const Place& where) {
  std::string title;
  for (const Piece& p : heading) {
    if (!p.Style) {
      title += static_cast<char>(p.Byte);
    }
  }
  if (Out->Sections.size() == MaxSections) {
    if (SectionsFull) {
      return;
    }
    SectionsFull = true;
    const std::size_t total = static_cast<std::size_t>(
        TitleMode ? Shape.TopH2 : Shape.TopH1 + Shape.TopH2);
    Messages.Error(where.Line, where.Column,
                   "section " + Grouped(MaxSections + 1) +
                       " starts here: the document has " + Grouped(total) +
                       " sections (level-" + (TitleMode ? "2" : "1 and 2") +
                       " headings) and a book holds " + Grouped(MaxSections) +
                       "; make " + Grouped(total - MaxSections) +
                       " of them deeper headings");
    return;
  }
  // The text before ends with an empty line, as the page scrolls on.
  if (!Out->Lines.empty()) {
    EmitBlank();
  }
  BookSection section;
  section.Title = (sub ? "  " : "") + Fitted(title, TitleLength - (sub ? 2 : 0),
                                             where, "the section title");
  section.FirstLine = Out->Lines.size();
  section.SourceLine = where.Line;
  if (Out->Lines.size() + Out->PictureLines.size() < MaxLines) {
    Out->Sections.push_back(std::move(section));
  }
  PartLines = 0;
  PendingBlank = false;
}

int MarkdownReader::EnterBlock(MD_BLOCKTYPE type, void* detail) {
  if (type != MD_BLOCK_DOC && ImplicitLeaf) {
    EndLeaf(false);
  }
  switch (type) {
    case MD_BLOCK_DOC:
      break;
    case MD_BLOCK_QUOTE: {
      // The blank before a quote is outside it, without its bar.
      if (PendingBlank && PartLines > 0) {
        EmitBlank();
      }
      PendingBlank = false;
      Container c;
      c.Quote = true;
      c.Rest = {Piece{.Byte = BoxVertical}, Piece{.Byte = ' '}};
      c.First = c.Rest;
      Containers.push_back(std::move(c));
      break;
    }
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: {
      List list;
      list.Ordered = type == MD_BLOCK_OL;
      if (list.Ordered) {
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        list.Next = d->start;
        list.Tight = d->is_tight != 0;
      } else {
        list.Tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
      }
      Lists.push_back(list);
      break;
    }
    case MD_BLOCK_LI: {
      const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
      if (Lists.empty()) {
        Lists.emplace_back();
      }
      List& list = Lists.back();
      if (list.Tight && list.Items > 0) {
        PendingBlank = false;
      }
      ++list.Items;
      std::string marker = list.Ordered ? Grouped(list.Next++) + ". "
                                        : std::string(1, char{Bullet}) + " ";
      if (d->is_task) {
        marker += d->task_mark == ' ' ? "[ ] " : "[x] ";
      }
      Container c;
      for (char m : marker) {
        c.First.push_back({.Byte = static_cast<uint8_t>(m)});
      }
      c.Rest.assign(marker.size(), Piece{.Byte = ' '});
      if (!Containers.empty() && !Containers.back().Quote) {
        c.Pull = Containers.back().Rest.size() - 2;
      }
      Containers.push_back(std::move(c));
      break;
    }
    case MD_BLOCK_HR:
      EmitRule();
      break;
    case MD_BLOCK_H: {
      HeadingLevel =
          static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
      HeadingIsSection = Containers.empty() &&
                         (TitleMode ? HeadingLevel == 2 : HeadingLevel <= 2);
      if (HeadingIsSection ||
          (TitleMode && HeadingLevel == 1 && Containers.empty())) {
        EmitAddresses();
      }
      BeginLeaf();
      Depth[0] = 1;  // The heading is bold already.
      AppendStyle(BoldOn);
      break;
    }
    case MD_BLOCK_CODE:
      InCode = true;
      CodeIndent = 0;
      CodeLines.assign(1, Pieces{});
      break;
    case MD_BLOCK_HTML:
      InHtmlBlock = true;
      HtmlBlockNoted = false;
      break;
    case MD_BLOCK_P:
      BeginLeaf();
      break;
    case MD_BLOCK_TABLE:
      Rows.clear();
      HeadRows = 0;
      Aligns.clear();
      break;
    case MD_BLOCK_THEAD:
      InTableHead = true;
      break;
    case MD_BLOCK_TBODY:
      break;
    case MD_BLOCK_TR:
      Rows.emplace_back();
      HeadRows += InTableHead;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (Rows.size() == 1) {
        Aligns.push_back(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
      }
      BeginLeaf();
      if (type == MD_BLOCK_TH) {
        Depth[0] = 1;
        AppendStyle(BoldOn);
      }
      break;
  }
  return Messages.Stopped() ? 1 : 0;
}

int MarkdownReader::LeaveBlock(MD_BLOCKTYPE type, void*) {
  if (ImplicitLeaf) {
    EndLeaf(false);
  }
  switch (type) {
    case MD_BLOCK_DOC:
      EmitAddresses();
      break;
    case MD_BLOCK_QUOTE:
    case MD_BLOCK_LI:
      Containers.pop_back();
      if (type == MD_BLOCK_QUOTE) {
        PendingBlank = true;
      }
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      Lists.pop_back();
      PendingBlank = true;
      break;
    case MD_BLOCK_HR:
      break;
    case MD_BLOCK_H: {
      AppendStyle(BoldOff);
      Depth[0] = 0;
      const Place where = FirstPlace(Inline);
      if (TitleMode && HeadingLevel == 1 && Containers.empty()) {
        std::string title;
        for (const Piece& p : Inline) {
          title += p.Style ? "" : std::string(1, static_cast<char>(p.Byte));
        }
        BookSettings& s = Out->Settings;
        if (s.Banner.empty()) {
          s.Banner =
              Fitted(title, BannerLength, where, "the title, as banner,");
        }
        if (s.TitleLines.size() < MaxTitleLines &&
            std::find(s.TitleLines.begin(), s.TitleLines.end(), title) ==
                s.TitleLines.end()) {
          s.TitleLines.insert(s.TitleLines.begin(),
                              Fitted(title, TitleLength, where, "the title"));
        }
      } else if (HeadingIsSection) {
        StartSection(Inline, !TitleMode && HeadingLevel == 2, where);
      }
      EndLeaf(HeadingIsSection ||
              (TitleMode && HeadingLevel == 1 && Containers.empty()));
      break;
    }
    case MD_BLOCK_CODE:
      EmitCode();
      InCode = false;
      break;
    case MD_BLOCK_HTML:
      InHtmlBlock = false;
      break;
    case MD_BLOCK_P:
      EndLeaf(true);
      break;
    case MD_BLOCK_TABLE:
      EmitTable();
      break;
    case MD_BLOCK_THEAD:
      InTableHead = false;
      break;
    case MD_BLOCK_TBODY:
    case MD_BLOCK_TR:
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (type == MD_BLOCK_TH) {
        AppendStyle(BoldOff);
        Depth[0] = 0;
      }
      // An empty header cell has nothing to make bold.
      if (Inline.size() == 2 && Inline[0].Style && Inline[1].Style) {
        Inline.clear();
      }
      Rows.back().push_back(std::move(Inline));
      Inline.clear();
      InLeaf = false;
      break;
  }
  return Messages.Stopped() ? 1 : 0;
}

int MarkdownReader::EnterSpan(MD_SPANTYPE type, void* detail) {
  const int style = type == MD_SPAN_STRONG ? 0
                    : type == MD_SPAN_EM   ? 1
                    : type == MD_SPAN_CODE ? 2
                                           : -1;
  if (ImageDepth > 0) {
    ImageDepth += type == MD_SPAN_IMG;
    return 0;
  }
  // A tight list item's text has no paragraph: a span may come first.
  if (!InLeaf) {
    BeginLeaf();
    ImplicitLeaf = true;
  }
  if (style >= 0) {
    if (Depth[style]++ == 0) {
      AppendStyle(StyleOnCodes[style]);
    }
  } else if (type == MD_SPAN_A) {
    const auto* d = static_cast<MD_SPAN_A_DETAIL*>(detail);
    OpenLink link;
    link.Start = Inline.size();
    link.Address = Address(d->href);
    link.Program = link.Address.starts_with("run:");
    link.Where = Last;
    Links.push_back(std::move(link));
  } else if (type == MD_SPAN_IMG) {
    ImageDepth = 1;
    Alt.clear();
  }
  return 0;
}

int MarkdownReader::LeaveSpan(MD_SPANTYPE type, void*) {
  const int style = type == MD_SPAN_STRONG ? 0
                    : type == MD_SPAN_EM   ? 1
                    : type == MD_SPAN_CODE ? 2
                                           : -1;
  if (ImageDepth > 0) {
    if (type == MD_SPAN_IMG && --ImageDepth == 0) {
      const Place where =
          Alt.empty() ? Last : Place{Alt[0].Line, Alt[0].Column};
      Pieces shown;
      for (char c : std::string_view("[image: ")) {
        AppendByte(&shown, static_cast<uint8_t>(c), where);
      }
      shown.insert(shown.end(), Alt.begin(), Alt.end());
      AppendByte(&shown, ']', where);
      Inline.insert(Inline.end(), shown.begin(), shown.end());
    }
    return 0;
  }
  if (style >= 0) {
    if (--Depth[style] == 0) {
      AppendStyle(StyleOffCodes[style]);
    }
  } else if (type == MD_SPAN_A && !Links.empty()) {
    OpenLink link = std::move(Links.back());
    Links.pop_back();
    if (link.Start < Inline.size()) {
      link.Where = FirstPlace(
          Pieces(Inline.begin() + static_cast<std::ptrdiff_t>(link.Start),
                 Inline.end()));
    }
    std::string text;
    for (std::size_t i = link.Start; i < Inline.size(); ++i) {
      text += Inline[i].Style
                  ? ""
                  : std::string(1, static_cast<char>(Inline[i].Byte));
    }
    const std::string& a = link.Address;
    const bool autolink = text == a || "mailto:" + text == a ||
                          "http://" + text == a || "https://" + text == a;
    if (link.Program) {
      std::string command = a.substr(4);
      std::string decoded;
      for (std::size_t i = 0; i < command.size(); ++i) {
        if (command[i] == '%' && i + 2 < command.size() &&
            HexValue(static_cast<unsigned char>(command[i + 1])) >= 0 &&
            HexValue(static_cast<unsigned char>(command[i + 2])) >= 0) {
          decoded += static_cast<char>(
              HexValue(static_cast<unsigned char>(command[i + 1])) * 16 +
              HexValue(static_cast<unsigned char>(command[i + 2])));
          i += 2;
        } else {
          decoded += command[i];
        }
      }
      const bool fits = decoded.find_first_of("]\r\n\t") == std::string::npos;
      const bool named = !decoded.empty() && decoded[0] != ' ';
      if (!fits || !named) {
        Messages.Error(link.Where.Line, link.Where.Column,
                       named ? "a program link's command cannot hold ], a TAB "
                               "or a line end"
                             : "a program link names its program right after "
                               "run: (as in run:date)");
      } else if (!Tag.empty()) {
        Messages.Warning(link.Where.Line, link.Where.Column,
                         "a paragraph runs one program, its first link's; "
                         "this link shows only its text");
      } else {
        const std::string tag =
            std::string(ProgramTagPrefix) + ":" + decoded + "]";
        for (char c : tag) {
          Tag.push_back({.Byte = static_cast<uint8_t>(c), .Tag = true});
        }
      }
    } else if (!autolink && !a.empty() && a[0] != '#') {
      const auto [known, added] =
          AddressNumbers.try_emplace(a, Addresses.size() + 1);
      const std::size_t number = known->second;
      if (added) {
        Addresses.push_back(a);
      }
      for (char c : " [" + Grouped(number) + "]") {
        AppendByte(&Inline, static_cast<uint8_t>(c), Last);
      }
    }
  }
  return 0;
}

// The parser gives a code line's indent as blanks, counting a TAB to the
// next multiple of four; the source's own blanks and TABs are taken in their
// place, so that a TAB goes to the next multiple of eight as elsewhere in code.
void MarkdownReader::CodeIndentFromSource(const char* text) {
  const std::size_t blanks = CodeIndent;
  CodeIndent = 0;
  if (text != nullptr) {
    const auto offset = static_cast<std::size_t>(text - Document.data());
    const std::size_t lineStart =
        *(std::upper_bound(LineStarts.begin(), LineStarts.end(), offset) - 1);
    std::size_t run = offset;
    while (run > lineStart &&
           (Document[run - 1] == ' ' || Document[run - 1] == '\t')) {
      --run;
    }
    std::vector<std::size_t> columns;  // Of each byte from the line's start.
    std::size_t column = 0;
    for (std::size_t p = lineStart; p <= offset; ++p) {
      columns.push_back(column);
      if (p < offset) {
        column += Document[p] == '\t' ? 4 - column % 4
                  : (static_cast<uint8_t>(Document[p]) & 0xC0) != 0x80 ? 1
                                                                       : 0;
      }
    }
    const std::size_t end = columns.back();
    if (end - columns[run - lineStart] >= blanks) {
      std::size_t p = run;
      while (columns[p + 1 - lineStart] <= end - blanks) {
        ++p;
      }
      if (columns[p - lineStart] < end - blanks) {
        // A TAB only partly in the indent gives the rest as blanks.
        for (std::size_t k = end - blanks; k < columns[p + 1 - lineStart];
             ++k) {
          Append(&CodeLines.back(), " ", 1, true);
        }
        ++p;
      }
      if (p < offset) {
        Append(&CodeLines.back(), Document.data() + p, offset - p, true);
      }
      return;
    }
  }
  for (std::size_t k = 0; k < blanks; ++k) {
    Append(&CodeLines.back(), " ", 1, true);
  }
}

int MarkdownReader::Text(MD_TEXTTYPE type, const char* text, std::size_t size) {
  // Nothing past the document's end is text, whatever the parser says.
  const char* end = Document.data() + Document.size();
  if (text >= Document.data() && text <= end) {
    size = std::min(size, static_cast<std::size_t>(end - text));
  }
  if (InHtmlBlock) {
    // Each line of the block comes as a text of its own; the block is one.
    if (!HtmlBlockNoted) {
      HtmlBlockNoted = true;
      NoteHtml(text, size);
    }
    return 0;
  }
  if (InCode) {
    const bool inDocument = text >= Document.data() && text <= end;
    if (!inDocument && size > 0 && text[0] == ' ') {
      CodeIndent += size;
      return 0;
    }
    if (CodeIndent > 0) {
      CodeIndentFromSource(inDocument ? text : nullptr);
    }
    // Line by line, as the source has them.
    std::size_t from = 0;
    for (std::size_t i = 0; i <= size; ++i) {
      if (i == size || text[i] == '\n') {
        Append(&CodeLines.back(), text + from, i - from, true);
        if (i < size) {
          CodeLines.emplace_back();
        }
        from = i + 1;
      }
    }
    return Messages.Stopped() ? 1 : 0;
  }
  if (type == MD_TEXT_HTML) {
    NoteHtml(text, size);
    return 0;
  }
  if (!InLeaf) {
    BeginLeaf();
    ImplicitLeaf = true;
  }
  Pieces* to = ImageDepth > 0 ? &Alt : &Inline;
  switch (type) {
    case MD_TEXT_NULLCHAR:
      break;  // Refused before the parse.
    case MD_TEXT_BR:
      if (ImageDepth > 0) {
        AppendByte(to, ' ', Last);
        break;
      }
      // Styles end with the line and start again on the next.
      for (int s = 0; s < 3; ++s) {
        if (Depth[s] > 0) {
          AppendStyle(StyleOffCodes[s]);
        }
      }
      Breaks.push_back(Inline.size());
      for (int s = 0; s < 3; ++s) {
        if (Depth[s] > 0) {
          AppendStyle(StyleOnCodes[s]);
        }
      }
      break;
    case MD_TEXT_SOFTBR:
      AppendByte(to, ' ', Last);
      break;
    case MD_TEXT_ENTITY: {
      char32_t code = 0;
      const Place where = PlaceOf(text);
      if (!DecodeEntity(std::string_view(text, size), &code)) {
        Append(to, text, size, false);
        break;
      }
      std::string utf8;
      AppendUtf8(code, utf8);
      SourceText chars{{code, where.Column}};
      if (!Source.Strict) {
        Messages.PutStandIns(&chars, where.Line);
      }
      for (const SourceChar& c : chars) {
        AppendByte(to, Messages.ToCp437(c.Code, where.Line, where.Column),
                   where);
      }
      break;
    }
    default:
      Append(to, text, size, type == MD_TEXT_CODE);
      break;
  }
  return Messages.Stopped() ? 1 : 0;
}

int OnEnterBlock(MD_BLOCKTYPE type, void* detail, void* data) {
  return static_cast<MarkdownReader*>(data)->EnterBlock(type, detail);
}
int OnLeaveBlock(MD_BLOCKTYPE type, void* detail, void* data) {
  return static_cast<MarkdownReader*>(data)->LeaveBlock(type, detail);
}
int OnEnterSpan(MD_SPANTYPE type, void* detail, void* data) {
  return static_cast<MarkdownReader*>(data)->EnterSpan(type, detail);
}
int OnLeaveSpan(MD_SPANTYPE type, void* detail, void* data) {
  return static_cast<MarkdownReader*>(data)->LeaveSpan(type, detail);
}
int OnText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
  return static_cast<MarkdownReader*>(data)->Text(type, text, size);
}

// md4c over `text` with the extensions Markdown writers use.
void RunParser(std::string_view text,
               int (*enterBlock)(MD_BLOCKTYPE, void*, void*),
               int (*leaveBlock)(MD_BLOCKTYPE, void*, void*),
               int (*enterSpan)(MD_SPANTYPE, void*, void*),
               int (*leaveSpan)(MD_SPANTYPE, void*, void*),
               int (*onText)(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*),
               void* data) {
  MD_PARSER parser = {};
  parser.flags = ParseFlags;
  parser.enter_block = enterBlock;
  parser.leave_block = leaveBlock;
  parser.enter_span = enterSpan;
  parser.leave_span = leaveSpan;
  parser.text = onText;
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, data);
}

// A front matter line: "---" (or "..." at the end) and blanks after it.
bool IsFence(std::string_view line, bool end) {
  while (!line.empty() &&
         (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line == "---" || (end && line == "...");
}

bool MarkdownReader::SkipFrontMatter(std::size_t* bodyStart) {
  *bodyStart = 0;
  std::size_t end = Document.find('\n');
  if (end == std::string_view::npos ||
      !IsFence(Document.substr(0, end), false)) {
    return false;
  }
  for (std::size_t from = end + 1; from < Document.size();) {
    std::size_t next = Document.find('\n', from);
    next = next == std::string_view::npos ? Document.size() : next;
    if (IsFence(Document.substr(from, next - from), true)) {
      ReadFrontMatter(Document.substr(end + 1, from - end - 1), 2);
      *bodyStart = std::min(next + 1, Document.size());
      return true;
    }
    from = next + 1;
  }
  return false;  // No end: the first line is a thematic break.
}

void MarkdownReader::ReadFrontMatter(std::string_view block, int firstLine) {
  std::size_t p = 0;
  int line = firstLine - 1;
  SourceText text;
  std::vector<std::string> unknown;
  bool inUnknown = false;
  while (p < block.size()) {
    ++line;
    NextLine(block, true, &p, &text);
    if (text.empty() || text[0].Code == '#') {
      continue;
    }
    // The lines of a value that YAML goes on with (a list, a nested map)
    // belong to the name above them.
    if (text[0].Code == ' ' || text[0].Code == '\t' || text[0].Code == '-') {
      if (!inUnknown) {
        Messages.Warning(line, 1,
                         "the front matter holds \"Name: value\" lines; this "
                         "line is left out");
      }
      continue;
    }
    if (!Source.Strict) {
      Messages.PutStandIns(&text, line);
    }
    // YAML's single quotes, as its double quotes, keep the blanks inside.
    std::size_t colon = 0;
    while (colon < text.size() && text[colon].Code != ':') {
      ++colon;
    }
    std::size_t last = text.size();
    while (last > colon && (text[last - 1].Code == ' ')) {
      --last;
    }
    std::size_t first = colon + 1;
    while (first < last && text[first].Code == ' ') {
      ++first;
    }
    if (first < last && last - first >= 2 && text[first].Code == '\'' &&
        text[last - 1].Code == '\'') {
      text[first].Code = '"';
      text[last - 1].Code = '"';
    }
    std::string name;
    inUnknown = false;
    switch (ReadSetting(text, line, &Messages, &Out->Settings, &name)) {
      case SettingLine::Taken:
      case SettingLine::Refused:
        if (name == "wrap") {
          WrapOff = Out->Settings.WrapWidth == 0;
        }
        break;
      case SettingLine::Unknown:
        if (name == "author") {
          Author = SettingValue(text, colon + 1, line, &Messages);
          inUnknown = Author.empty();
        } else {
          inUnknown = true;
          if (std::find(unknown.begin(), unknown.end(), name) ==
              unknown.end()) {
            unknown.push_back(name);
            Messages.Warning(line, 1,
                             "\"" + name +
                                 "\" is not a setting of the book; it is "
                                 "left out");
          }
        }
        break;
      case SettingLine::NoColon:
        Messages.Warning(line, 1,
                         "the front matter holds \"Name: value\" lines; this "
                         "line is left out");
        break;
    }
  }
}

// A title and an author, as most Markdown tools name them, stand in for
// the banner and the information screen that the front matter leaves out.
void MarkdownReader::FillFromFrontMatter() {
  BookSettings& s = Out->Settings;
  const Place top{1, 1};
  if (s.Banner.empty() && !s.TitleLines.empty()) {
    s.Banner =
        Fitted(s.TitleLines[0], BannerLength, top, "the title, as banner,");
  }
  if (s.InfoLines.empty()) {
    if (!s.TitleLines.empty()) {
      s.InfoLines.push_back(s.TitleLines[0]);
    }
    if (!Author.empty()) {
      s.InfoLines.push_back(Fitted(Author, InfoLineLength, top, "the author"));
    }
  }
}

bool MarkdownReader::Parse(std::string* error) {
  LineStarts.push_back(0);
  for (std::size_t i = 0; i < Document.size(); ++i) {
    if (Document[i] == '\n') {
      LineStarts.push_back(i + 1);
    }
  }
  // Bytes that are not UTF-8, and NUL bytes, are reported before anything
  // else: Markdown has no way to write character 0.
  for (std::size_t line = 0; line < LineStarts.size(); ++line) {
    const std::size_t from = LineStarts[line];
    const std::size_t to =
        line + 1 < LineStarts.size() ? LineStarts[line + 1] : Document.size();
    int column = 1;
    for (std::size_t p = from; p < to;) {
      char32_t code = 0;
      if (!DecodeUtf8(Document, &p, &code)) {
        Messages.Error(static_cast<int>(line + 1), column,
                       "the bytes are not UTF-8 (a code page 437 file needs "
                       "--cp437)");
        break;
      }
      if (code == 0) {
        Messages.Error(static_cast<int>(line + 1), column,
                       "a NUL byte; a Markdown text cannot hold character 0");
      }
      ++column;
    }
  }
  if (Messages.HasErrors()) {
    *error = Messages.Finish(&Out->Warnings, &Out->Replacements);
    return false;
  }
  std::size_t bodyStart = 0;
  SkipFrontMatter(&bodyStart);
  FillFromFrontMatter();
  const std::string_view body = Document.substr(bodyStart);
  RunParser(body, CountEnter, CountLeave, IgnoreSpan, IgnoreSpan, IgnoreText,
            &Shape);
  TitleMode = Shape.TopH1 == 1 && !Shape.TextBeforeH1;
  RunParser(body, OnEnterBlock, OnLeaveBlock, OnEnterSpan, OnLeaveSpan, OnText,
            this);

  std::vector<std::pair<std::string, HtmlTally>> html(Html.begin(), Html.end());
  std::sort(html.begin(), html.end(), [](const auto& a, const auto& b) {
    return a.second.First.Line != b.second.First.Line
               ? a.second.First.Line < b.second.First.Line
               : a.second.First.Column < b.second.First.Column;
  });
  for (const auto& [kind, tally] : html) {
    Messages.Warning(tally.First.Line, tally.First.Column,
                     "HTML " + kind + " left out (" + Grouped(tally.Count) +
                         (tally.Count == 1 ? " time)" : " times)"));
  }
  return FinishParse(Out, Overflow, "the document has no text", Messages,
                     error);
}

}  // namespace

bool IsMarkdownName(std::string_view path) {
  const std::string lower = Lower(path);
  return lower.ends_with(".md") || lower.ends_with(".markdown");
}

bool ParseMarkdown(std::string_view bytes, const ManuscriptSource& source,
                   Manuscript* out, std::string* error) {
  *out = Manuscript{};
  // The document is copied with NUL bytes after its end: md4c 0.4.8 reads
  // a byte past the end of some documents that end inside a link.
  constexpr std::size_t Padding = 16;
  std::string document;
  if (source.Cp437) {
    for (char c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      AppendUtf8(byte < 0x80 ? byte : Cp437ToUnicode(byte), document);
    }
  } else {
    document = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
  }
  const std::size_t size = document.size();
  document.append(Padding, '\0');
  MarkdownReader reader(std::string_view(document.data(), size), source, out);
  return reader.Parse(error);
}

}  // namespace quire
