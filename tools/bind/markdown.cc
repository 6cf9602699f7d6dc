// The Markdown reader: md4c's events told to the layout every source
// shares. What is Markdown's own stays here: the places of its text, the
// indent of its code lines, its references and its HTML.

#include "tools/bind/markdown.h"

#include <libxml/HTMLparser.h>
#include <md4c.h>

#include <algorithm>
#include <map>
#include <vector>

#include "document/code_page_437.h"
#include "tools/bind/front_matter.h"
#include "tools/bind/html_layout.h"
#include "tools/bind/layout.h"
#include "tools/bind/out_of_memory.h"

namespace quire {
namespace {

// The character `&name;` or `&#...;` stands for; false when it is no
// reference that is known.
bool DecodeEntity(std::string_view text, char32_t* code) {
  if (text.size() < 3 || text.front() != '&' || text.back() != ';') {
    return false;
  }
  const std::string body(text.substr(1, text.size() - 2));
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
  const htmlEntityDesc* entity =
      htmlEntityLookup(reinterpret_cast<const xmlChar*>(body.c_str()));
  if (entity == nullptr) {
    return false;
  }
  *code = entity->value;
  return true;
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

int CountEnter(MD_BLOCKTYPE type, void* detail, void* data) {
  auto* o = static_cast<std::pair<Outline, int>*>(data);
  if (type == MD_BLOCK_DOC) {
    return 0;
  }
  const unsigned level =
      type == MD_BLOCK_H ? static_cast<MD_BLOCK_H_DETAIL*>(detail)->level : 0;
  if (level == 1 && o->second == 0) {
    ++o->first.TopH1;
  } else if (o->first.TopH1 == 0 && type != MD_BLOCK_HTML) {
    o->first.TextBeforeH1 = true;
  }
  o->first.TopH2 += level == 2 && o->second == 0;
  if (type == MD_BLOCK_QUOTE || type == MD_BLOCK_LI) {
    ++o->second;
  }
  return 0;
}

int CountLeave(MD_BLOCKTYPE type, void*, void* data) {
  auto* o = static_cast<std::pair<Outline, int>*>(data);
  if (type == MD_BLOCK_QUOTE || type == MD_BLOCK_LI) {
    --o->second;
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

CellAlign AlignOf(MD_ALIGN align) {
  switch (align) {
    case MD_ALIGN_LEFT:
      return CellAlign::Left;
    case MD_ALIGN_CENTER:
      return CellAlign::Center;
    case MD_ALIGN_RIGHT:
      return CellAlign::Right;
    default:
      return CellAlign::Default;
  }
}

class MarkdownReader {
 public:
  MarkdownReader(std::string_view document, const ManuscriptSource& source,
                 Manuscript* out)
      : Document(document), Out(out), Lay(source, out), Source(source) {}

  bool Parse(std::string* error);

  // The callbacks of the parser.
  int EnterBlock(MD_BLOCKTYPE type, void* detail);
  int LeaveBlock(MD_BLOCKTYPE type, void* detail);
  int EnterSpan(MD_SPANTYPE type, void* detail);
  int LeaveSpan(MD_SPANTYPE type, void* detail);
  int Text(MD_TEXTTYPE type, const char* text, std::size_t size);

 private:
  // How often HTML of one kind was left out, and where first.
  struct HtmlTally {
    std::size_t Count = 0;
    SourcePlace First = {};
  };

  SourcePlace PlaceOf(const char* text);
  void LocateHeading();
  std::string Address(const MD_ATTRIBUTE& attribute);
  void NoteHtml(const char* text, std::size_t size);
  bool IsTextless(std::string_view html) const;
  void HtmlBlock();
  void EndHtmlBlock();
  bool TableClosedLater(const char* after) const;
  void GatherEnter(MD_BLOCKTYPE type, void* detail);
  void GatherLeave(MD_BLOCKTYPE type);
  void GatherSpan(MD_SPANTYPE type, void* detail, bool enter);
  void GatherText(MD_TEXTTYPE type, const char* text, std::size_t size);
  void InlineHtml(const char* text, std::size_t size);
  void AppendCode(const char* text, std::size_t size);
  void CodeIndentFromSource(const char* text);
  int Result() const { return Lay.Stopped() ? 1 : 0; }

  std::string_view Document;
  Manuscript* Out;
  Layout Lay;
  const ManuscriptSource& Source;
  std::vector<std::size_t> LineStarts;
  std::size_t CachedOffset = 0;  // A place found before, to count on from.
  SourcePlace CachedPlace = {};

  std::size_t CodeIndent = 0;  // Blanks the parser gave for a code line.
  bool InHtmlBlock = false;
  std::string HtmlText;  // Of the block, whole.
  SourcePlace HtmlPlace = {};
  HtmlWalker Walker{&Lay};
  std::map<std::string, HtmlTally> Html;
  // A table that an HTML block leaves open, its cells written in Markdown
  // between blocks of HTML (as READMEs do): its blocks and the Markdown
  // between them, as HTML, read as one block once the table closes.
  bool Gathering = false;
  std::string Gathered;
  SourcePlace GatheredPlace = {};
  const char* HtmlEnd = nullptr;  // Of the block's text in the document.
  int GatheredHeading = 0;
  std::size_t ImageAlt = 0;  // Where an image's text begins in Gathered.
  std::string ImageSource;
};

SourcePlace MarkdownReader::PlaceOf(const char* text) {
  if (text < Document.data() || text > Document.data() + Document.size()) {
    return Lay.LastPlace();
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
  Lay.Locate(CachedPlace);
  return CachedPlace;
}

// The parser gives a heading no place of its own, and one without words
// has none from its text: its line is the next that begins with #.
void MarkdownReader::LocateHeading() {
  const SourcePlace last = Lay.LastPlace();
  for (std::size_t line =
           CachedOffset == 0 ? 0 : static_cast<std::size_t>(last.Line);
       line < LineStarts.size(); ++line) {
    std::size_t p = LineStarts[line];
    while (p < Document.size() && Document[p] == ' ') {
      ++p;
    }
    if (p < Document.size() && Document[p] == '#') {
      Lay.Locate({static_cast<int>(line + 1),
                  static_cast<int>(p - LineStarts[line] + 1)});
      return;
    }
  }
}

// A link's address: its references decoded.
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
  return utf8;
}

void MarkdownReader::NoteHtml(const char* text, std::size_t size) {
  HtmlTally& tally = Html[HtmlKind(std::string_view(text, size))];
  if (tally.Count++ == 0) {
    tally.First = PlaceOf(text);
  }
}

void MarkdownReader::AppendCode(const char* text, std::size_t size) {
  Lay.CodeText(std::string_view(text, size), PlaceOf(text));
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
          AppendCode(" ", 1);
        }
        ++p;
      }
      if (p < offset) {
        AppendCode(Document.data() + p, offset - p);
      }
      return;
    }
  }
  for (std::size_t k = 0; k < blanks; ++k) {
    AppendCode(" ", 1);
  }
}

// Whether a piece of HTML has no text to show: a comment, a script, a
// style, an instruction or a declaration.
bool MarkdownReader::IsTextless(std::string_view html) const {
  const std::string kind = HtmlKind(html);
  return kind == "comment" || kind == "processing instruction" ||
         kind == "declaration" || kind == "CDATA section" ||
         kind == "<script>" || kind == "<style>" || kind == "<template>" ||
         kind == "<noscript>";
}

namespace {

// Tables the HTML opens and does not close.
int OpenTables(std::string_view html) {
  int open = 0;
  const std::string lower = Lower(html);
  for (std::size_t at = lower.find("table"); at != std::string::npos;
       at = lower.find("table", at + 5)) {
    const bool named = at + 5 >= lower.size() ||
                       std::string_view(" \t\r\n>/").find(lower[at + 5]) !=
                           std::string_view::npos;
    if (named && at >= 1 && lower[at - 1] == '<') {
      ++open;
    } else if (named && at >= 2 && lower.compare(at - 2, 2, "</") == 0) {
      --open;
    }
  }
  return open;
}

void AppendEscaped(std::string_view text, std::string* html) {
  for (char c : text) {
    switch (c) {
      case '&':
        *html += "&amp;";
        break;
      case '<':
        *html += "&lt;";
        break;
      case '>':
        *html += "&gt;";
        break;
      case '"':
        *html += "&quot;";
        break;
      default:
        *html += c;
    }
  }
}

}  // namespace

// Whether the document closes a table somewhere after `after`.
bool MarkdownReader::TableClosedLater(const char* after) const {
  const auto from = static_cast<std::size_t>(
      std::clamp(after, Document.data(), Document.data() + Document.size()) -
      Document.data());
  return OpenTables(Document.substr(from)) < 0;
}

// The end of an HTML block: read now, or gathered with what follows while
// it leaves a table open that the document closes later.
void MarkdownReader::EndHtmlBlock() {
  if (!Gathering) {
    if (OpenTables(HtmlText) > 0 && HtmlEnd != nullptr &&
        TableClosedLater(HtmlEnd)) {
      Gathering = true;
      Gathered = HtmlText;
      GatheredPlace = HtmlPlace;
      return;
    }
    HtmlBlock();
    return;
  }
  Gathered += HtmlText;
  if (OpenTables(Gathered) <= 0) {
    Gathering = false;
    HtmlText = std::move(Gathered);
    Gathered.clear();
    HtmlPlace = GatheredPlace;
    HtmlBlock();
  }
}

void MarkdownReader::GatherEnter(MD_BLOCKTYPE type, void* detail) {
  switch (type) {
    case MD_BLOCK_QUOTE:
      Gathered += "<blockquote>";
      break;
    case MD_BLOCK_UL:
      Gathered += "<ul>";
      break;
    case MD_BLOCK_OL:
      Gathered +=
          "<ol start=\"" +
          std::to_string(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start) +
          "\">";
      break;
    case MD_BLOCK_LI: {
      const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
      Gathered += "<li>";
      if (d->is_task) {
        Gathered += d->task_mark == ' ' ? "<input type=\"checkbox\">"
                                        : "<input type=\"checkbox\" checked>";
      }
      break;
    }
    case MD_BLOCK_HR:
      Gathered += "<hr>";
      break;
    case MD_BLOCK_H:
      GatheredHeading =
          static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
      Gathered += "<h" + std::to_string(GatheredHeading) + ">";
      break;
    case MD_BLOCK_CODE:
      Gathered += "<pre>\n";
      break;
    case MD_BLOCK_HTML:
      InHtmlBlock = true;
      HtmlText.clear();
      HtmlEnd = nullptr;
      break;
    case MD_BLOCK_P:
      Gathered += "<p>";
      break;
    case MD_BLOCK_TABLE:
      Gathered += "<table>";
      break;
    case MD_BLOCK_THEAD:
      Gathered += "<thead>";
      break;
    case MD_BLOCK_TBODY:
      Gathered += "<tbody>";
      break;
    case MD_BLOCK_TR:
      Gathered += "<tr>";
      break;
    case MD_BLOCK_TH:
      Gathered += "<th>";
      break;
    case MD_BLOCK_TD:
      Gathered += "<td>";
      break;
    default:
      break;
  }
}

void MarkdownReader::GatherLeave(MD_BLOCKTYPE type) {
  switch (type) {
    case MD_BLOCK_QUOTE:
      Gathered += "</blockquote>";
      break;
    case MD_BLOCK_UL:
      Gathered += "</ul>";
      break;
    case MD_BLOCK_OL:
      Gathered += "</ol>";
      break;
    case MD_BLOCK_LI:
      Gathered += "</li>";
      break;
    case MD_BLOCK_CODE:
      Gathered += "</pre>";
      break;
    case MD_BLOCK_HTML:
      InHtmlBlock = false;
      EndHtmlBlock();
      break;
    case MD_BLOCK_P:
      Gathered += "</p>";
      break;
    case MD_BLOCK_TABLE:
      Gathered += "</table>";
      break;
    case MD_BLOCK_THEAD:
      Gathered += "</thead>";
      break;
    case MD_BLOCK_TBODY:
      Gathered += "</tbody>";
      break;
    case MD_BLOCK_TR:
      Gathered += "</tr>";
      break;
    case MD_BLOCK_TH:
      Gathered += "</th>";
      break;
    case MD_BLOCK_TD:
      Gathered += "</td>";
      break;
    case MD_BLOCK_H:
      Gathered += "</h" + std::to_string(GatheredHeading) + ">";
      break;
    default:
      break;
  }
}

void MarkdownReader::GatherSpan(MD_SPANTYPE type, void* detail, bool enter) {
  switch (type) {
    case MD_SPAN_STRONG:
      Gathered += enter ? "<strong>" : "</strong>";
      break;
    case MD_SPAN_EM:
      Gathered += enter ? "<em>" : "</em>";
      break;
    case MD_SPAN_CODE:
      Gathered += enter ? "<code>" : "</code>";
      break;
    case MD_SPAN_DEL:
      Gathered += enter ? "<s>" : "</s>";
      break;
    case MD_SPAN_A:
      if (enter) {
        Gathered += "<a href=\"";
        AppendEscaped(Address(static_cast<MD_SPAN_A_DETAIL*>(detail)->href),
                      &Gathered);
        Gathered += "\">";
      } else {
        Gathered += "</a>";
      }
      break;
    case MD_SPAN_IMG:
      // Its text is its alt, gathered first and then put in the tag.
      if (enter) {
        ImageSource = Address(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
        ImageAlt = Gathered.size();
      } else {
        std::string alt = Gathered.substr(ImageAlt);
        Gathered.resize(ImageAlt);
        Gathered += "<img src=\"";
        AppendEscaped(ImageSource, &Gathered);
        Gathered += "\" alt=\"" + alt + "\">";
      }
      break;
    default:
      break;
  }
}

void MarkdownReader::GatherText(MD_TEXTTYPE type, const char* text,
                                std::size_t size) {
  const std::string_view part(text, size);
  switch (type) {
    case MD_TEXT_NULLCHAR:
      break;
    case MD_TEXT_BR:
      Gathered += "<br>";
      break;
    case MD_TEXT_SOFTBR:
      Gathered += '\n';
      break;
    case MD_TEXT_HTML:
    case MD_TEXT_ENTITY:
      Gathered += part;  // HTML already.
      break;
    default:
      AppendEscaped(part, &Gathered);
      break;
  }
}

// A block of HTML goes through the HTML reader as a page's body does; one
// that begins with a comment may go on with text.
void MarkdownReader::HtmlBlock() {
  if (IsTextless(HtmlText)) {
    NoteHtml(HtmlText.data(), HtmlText.size());
    Lay.Locate(HtmlPlace);
  }
  const std::size_t before = Out->Lines.size();
  xmlDoc* doc = ParseHtmlDocument(HtmlText);
  xmlNode* root = doc == nullptr ? nullptr : xmlDocGetRootElement(doc);
  if (root != nullptr) {
    const xmlNode* body = FindElement(root, "body");
    Walker.LineOffset = HtmlPlace.Line - 1;
    Walker.WalkChildren(body == nullptr ? root : body);
    Walker.LineOffset = 0;
    Lay.Boundary();
    if (Out->Lines.size() != before) {
      Lay.SpaceAfter();
    }
  }
  xmlFreeDoc(doc);
}

// One tag inside a paragraph: its start (parsed by libxml2 alone) opens a
// style, a link or an image; its end closes what it opened.
void MarkdownReader::InlineHtml(const char* text, std::size_t size) {
  const std::string_view html(text, size);
  const SourcePlace where = PlaceOf(text);
  if (IsTextless(html)) {
    NoteHtml(text, size);
    return;
  }
  const std::string kind = HtmlKind(html);
  if (html.starts_with("</")) {
    Walker.CloseInline(kind.size() > 2 ? kind.substr(1, kind.size() - 2)
                                       : kind);
    return;
  }
  xmlDoc* doc = htmlReadMemory(text, static_cast<int>(size), nullptr, "UTF-8",
                               HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                   HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                   HTML_PARSE_NOIMPLIED);
  const xmlNode* element = doc == nullptr ? nullptr : xmlDocGetRootElement(doc);
  if (element != nullptr) {
    Walker.OpenInline(element, where);
  }
  xmlFreeDoc(doc);
}

int MarkdownReader::EnterBlock(MD_BLOCKTYPE type, void* detail) {
  if (Gathering) {
    GatherEnter(type, detail);
    return Result();
  }
  Walker.CloseAllInline();
  switch (type) {
    case MD_BLOCK_DOC:
      break;
    case MD_BLOCK_QUOTE:
      Lay.BeginQuote();
      break;
    case MD_BLOCK_UL:
      Lay.BeginList(false, 1,
                    static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0);
      break;
    case MD_BLOCK_OL: {
      const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
      Lay.BeginList(true, d->start, d->is_tight != 0);
      break;
    }
    case MD_BLOCK_LI: {
      const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
      Lay.BeginItem(d->is_task ? (d->task_mark == ' ' ? ' ' : 'x') : 0);
      break;
    }
    case MD_BLOCK_HR:
      Lay.Rule();
      break;
    case MD_BLOCK_H:
      LocateHeading();
      Lay.BeginHeading(
          static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level));
      break;
    case MD_BLOCK_CODE:
      CodeIndent = 0;
      Lay.BeginCode();
      break;
    case MD_BLOCK_HTML:
      Lay.Boundary();
      InHtmlBlock = true;
      HtmlText.clear();
      break;
    case MD_BLOCK_P:
      Lay.BeginParagraph();
      break;
    case MD_BLOCK_TABLE:
      Lay.BeginTable();
      break;
    case MD_BLOCK_THEAD:
      Lay.Boundary();
      Lay.BeginTableHead();
      break;
    case MD_BLOCK_TBODY:
      Lay.Boundary();
      break;
    case MD_BLOCK_TR:
      Lay.BeginRow();
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      Lay.BeginCell(type == MD_BLOCK_TH,
                    AlignOf(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align));
      break;
  }
  return Result();
}

int MarkdownReader::LeaveBlock(MD_BLOCKTYPE type, void*) {
  if (Gathering && type != MD_BLOCK_DOC) {
    GatherLeave(type);
    return Result();
  }
  if (Gathering) {
    // The document ends first: what was gathered is read as it is.
    Gathering = false;
    HtmlText = std::move(Gathered);
    Gathered.clear();
    HtmlPlace = GatheredPlace;
    HtmlBlock();
  }
  Walker.CloseAllInline();
  switch (type) {
    case MD_BLOCK_DOC:
      Lay.EndDocument();
      break;
    case MD_BLOCK_QUOTE:
      Lay.EndQuote();
      break;
    case MD_BLOCK_LI:
      Lay.EndItem();
      break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      Lay.EndList();
      break;
    case MD_BLOCK_H:
      Lay.EndHeading();
      break;
    case MD_BLOCK_CODE:
      Lay.EndCode();
      break;
    case MD_BLOCK_HTML:
      Lay.Boundary();
      InHtmlBlock = false;
      EndHtmlBlock();
      break;
    case MD_BLOCK_P:
      Lay.EndParagraph();
      break;
    case MD_BLOCK_TABLE:
      Lay.EndTable();
      break;
    case MD_BLOCK_THEAD:
      Lay.Boundary();
      Lay.EndTableHead();
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      Lay.EndCell();
      break;
    default:
      Lay.Boundary();
      break;
  }
  return Result();
}

int MarkdownReader::EnterSpan(MD_SPANTYPE type, void* detail) {
  if (Gathering) {
    GatherSpan(type, detail, true);
    return 0;
  }
  switch (type) {
    case MD_SPAN_STRONG:
      Lay.BeginStyle(Style::Bold);
      break;
    case MD_SPAN_EM:
      Lay.BeginStyle(Style::Italic);
      break;
    case MD_SPAN_CODE:
      Lay.BeginStyle(Style::Underline);
      break;
    case MD_SPAN_A:
      Lay.BeginLink(Address(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
      break;
    case MD_SPAN_IMG:
      Lay.BeginImage();
      break;
    default:
      Lay.PlainSpan();
      break;
  }
  return 0;
}

int MarkdownReader::LeaveSpan(MD_SPANTYPE type, void* detail) {
  if (Gathering) {
    GatherSpan(type, detail, false);
    return 0;
  }
  switch (type) {
    case MD_SPAN_STRONG:
      Lay.EndStyle(Style::Bold);
      break;
    case MD_SPAN_EM:
      Lay.EndStyle(Style::Italic);
      break;
    case MD_SPAN_CODE:
      Lay.EndStyle(Style::Underline);
      break;
    case MD_SPAN_A:
      Lay.EndLink();
      break;
    case MD_SPAN_IMG:
      Lay.EndImage();
      break;
    default:
      break;
  }
  return 0;
}

int MarkdownReader::Text(MD_TEXTTYPE type, const char* text, std::size_t size) {
  // Nothing past the document's end is text, whatever the parser says.
  const char* end = Document.data() + Document.size();
  if (text >= Document.data() && text <= end) {
    size = std::min(size, static_cast<std::size_t>(end - text));
  }
  if (InHtmlBlock) {
    // Each line of the block comes as a text of its own; the block is one.
    if (HtmlText.empty()) {
      HtmlPlace = PlaceOf(text);
      HtmlEnd = nullptr;
    }
    if (text >= Document.data() && text <= end) {
      HtmlEnd = text + size;
    }
    HtmlText.append(text, size);
    return 0;
  }
  if (Gathering) {
    GatherText(type, text, size);
    return 0;
  }
  if (Lay.InCode()) {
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
        AppendCode(text + from, i - from);
        if (i < size) {
          Lay.EndCodeLine();
        }
        from = i + 1;
      }
    }
    return Result();
  }
  if (type == MD_TEXT_HTML) {
    InlineHtml(text, size);
    return Result();
  }
  switch (type) {
    case MD_TEXT_NULLCHAR:
      break;  // Refused before the parse.
    case MD_TEXT_BR:
      Lay.HardBreak();
      break;
    case MD_TEXT_SOFTBR:
      Lay.SoftBreak();
      break;
    case MD_TEXT_ENTITY: {
      char32_t code = 0;
      const SourcePlace where = PlaceOf(text);
      if (!DecodeEntity(std::string_view(text, size), &code)) {
        Lay.Text(std::string_view(text, size), where, false);
      } else {
        Lay.Character(code, where);
      }
      break;
    }
    default:
      Lay.Text(std::string_view(text, size), PlaceOf(text),
               type == MD_TEXT_CODE);
      break;
  }
  return Result();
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

// md4c over `text` with the extensions Markdown writers use. A parse that
// md4c gives up by itself has run out of memory.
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
  if (md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, data) <
      0) {
    OutOfMemory();
  }
}

