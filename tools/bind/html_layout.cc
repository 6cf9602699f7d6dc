#include "tools/bind/html_layout.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>

#include "tools/bind/characters.h"
#include "tools/bind/out_of_memory.h"

namespace quire {
namespace {

std::string_view NameOf(const xmlNode* node) {
  return node->name == nullptr ? std::string_view()
                               : reinterpret_cast<const char*>(node->name);
}

bool IsOneOf(std::string_view name,
             std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// What has no text for a reader: left out without a word.
bool IsLeftOut(std::string_view name) {
  return IsOneOf(name, {"head",  "script", "style",  "template", "noscript",
                        "svg",   "iframe", "select", "input",    "canvas",
                        "audio", "video",  "object", "embed",    "map",
                        "title", "meta",   "link",   "base",     "rp"});
}

// Blocks that only group others: their text starts and ends a line.
bool IsGrouping(std::string_view name) {
  return IsOneOf(
      name,
      {"html",       "body",     "div",        "section", "article",  "main",
       "header",     "footer",   "nav",        "aside",   "center",   "form",
       "fieldset",   "legend",   "hgroup",     "dialog",  "figure",   "details",
       "search",     "frameset", "noframes",   "tbody",   "thead",    "tfoot",
       "tr",         "ul",       "ol",         "menu",    "dir",      "li",
       "dl",         "dd",       "blockquote", "pre",     "table",    "address",
       "figcaption", "caption",  "summary",    "dt",      "p",        "hr",
       "h1",         "h2",       "h3",         "h4",      "h5",       "h6",
       "th",         "td",       "listing",    "xmp",     "plaintext"});
}

int HeadingLevelOf(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'
             ? name[1] - '0'
             : 0;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether anything shows inside `node`: a word or an image.
bool HasContent(const xmlNode* node) {
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      for (const xmlChar* c = n->content; c != nullptr && *c != 0; ++c) {
        if (!IsBlank(static_cast<char>(*c))) {
          return true;
        }
      }
    } else if (n->type == XML_ELEMENT_NODE && !IsLeftOut(NameOf(n)) &&
               (NameOf(n) == "img" || NameOf(n) == "hr" || HasContent(n))) {
      return true;
    }
  }
  return false;
}

// Whether nothing that shows comes after `node` in its parent.
bool LastInParent(const xmlNode* node) {
  for (const xmlNode* n = node->next; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE &&
        (NameOf(n) == "br" || NameOf(n) == "img" || HasContent(n))) {
      return false;
    }
    if (n->type == XML_TEXT_NODE && n->content != nullptr) {
      for (const xmlChar* c = n->content; *c != 0; ++c) {
        if (!IsBlank(static_cast<char>(*c))) {
          return false;
        }
      }
    }
  }
  return true;
}

void AppendText(const xmlNode* node, std::string* out) {
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content != nullptr) {
        *out += reinterpret_cast<const char*>(n->content);
      }
    } else if (n->type == XML_ELEMENT_NODE && !IsLeftOut(NameOf(n))) {
      const bool block = IsGrouping(NameOf(n)) || NameOf(n) == "br";
      if (block) {
        *out += ' ';
      }
      if (NameOf(n) == "img") {
        *out += Attribute(n, "alt");
      }
      AppendText(n, out);
      if (block) {
        *out += ' ';
      }
    }
  }
}

CellAlign AlignOf(const xmlNode* cell) {
  std::string align = Lower(Attribute(cell, "align"));
  const std::string style = Lower(Attribute(cell, "style"));
  const std::size_t at = style.find("text-align");
  if (at != std::string::npos) {
    const std::size_t colon = style.find(':', at);
    if (colon != std::string::npos) {
      std::size_t from = colon + 1;
      while (from < style.size() && style[from] == ' ') {
        ++from;
      }
      align = style.substr(from, style.find_first_of("; ", from) - from);
    }
  }
  return align == "right"    ? CellAlign::Right
         : align == "center" ? CellAlign::Center
         : align == "left"   ? CellAlign::Left
                             : CellAlign::Default;
}

// A number attribute such as colspan, within `low` and `high`.
int NumberAttribute(const xmlNode* node, const char* name, int low, int high,
                    int otherwise) {
  const std::string text = Attribute(node, name);
  if (text.empty()) {
    return otherwise;
  }
  long value = 0;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  i += negative;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') {
    return otherwise;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<long>(value * 10 + (text[i] - '0'), 1'000'000'000);
  }
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long>(value, low, high));
}

constexpr int ParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                             HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

bool ValidUtf8(std::string_view bytes) {
  for (std::size_t p = 0; p < bytes.size();) {
    char32_t code = 0;
    if (!DecodeUtf8(bytes, &p, &code)) {
      return false;
    }
  }
  return true;
}

}  // namespace

xmlDoc* ParseHtmlDocument(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    return nullptr;
  }
  const bool utf8 = ValidUtf8(bytes);
  return htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                        utf8 ? "UTF-8" : nullptr, ParseOptions);
}

std::string Attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->name != nullptr &&
        std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
      std::string value;
      for (const xmlNode* t = a->children; t != nullptr; t = t->next) {
        if (t->content != nullptr) {
          value += reinterpret_cast<const char*>(t->content);
        }
      }
      return value;
    }
  }
  return {};
}

std::string TextOf(const xmlNode* node) {
  std::string raw;
  AppendText(node, &raw);
  std::string out;
  bool blank = true;
  for (char c : raw) {
    if (IsBlank(c)) {
      if (!blank) {
        out += ' ';
      }
      blank = true;
    } else {
      out += c;
      blank = false;
    }
  }
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

xmlNode* FindElement(xmlNode* node, std::string_view name) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) {
      continue;
    }
    if (NameOf(n) == name) {
      return n;
    }
    if (xmlNode* found = FindElement(n->children, name)) {
      return found;
    }
  }
  return nullptr;
}

bool IsNoteRef(const xmlNode* node) {
  const std::string type = Attribute(node, "epub:type");
  return type.find("noteref") != std::string::npos ||
         Attribute(node, "role") == "doc-noteref";
}

namespace {

bool IsContainer(std::string_view name) {
  return IsOneOf(name, {"blockquote", "li", "table", "dd", "dt", "p", "pre"});
}

void CountNode(const xmlNode* n, int depth, Outline* shape) {
  if (n->type == XML_TEXT_NODE && shape->TopH1 == 0 && n->content != nullptr) {
    for (const xmlChar* c = n->content; *c != 0; ++c) {
      shape->TextBeforeH1 |= !IsBlank(static_cast<char>(*c));
    }
  }
  if (n->type != XML_ELEMENT_NODE || IsLeftOut(NameOf(n))) {
    return;
  }
  const int level = HeadingLevelOf(NameOf(n));
  if (level == 1 && depth == 0) {
    ++shape->TopH1;
    return;
  }
  if (level == 2 && depth == 0) {
    shape->TopH2 += 1;
    shape->TextBeforeH1 |= shape->TopH1 == 0;
    return;
  }
  if (NameOf(n) == "img" && shape->TopH1 == 0) {
    shape->TextBeforeH1 = true;
  }
  const int inner = depth + (IsContainer(NameOf(n)) ? 1 : 0);
  for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
    CountNode(c, inner, shape);
  }
}

}  // namespace

Outline OutlineOf(const xmlNode* body) {
  Outline shape;
  if (body != nullptr) {
    for (const xmlNode* n = body->children; n != nullptr; n = n->next) {
      CountNode(n, 0, &shape);
    }
  }
  return shape;
}

namespace {

// The state of a parse that hands its body over (ParseHtmlStream), kept in
// the parser's context.
struct Stream {
  HtmlReader* Reader;
  startElementSAXFunc Start;
  endElementSAXFunc End;
  xmlNode* Root = nullptr;
  xmlNode* Body = nullptr;
  struct Frame {
    xmlNode* Node = nullptr;
    // The child handed over last, left empty in the tree while it is the
    // last: the parser looks at the last child it appends to.
    xmlNode* Kept = nullptr;
  };
  std::vector<Frame> Open = {};  // Taken open, the body first.
  uint32_t Elements = 0;         // Started so far.
};

Stream* StreamOf(void* context) {
  return static_cast<Stream*>(
      static_cast<htmlParserCtxtPtr>(context)->_private);
}

void Free(xmlNode* node) {
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

// Hands over the children of the innermost open element that are done: up
// to `until` (a child just begun), or all when the element ends.
void Drain(Stream* stream, const xmlNode* until, bool ending) {
  Stream::Frame& frame = stream->Open.back();
  while (xmlNode* n = frame.Node->children) {
    if (n == until) {
      return;
    }
    if (n == frame.Kept) {
      if (n->next == nullptr && !ending) {
        return;
      }
      frame.Kept = nullptr;
      Free(n);
      continue;
    }
    if (!ending && n->type == XML_ELEMENT_NODE && NameOf(n) == "br" &&
        LastInParent(n)) {
      return;  // A line break waits for what follows it.
    }
    if (!ending && n->next == nullptr && n->type != XML_ELEMENT_NODE) {
      return;  // Text may still grow.
    }
    stream->Reader->Whole(n);
    if (!ending && n->next == nullptr) {
      xmlFreeNodeList(n->children);
      n->children = nullptr;
      n->last = nullptr;
      frame.Kept = n;
      return;
    }
    Free(n);
  }
}

void StreamStart(void* context, const xmlChar* name, const xmlChar** atts) {
  auto* parser = static_cast<htmlParserCtxtPtr>(context);
  Stream* stream = StreamOf(context);
  const xmlNode* before = parser->node;
  stream->Start(context, name, atts);
  xmlNode* node = parser->node;
  if (node == nullptr || node == before || node->type != XML_ELEMENT_NODE) {
    return;  // Nothing was made.
  }
  node->_private =
      reinterpret_cast<void*>(static_cast<uintptr_t>(++stream->Elements));
  stream->Reader->Started(node);
  if (stream->Root == nullptr &&
      node->parent == reinterpret_cast<xmlNode*>(parser->myDoc)) {
    stream->Root = node;
  }
  if (stream->Open.empty()) {
    if (stream->Body == nullptr && stream->Root != nullptr &&
        node->parent == stream->Root && NameOf(node) == "body") {
      stream->Body = node;
      stream->Open.push_back({.Node = node});
      stream->Reader->Open(node, true);
    }
    return;
  }
  xmlNode* parent = stream->Open.back().Node;
  if (node->parent != parent) {
    return;  // Within a child held whole.
  }
  Drain(stream, node, false);
  if (parent->children == node && stream->Reader->Open(node, false)) {
    stream->Open.push_back({.Node = node});
  }
}

void Finish(Stream* stream) {
  Drain(stream, nullptr, true);
  xmlNode* node = stream->Open.back().Node;
  stream->Reader->Close(node, node == stream->Body);
  stream->Open.pop_back();
  if (!stream->Open.empty()) {
    stream->Open.back().Kept = node;
  }
}

void StreamEnd(void* context, const xmlChar* name) {
  auto* parser = static_cast<htmlParserCtxtPtr>(context);
  Stream* stream = StreamOf(context);
  const xmlNode* node = parser->node;
  stream->End(context, name);
  if (stream->Open.empty() || node == nullptr || parser->node == node) {
    return;
  }
  if (node == stream->Open.back().Node) {
    Finish(stream);
  } else if (node->parent == stream->Open.back().Node) {
    Drain(stream, nullptr, false);
  }
}

}  // namespace

xmlDoc* ParseHtmlStream(std::string_view bytes, HtmlReader* reader,
                        const xmlNode** body) {
  *body = nullptr;
  if (!HtmlStreaming || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    return ParseHtmlDocument(bytes);
  }
  // As htmlReadMemory, with the parser's element events seen first.
  xmlInitParser();
  htmlParserCtxtPtr parser =
      htmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (parser == nullptr) {
    return nullptr;
  }
  Stream stream{reader, parser->sax->startElement, parser->sax->endElement};
  parser->sax->startElement = StreamStart;
  parser->sax->endElement = StreamEnd;
  parser->_private = &stream;
  htmlCtxtUseOptions(parser, ParseOptions);
  if (ValidUtf8(bytes)) {
    if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8")) {
      xmlSwitchToEncoding(parser, utf8);
      if (parser->input->encoding != nullptr) {
        xmlFree(const_cast<xmlChar*>(parser->input->encoding));
      }
      parser->input->encoding =
          xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    }
  }
  htmlParseDocument(parser);
  while (!stream.Open.empty()) {
    Finish(&stream);  // A parse given up: what it held open ends.
  }
  xmlDoc* doc = parser->myDoc;
  parser->myDoc = nullptr;
  const bool noMemory = parser->errNo == XML_ERR_NO_MEMORY;
  if (parser->dictNames != 0 && doc != nullptr && doc->dict == parser->dict) {
    parser->dict = nullptr;
  }
  htmlFreeParserCtxt(parser);
  if (noMemory) {
    OutOfMemory();
  }
  *body = stream.Body;
  return doc;
}