bool MarkdownReader::Parse(std::string* error) {
  ParseReport& messages = Lay.Messages();
  LineStarts.push_back(0);
  for (std::size_t i = 0; i < Document.size(); ++i) {
    if (Document[i] == '\n') {
      LineStarts.push_back(i + 1);
    }
  }
  // A line of the source is about a line of the book (code, tables, short
  // paragraphs; a table or a code block adds a few of its own). Room
  // reserved for a quarter more, never touched unless used, spares most
  // books the growth that holds every line twice while they move.
  Out->Lines.reserve(Out->Lines.size() + LineStarts.size() +
                     LineStarts.size() / 4);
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
        messages.Error(static_cast<int>(line + 1), column,
                       "the bytes are not UTF-8 (a code page 437 file needs "
                       "--cp437)");
        break;
      }
      if (code == 0) {
        messages.Error(static_cast<int>(line + 1), column,
                       "a NUL byte; a Markdown text cannot hold character 0");
      }
      ++column;
    }
  }
  if (messages.HasErrors()) {
    *error = messages.Finish(&Out->Warnings, &Out->Replacements);
    return false;
  }
  FrontMatter front;
  const std::size_t bodyStart =
      ReadFrontMatter(Document, Source, &messages, &Out->Settings, &front);
  Lay.SetWrapOff(front.WrapOff);
  FillBanner(&messages, &Out->Settings);
  const std::string_view body = Document.substr(bodyStart);
  std::pair<Outline, int> shape;  // And the depth of containers.
  RunParser(body, CountEnter, CountLeave, IgnoreSpan, IgnoreSpan, IgnoreText,
            &shape);
  Lay.SetOutline(shape.first);
  RunParser(body, OnEnterBlock, OnLeaveBlock, OnEnterSpan, OnLeaveSpan, OnText,
            this);

  FillInformation(front.Author, &messages, &Out->Settings);
  std::vector<std::pair<std::string, HtmlTally>> html(Html.begin(), Html.end());
  std::sort(html.begin(), html.end(), [](const auto& a, const auto& b) {
    return a.second.First.Line != b.second.First.Line
               ? a.second.First.Line < b.second.First.Line
               : a.second.First.Column < b.second.First.Column;
  });
  for (const auto& [kind, tally] : html) {
    messages.Warning(tally.First.Line, tally.First.Column,
                     "HTML " + kind + " left out (" + Grouped(tally.Count) +
                         (tally.Count == 1 ? " time)" : " times)"));
  }
  return FinishParse(Out, "the document has no text", messages, error);
}

}  // namespace

bool IsMarkdownName(std::string_view path) {
  const std::string lower = Lower(path);
  return lower.ends_with(".md") || lower.ends_with(".markdown");
}

bool ParseMarkdown(std::string_view bytes, const ManuscriptSource& source,
                   Manuscript* out, std::string* error) {
  return ParseMarkdownOwned(std::string(bytes), source, out, error);
}

bool ParseMarkdownOwned(std::string bytes, const ManuscriptSource& source,
                        Manuscript* out, std::string* error) {
  *out = Manuscript{};
  // The document has NUL bytes after its end: md4c 0.4.8 reads a byte past
  // the end of some documents that end inside a link.
  constexpr std::size_t Padding = 16;
  std::string document;
  if (source.Cp437) {
    for (char c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      AppendUtf8(byte < 0x80 ? byte : Cp437ToUnicode(byte), document);
    }
    bytes = {};
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
      bytes.erase(0, 3);
    }
    document = std::move(bytes);
  }
  const std::size_t size = document.size();
  document.append(Padding, '\0');
  MarkdownReader reader(std::string_view(document.data(), size), source, out);
  return reader.Parse(error);
}

}  // namespace quire