uint32_t HtmlOrdinal(const xmlNode* node) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node->_private));
}

namespace {

bool IsListName(std::string_view name) {
  return name == "ul" || name == "ol" || name == "menu" || name == "dir";
}

bool IsRowGroup(std::string_view name) {
  return name == "thead" || name == "tbody" || name == "tfoot";
}

bool IsElement(const xmlNode* node, std::string_view name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         NameOf(node) == name;
}

// The table whose rows `row` is one of (as the walk of a whole table
// gathers them: under the table and its thead, tbody and tfoot), and
// whether it is a head row; null when it is no row.
const xmlNode* TableOfRow(const xmlNode* row, bool* head) {
  const xmlNode* p = row->parent;
  *head = IsElement(p, "thead");
  while (p != nullptr && p->type == XML_ELEMENT_NODE && IsRowGroup(NameOf(p))) {
    p = p->parent;
  }
  return IsElement(p, "table") ? p : nullptr;
}

}  // namespace

void PageLook::Started(const xmlNode* node) {
  const std::string_view name = NameOf(node);
  const xmlNode* parent = node->parent;
  if (name == "p" && parent != nullptr && parent->parent != nullptr &&
      parent->parent->type == XML_ELEMENT_NODE &&
      IsListName(NameOf(parent->parent))) {
    LooseLists.insert(HtmlOrdinal(parent->parent));
  }
  bool head = false;
  if (name == "tr") {
    if (const xmlNode* table = TableOfRow(node, &head)) {
      TableShape& shape = Tables[HtmlOrdinal(table)];
      if (shape.Rows++ == 0) {
        shape.FirstRow = HtmlOrdinal(node);
      }
      shape.AnyHead |= head;
    }
  }
  if (name == "caption" && IsElement(parent, "table")) {
    Tables[HtmlOrdinal(parent)].CaptionAfterRow |=
        Tables[HtmlOrdinal(parent)].Rows > 0;
  }
  if (IsElement(parent, "tr")) {
    if (const xmlNode* table = TableOfRow(parent, &head)) {
      TableShape& shape = Tables[HtmlOrdinal(table)];
      if (shape.FirstRow == HtmlOrdinal(parent) && name != "th") {
        shape.FirstAllHeaders = false;
      }
    }
  }
  if (name == "td" || name == "th") {
    // A cell anywhere under a row gives that row's table a cell.
    for (const xmlNode* p = parent; p != nullptr; p = p->parent) {
      if (IsElement(p, "tr")) {
        if (const xmlNode* table = TableOfRow(p, &head)) {
          Tables[HtmlOrdinal(table)].AnyCell = true;
        }
      }
    }
  }
}

bool PageLook::Open(const xmlNode* node, bool body) {
  CollectOne(node);
  if (body) {
    Levels.push_back({0, true});
    return true;
  }
  Level level = Levels.back();
  if (level.Counted) {
    // As CountNode, before the children.
    const std::string_view name = NameOf(node);
    const int heading = HeadingLevelOf(name);
    if (IsLeftOut(name)) {
      level.Counted = false;
    } else if (heading == 1 && level.Depth == 0) {
      ++Shape.TopH1;
      level.Counted = false;
    } else if (heading == 2 && level.Depth == 0) {
      Shape.TopH2 += 1;
      Shape.TextBeforeH1 |= Shape.TopH1 == 0;
      level.Counted = false;
    } else {
      if (name == "img" && Shape.TopH1 == 0) {
        Shape.TextBeforeH1 = true;
      }
      level.Depth += IsContainer(name) ? 1 : 0;
    }
  }
  Levels.push_back(level);
  return true;
}

void PageLook::Close(const xmlNode*, bool) {
  Levels.pop_back();
}

void PageLook::Whole(const xmlNode* node) {
  Collect(node);
  if (Levels.back().Counted) {
    CountNode(node, Levels.back().Depth, &Shape);
  }
}

void PageLook::CollectOne(const xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE) {
    return;
  }
  const std::string id = Attribute(node, "id");
  if (!id.empty()) {
    Ids.insert(Prefix + "#" + id);
  }
  if (IsNoteRef(node)) {
    const std::string href = Attribute(node, "href");
    if (!HashOnly || href.starts_with("#")) {
      Refs.push_back(Resolve(href));
    }
  }
}

void PageLook::Collect(const xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE) {
    return;
  }
  CollectOne(node);
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    Collect(n);
  }
}

bool NoteTexts::Wanted(const xmlNode* node) const {
  if (node->type != XML_ELEMENT_NODE) {
    return false;
  }
  const std::string id = Attribute(node, "id");
  if (id.empty()) {
    return false;
  }
  const std::string key = Prefix + "#" + id;
  return Needed->contains(key) && !Texts->contains(key);
}

bool NoteTexts::Open(const xmlNode* node, bool body) {
  return body || !Wanted(node);
}

void NoteTexts::Whole(const xmlNode* node) {
  if (Wanted(node)) {
    Texts->emplace(Prefix + "#" + Attribute(node, "id"), TextOf(node));
  }
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    Whole(n);
  }
}

SourcePlace HtmlWalker::PlaceOf(const xmlNode* node) const {
  const long line = xmlGetLineNo(const_cast<xmlNode*>(node));
  if (line <= 0) {
    return Lay->LastPlace();
  }
  const SourcePlace place{
      static_cast<int>(std::min<long>(line + LineOffset, INT32_MAX)), 1};
  Lay->Locate(place);
  return place;
}

void HtmlWalker::WalkChildren(const xmlNode* node) {
  if (node == nullptr) {
    return;  // A document of nothing: no root element.
  }
  for (const xmlNode* n = node->children; n != nullptr && !Lay->Stopped();
       n = n->next) {
    Walk(n);
  }
}

void HtmlWalker::Walk(const xmlNode* node) {
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      if (node->content != nullptr) {
        if (PreDepth > 0) {
          const std::string_view text(
              reinterpret_cast<const char*>(node->content));
          const SourcePlace where = PlaceOf(node);
          std::size_t from = 0;
          for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
              Lay->CodeText(text.substr(from, i - from), where);
              if (i < text.size()) {
                Lay->EndCodeLine();
              }
              from = i + 1;
            }
          }
        } else {
          Characters(reinterpret_cast<const char*>(node->content),
                     PlaceOf(node));
        }
      }
      break;
    case XML_ELEMENT_NODE:
      Element(node);
      break;
    default:
      break;  // Comments, instructions, declarations: no text.
  }
}

// A run of text, its blanks run together.
void HtmlWalker::Characters(const char* text, const SourcePlace& where) {
  std::string out;
  for (const char* c = text; *c != 0; ++c) {
    if (IsBlank(*c)) {
      if (!LastBlank) {
        out += ' ';
      }
      LastBlank = true;
    } else {
      out += *c;
      LastBlank = false;
    }
  }
  if (!out.empty()) {
    Lay->Text(out, where, false);
  }
}

// Inside a heading, a cell or a term every block is part of one line.
void HtmlWalker::Flat(const xmlNode* node, bool breaks) {
  const bool outerBreaks = FlatBreaks;
  ++FlatDepth;
  FlatBreaks = breaks;
  WalkChildren(node);
  --FlatDepth;
  FlatBreaks = outerBreaks;
}

void HtmlWalker::Block(const xmlNode* node) {
  Lay->Boundary();
  LastBlank = true;
  WalkChildren(node);
  Lay->Boundary();
  LastBlank = true;
}

void HtmlWalker::Preformatted(const xmlNode* node) {
  if (PreDepth > 0 || FlatDepth > 0) {
    WalkChildren(node);
    return;
  }
  Lay->BeginCode();
  ++PreDepth;
  // The line end right after the start tag is not the text's.
  const xmlNode* first = node->children;
  if (first != nullptr && first->type == XML_TEXT_NODE &&
      first->content != nullptr && first->content[0] == '\n') {
    const char* rest = reinterpret_cast<const char*>(first->content) + 1;
    const SourcePlace where = PlaceOf(first);
    std::string_view text(rest);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n') {
        Lay->CodeText(text.substr(from, i - from), where);
        if (i < text.size()) {
          Lay->EndCodeLine();
        }
        from = i + 1;
      }
    }
    first = first->next;
  }
  for (const xmlNode* n = first; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && NameOf(n) == "br") {
      Lay->EndCodeLine();
    } else {
      Walk(n);
    }
  }
  --PreDepth;
  Lay->EndCode();
  LastBlank = true;
}

void HtmlWalker::List(const xmlNode* node, bool ordered) {
  bool tight = true;
  for (const xmlNode* li = node->children; li != nullptr; li = li->next) {
    for (const xmlNode* c = li->children; c != nullptr && tight; c = c->next) {
      tight = !(c->type == XML_ELEMENT_NODE && NameOf(c) == "p");
    }
  }
  const int start =
      ordered ? NumberAttribute(node, "start", 0, 999'999'999, 1) : 1;
  Lay->BeginList(ordered, static_cast<unsigned>(start), tight);
  LastBlank = true;
  for (const xmlNode* n = node->children; n != nullptr && !Lay->Stopped();
       n = n->next) {
    ListChild(n);
  }
  Lay->EndList();
  LastBlank = true;
}

void HtmlWalker::ListChild(const xmlNode* n) {
  if (n->type == XML_ELEMENT_NODE && NameOf(n) == "li") {
    // A checkbox first makes a task.
    char task = 0;
    const xmlNode* first = n->children;
    while (first != nullptr && first->type == XML_TEXT_NODE &&
           TextOf(first).empty()) {
      first = first->next;
    }
    if (first != nullptr && first->type == XML_ELEMENT_NODE &&
        NameOf(first) == "input" &&
        Lower(Attribute(first, "type")) == "checkbox") {
      task = xmlHasProp(const_cast<xmlNode*>(first),
                        reinterpret_cast<const xmlChar*>("checked"))
                 ? 'x'
                 : ' ';
    }
    Lay->BeginItem(task);
    LastBlank = true;
    if (OnId && !Attribute(n, "id").empty()) {
      OnId(Attribute(n, "id"), n);
    }
    WalkChildren(n);
    Lay->EndItem();
    LastBlank = true;
  } else {
    Walk(n);
  }
}

void HtmlWalker::Row(const xmlNode* row, bool head, std::vector<int>* spans) {
  if (head) {
    Lay->BeginTableHead();
  }
  Lay->BeginRow();
  if (head) {
    Lay->EndTableHead();
  }
  std::size_t column = 0;
  auto spanned = [&] {
    // Cells that a row above reaches down into stay empty here.
    while (column < spans->size() && (*spans)[column] > 0) {
      --(*spans)[column];
      Lay->BeginCell(false, CellAlign::Default);
      Lay->EndCell();
      ++column;
    }
  };
  for (const xmlNode* cell = row->children; cell != nullptr;
       cell = cell->next) {
    if (cell->type != XML_ELEMENT_NODE ||
        (NameOf(cell) != "td" && NameOf(cell) != "th")) {
      continue;
    }
    spanned();
    const int across = NumberAttribute(cell, "colspan", 1, 50, 1);
    const int down = NumberAttribute(cell, "rowspan", 1, 1000, 1);
    Lay->BeginCell(NameOf(cell) == "th", AlignOf(cell));
    LastBlank = true;
    Flat(cell, false);
    Lay->EndCell();
    for (int k = 0; k < across; ++k) {
      if (k > 0) {
        Lay->BeginCell(false, CellAlign::Default);
        Lay->EndCell();
      }
      if (spans->size() <= column) {
        spans->resize(column + 1, 0);
      }
      (*spans)[column] = down - 1;
      ++column;
    }
  }
  spanned();
}

void HtmlWalker::Rows(const xmlNode* node, bool head, std::vector<int>* spans,
                      std::vector<const xmlNode*>* rows,
                      std::vector<bool>* heads) {
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) {
      continue;
    }
    const std::string_view name = NameOf(n);
    if (name == "tr") {
      rows->push_back(n);
      heads->push_back(head);
    } else if (name == "thead" || name == "tbody" || name == "tfoot") {
      Rows(n, name == "thead", spans, rows, heads);
    }
  }
}

void HtmlWalker::Caption(const xmlNode* n) {
  if (n->type == XML_ELEMENT_NODE && NameOf(n) == "caption" && HasContent(n)) {
    Lay->BeginTerm();
    LastBlank = true;
    Flat(n, false);
    Lay->EndTerm();
  }
}

void HtmlWalker::Table(const xmlNode* node) {
  if (FlatDepth > 0) {
    Characters(" ", PlaceOf(node));
    WalkChildren(node);
    Characters(" ", PlaceOf(node));
    return;
  }
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    Caption(n);
  }
  std::vector<int> spans;
  std::vector<const xmlNode*> rows;
  std::vector<bool> heads;
  Rows(node, false, &spans, &rows, &heads);
  bool anyCell = false;
  for (const xmlNode* row : rows) {
    anyCell |= FindElement(row->children, "td") != nullptr ||
               FindElement(row->children, "th") != nullptr;
  }
  if (!anyCell) {
    return;
  }
  // Without a head, a first row of header cells alone is one.
  if (std::find(heads.begin(), heads.end(), true) == heads.end()) {
    bool allHeaders = true;
    for (const xmlNode* c = rows[0]->children; c != nullptr; c = c->next) {
      allHeaders &= c->type != XML_ELEMENT_NODE || NameOf(c) == "th";
    }
    heads[0] = allHeaders;
  }
  Lay->BeginTable();
  for (std::size_t r = 0; r < rows.size() && !Lay->Stopped(); ++r) {
    Row(rows[r], heads[r], &spans);
  }
  Lay->EndTable();
  LastBlank = true;
}

void HtmlWalker::Image(const xmlNode* node) {
  std::string alt = Attribute(node, "alt");
  const std::string src = Attribute(node, "src");
  const bool cover =
      !CoverImage.empty() && Resolve && Resolve(src) == CoverImage;
  if (cover) {
    return;  // The book shows its cover first.
  }
  if (!xmlHasProp(const_cast<xmlNode*>(node),
                  reinterpret_cast<const xmlChar*>("alt"))) {
    // No words for it: its file's name says what it is.
    const std::size_t slash = src.find_last_of('/');
    alt = src.substr(slash == std::string::npos ? 0 : slash + 1);
    alt = alt.substr(0, alt.find_first_of("?#"));
  }
  if (TextOf(node).empty() &&
      alt.find_first_not_of(" \t\r\n") == std::string::npos) {
    return;  // An empty alt: only decoration.
  }
  const SourcePlace where = PlaceOf(node);
  Lay->BeginImage();
  Lay->Text(alt, where, false);
  Lay->EndImage();
  LastBlank = false;
}

void HtmlWalker::Link(const xmlNode* node) {
  std::string href = Attribute(node, "href");
  const SourcePlace where = PlaceOf(node);
  if (IsNoteRef(node) && Resolve) {
    const auto note = Notes.find(Resolve(href));
    if (note != Notes.end()) {
      Lay->NoteRef(note->second, where);
      LastBlank = false;
      return;
    }
  }
  const bool scheme = href.find(':') != std::string::npos &&
                      href.find(':') < href.find_first_of("/?#");
  if (href.empty() || (LinksWithinBook && !scheme)) {
    WalkChildren(node);
    return;
  }
  Lay->BeginLink(href);
  WalkChildren(node);
  Lay->EndLink();
}

HtmlWalker::Kind HtmlWalker::KindOf(const xmlNode* node) {
  const std::string_view name = NameOf(node);
  if (HeadingLevelOf(name) > 0) {
    return Kind::Heading;
  }
  if (name == "p" || name == "address" || name == "figcaption") {
    return Kind::Paragraph;
  }
  if (name == "blockquote") {
    return Kind::Quote;
  }
  if (name == "ul" || name == "ol" || name == "menu" || name == "dir") {
    return Kind::List;
  }
  if (name == "li") {
    return Kind::Item;
  }
  if (name == "dt" || name == "summary" || name == "caption") {
    return Kind::Term;
  }
  if (name == "dd") {
    return Kind::Indent;
  }
  if (name == "pre" || name == "listing" || name == "xmp" ||
      name == "plaintext") {
    return Kind::Pre;
  }
  if (name == "hr") {
    return Kind::Rule;
  }
  if (name == "table") {
    return Kind::Table;
  }
  if (IsGrouping(name)) {
    return Kind::Block;
  }
  if (name == "br") {
    return Kind::Break;
  }
  if (name == "img") {
    return Kind::Image;
  }
  if (name == "a") {
    return Kind::Link;
  }
  if (IsOneOf(name, {"b", "strong"})) {
    return Kind::Bold;
  }
  if (IsOneOf(name, {"i", "em", "cite", "var", "dfn"})) {
    return Kind::Italic;
  }
  if (IsOneOf(name, {"u", "ins", "code", "kbd", "samp", "tt"})) {
    return Kind::Underline;
  }
  if (name == "q") {
    return Kind::Quotation;
  }
  if (name == "math" && !Attribute(node, "alttext").empty()) {
    return Kind::Math;
  }
  return Kind::Children;  // Any other element gives its text.
}

bool HtmlWalker::Frames(Kind kind) {
  return kind == Kind::Quote || kind == Kind::Item || kind == Kind::Indent ||
         kind == Kind::Block || kind == Kind::Children;
}

// A block of the layout around the node: the walker is at a line's start
// on either side of it.
void HtmlWalker::Begin(Kind kind) {
  switch (kind) {
    case Kind::Block:
      Lay->Boundary();
      break;
    case Kind::Quote:
      Lay->BeginQuote();
      break;
    case Kind::Item:
      Lay->BeginItem(0);
      break;
    case Kind::Indent:
      Lay->BeginIndent();
      break;
    default:
      return;
  }
  LastBlank = true;
}

void HtmlWalker::End(Kind kind) {
  switch (kind) {
    case Kind::Block:
      Lay->Boundary();
      break;
    case Kind::Quote:
      Lay->EndQuote();
      break;
    case Kind::Item:
      Lay->EndItem();
      break;
    case Kind::Indent:
      Lay->EndIndent();
      break;
    default:
      return;
  }
  LastBlank = true;
}

bool HtmlWalker::Open(const xmlNode* node, bool body) {
  if (body) {
    // Its children are walked, as WalkChildren walks them.
    TakenOpen.push_back({});
    return true;
  }
  const Taken& in = TakenOpen.back();
  if (in.What == Taken::List || Lay->Stopped()) {
    return false;  // Items are walked whole.
  }
  if (in.What == Taken::Table || in.What == Taken::Section) {
    // Row groups go open; rows, captions and the rest are walked whole.
    if (node->type != XML_ELEMENT_NODE || !IsRowGroup(NameOf(node))) {
      return false;
    }
    TakenOpen.push_back(
        {.What = Taken::Section,
         .Head = NameOf(node) == "thead",
         .InTable = in.What == Taken::Table ? Tables.size() - 1 : in.InTable});
    return true;
  }
  // As Element, up to the walk of the children.
  if (FlatDepth > 0 || PreDepth > 0 || IsLeftOut(NameOf(node))) {
    return false;
  }
  const std::string id = Attribute(node, "id");
  if (!id.empty() && Resolve && Notes.contains(Resolve("#" + id))) {
    return false;
  }
  const Kind kind = KindOf(node);
  const uint32_t ordinal = HtmlOrdinal(node);
  const PageLook::TableShape* table = nullptr;
  if (kind == Kind::Table && Shapes != nullptr && ordinal != 0) {
    const auto at = Shapes->Tables.find(ordinal);
    table = at == Shapes->Tables.end() || !at->second.AnyCell ||
                    at->second.CaptionAfterRow
                ? nullptr
                : &at->second;
  }
  const bool list = kind == Kind::List && Shapes != nullptr && ordinal != 0;
  if (!Frames(kind) && !list && table == nullptr) {
    return false;
  }
  if (OnId && !id.empty()) {
    OnId(id, node);
  }
  if (list) {
    const bool ordered = NameOf(node) == "ol";
    const int start =
        ordered ? NumberAttribute(node, "start", 0, 999'999'999, 1) : 1;
    Lay->BeginList(ordered, static_cast<unsigned>(start),
                   !Shapes->LooseLists.contains(ordinal));
    LastBlank = true;
    TakenOpen.push_back({.What = Taken::List});
  } else if (table != nullptr) {
    // Its captions come first, then its rows: it begins at its first row.
    Tables.push_back({.Shape = *table});
    TakenOpen.push_back({.What = Taken::Table, .InTable = Tables.size() - 1});
  } else {
    Begin(kind);
    TakenOpen.push_back({.What = Taken::Framing, .Framed = kind});
  }
  return true;
}

void HtmlWalker::Close(const xmlNode*, bool) {
  const Taken taken = TakenOpen.back();
  TakenOpen.pop_back();
  switch (taken.What) {
    case Taken::Framing:
      End(taken.Framed);
      break;
    case Taken::List:
      Lay->EndList();
      LastBlank = true;
      break;
    case Taken::Table:
      if (!Tables.back().Begun) {
        Lay->BeginTable();
      }
      Lay->EndTable();
      LastBlank = true;
      Tables.pop_back();
      break;
    default:
      break;
  }
}

void HtmlWalker::TableRow(const xmlNode* row, bool head) {
  TableWalk& table = Tables.back();
  if (!table.Begun) {
    Lay->BeginTable();
    table.Begun = true;
  }
  // Without a head, a first row of header cells alone is one.
  if (table.Row++ == 0 && !table.Shape.AnyHead) {
    head = table.Shape.FirstAllHeaders;
  }
  if (!Lay->Stopped()) {
    Row(row, head, &table.Spans);
  }
}

void HtmlWalker::Whole(const xmlNode* node) {
  const Taken& in = TakenOpen.back();
  switch (in.What) {
    case Taken::List:
      if (!Lay->Stopped()) {
        ListChild(node);
      }
      break;
    case Taken::Table:
      if (IsElement(node, "tr")) {
        TableRow(node, false);
      } else if (!Tables.back().Begun) {
        Caption(node);
      }
      break;
    case Taken::Section:
      if (IsElement(node, "tr")) {
        TableRow(node, in.Head);
      }
      break;
    default:
      if (!Lay->Stopped()) {
        Walk(node);
      }
  }
}

void HtmlWalker::Element(const xmlNode* node) {
  const std::string_view name = NameOf(node);
  if (IsLeftOut(name)) {
    return;
  }
  const std::string id = Attribute(node, "id");
  if (!id.empty() && Resolve && Notes.contains(Resolve("#" + id))) {
    return;  // Shown with the section's list.
  }
  if (OnId && FlatDepth == 0 && PreDepth == 0 && !id.empty()) {
    OnId(id, node);
  }
  if (PreDepth > 0) {
    WalkChildren(node);
    return;
  }
  const Kind kind = KindOf(node);
  if (FlatDepth > 0 && IsGrouping(name) && name != "table") {
    // A block inside a leaf is set off by blanks; a line break only where
    // the leaf keeps them.
    if (name == "br" || name == "p" || name == "div") {
      if (!FlatBreaks) {
        Characters(" ", PlaceOf(node));
      }
    } else {
      Characters(" ", PlaceOf(node));
    }
    WalkChildren(node);
    Characters(" ", PlaceOf(node));
    return;
  }
  if (Frames(kind)) {
    Begin(kind);
    WalkChildren(node);
    End(kind);
    return;
  }
  const auto leaf = [this, node](auto begin, bool breaks, auto end) {
    begin();
    LastBlank = true;
    Flat(node, breaks);
    end();
    LastBlank = true;
  };
  switch (kind) {
    case Kind::Heading:
      if (HasContent(node)) {
        const int level = HeadingLevelOf(name);
        leaf([&] { Lay->BeginHeading(level); }, false,
             [&] { Lay->EndHeading(); });
      }
      break;
    case Kind::Paragraph:
      if (HasContent(node)) {
        leaf([&] { Lay->BeginParagraph(); }, true,
             [&] { Lay->EndParagraph(); });
      }
      break;
    case Kind::List:
      List(node, name == "ol");
      break;
    case Kind::Term:
      if (HasContent(node)) {
        leaf([&] { Lay->BeginTerm(); }, false, [&] { Lay->EndTerm(); });
      }
      break;
    case Kind::Pre:
      Preformatted(node);
      break;
    case Kind::Rule:
      Lay->Rule();
      LastBlank = true;
      break;
    case Kind::Table:
      Table(node);
      break;
    case Kind::Break:
      if (FlatDepth > 0 && !FlatBreaks) {
        Characters(" ", PlaceOf(node));
      } else if (!LastInParent(node) || !Lay->InText()) {
        Lay->HardBreak();
        LastBlank = true;
      }
      break;
    case Kind::Image:
      Image(node);
      break;
    case Kind::Link:
      Link(node);
      break;
    case Kind::Bold:
      Lay->BeginStyle(Style::Bold);
      WalkChildren(node);
      Lay->EndStyle(Style::Bold);
      break;
    case Kind::Italic:
      Lay->BeginStyle(Style::Italic);
      WalkChildren(node);
      Lay->EndStyle(Style::Italic);
      break;
    case Kind::Underline:
      Lay->BeginStyle(Style::Underline);
      WalkChildren(node);
      Lay->EndStyle(Style::Underline);
      break;
    case Kind::Quotation:
      Characters("\"", PlaceOf(node));
      WalkChildren(node);
      Characters("\"", PlaceOf(node));
      break;
    case Kind::Math:
      Characters(Attribute(node, "alttext").c_str(), PlaceOf(node));
      break;
    default:
      break;  // Framing kinds were walked above.
  }
}

void HtmlWalker::OpenInline(const xmlNode* element, const SourcePlace& where) {
  const std::string_view name = NameOf(element);
  Lay->Locate(where);
  if (name == "br") {
    Lay->HardBreak();
    return;
  }
  if (name == "img") {
    Image(element);
    return;
  }
  OpenInlines.emplace_back(name);
  if (IsOneOf(name, {"b", "strong"})) {
    Lay->BeginStyle(Style::Bold);
  } else if (IsOneOf(name, {"i", "em", "cite", "var", "dfn"})) {
    Lay->BeginStyle(Style::Italic);
  } else if (IsOneOf(name, {"u", "ins", "code", "kbd", "samp", "tt"})) {
    Lay->BeginStyle(Style::Underline);
  } else if (name == "a" && !Attribute(element, "href").empty()) {
    Lay->BeginLink(Attribute(element, "href"));
  } else {
    OpenInlines.back() += "/";  // Opened nothing in the layout.
  }
}

void HtmlWalker::PopInline() {
  const std::string o = OpenInlines.back();
  OpenInlines.pop_back();
  if (IsOneOf(o, {"b", "strong"})) {
    Lay->EndStyle(Style::Bold);
  } else if (IsOneOf(o, {"i", "em", "cite", "var", "dfn"})) {
    Lay->EndStyle(Style::Italic);
  } else if (IsOneOf(o, {"u", "ins", "code", "kbd", "samp", "tt"})) {
    Lay->EndStyle(Style::Underline);
  } else if (o == "a") {
    Lay->EndLink();
  }
}

void HtmlWalker::CloseAllInline() {
  while (!OpenInlines.empty()) {
    PopInline();
  }
}

void HtmlWalker::CloseInline(std::string_view name) {
  // The innermost open element of this name, and all inside it.
  auto open = std::find_if(OpenInlines.rbegin(), OpenInlines.rend(),
                           [&](const std::string& o) {
                             return o == name || o == std::string(name) + "/";
                           });
  if (open == OpenInlines.rend()) {
    return;
  }
  const std::size_t keep =
      static_cast<std::size_t>(OpenInlines.rend() - open) - 1;
  while (OpenInlines.size() > keep) {
    PopInline();
  }
}

}  // namespace quire
