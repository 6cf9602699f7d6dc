// HTML as libxml2 parsed it, told to the layout every source shares: what a
// web page, each document of an EPUB and the HTML inside Markdown become.

#ifndef QUIRE_TOOLS_BIND_HTML_LAYOUT_H_
#define QUIRE_TOOLS_BIND_HTML_LAYOUT_H_

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/bind/layout.h"

namespace quire {

// libxml2's HTML parser over `bytes`, forgiving as a browser is, with no
// network; read as UTF-8 when the bytes are UTF-8. Null when libxml2 makes
// nothing of them.
xmlDoc* ParseHtmlDocument(std::string_view bytes);

// What reads a page's body while libxml2 parses it: each child of an
// element it holds open is handed over whole once it has ended, or, where
// the reader takes the child open at its start, its own children are handed
// over in turn until it closes. What has been handed over is freed, so that
// a long page costs the largest element held whole, not its whole tree.
class HtmlReader {
 public:
  virtual ~HtmlReader() = default;
  // An element of the body starts, its attributes read (or the body
  // itself, which is always taken open): true takes it open.
  virtual bool Open(const xmlNode* node, bool body) = 0;
  virtual void Close(const xmlNode* node, bool body) = 0;
  virtual void Whole(const xmlNode* node) = 0;
  // Every element as it starts, wherever it stands, its ordinal set.
  virtual void Started(const xmlNode*) {}
};

// The place of an element among the page's elements in the order they
// start, from 1, the same in every parse of one page; 0 for a tree that
// was not parsed by ParseHtmlStream.
uint32_t HtmlOrdinal(const xmlNode* node);

// Parses as ParseHtmlDocument does, the body handed to `reader` as it
// comes; `*body` is then the body, left in the tree without its children.
// A page without a body is returned whole, nothing handed over, and
// `*body` is null; so is every page while HtmlStreaming is off (tests
// compare the two). Out of memory in libxml2 is the binder's OutOfMemory.
xmlDoc* ParseHtmlStream(std::string_view bytes, HtmlReader* reader,
                        const xmlNode** body);
inline bool HtmlStreaming = true;

// The value of an attribute, "" when it is missing.
std::string Attribute(const xmlNode* node, const char* name);

// The text of `node` with its blanks and line ends run together, as a
// browser shows it; scripts and styles left out.
std::string TextOf(const xmlNode* node);

// The element under `node` (or `node` itself) with this name, depth first.
xmlNode* FindElement(xmlNode* node, std::string_view name);

// Whether an element is a note's mark or the note it leads to, by its EPUB
// type or its ARIA role.
bool IsNoteRef(const xmlNode* node);

// The headings of a page that decide its sections, as a Markdown
// document's do.
Outline OutlineOf(const xmlNode* body);

// What a page's body holds that its layout needs before the first line:
// its outline, the ids of its elements and the marks of its notes, as key
// and reference for the walker's Notes. `Prefix` and `Resolve` make keys
// and references absolute (an EPUB's document); `HashOnly` takes only
// marks that lead to "#id" (a page).
class PageLook : public HtmlReader {
 public:
  std::string Prefix;
  std::function<std::string(std::string_view href)> Resolve;
  bool HashOnly = false;

  Outline Shape;
  std::unordered_set<std::string> Ids;
  std::vector<std::string> Refs;
  // What a list or table needs to know before its first item or row, so
  // that the walk can take it open: by ordinal, the lists with an item
  // that holds a paragraph (loose), and each table's shape.
  std::unordered_set<uint32_t> LooseLists;
  struct TableShape {
    bool AnyCell = false;
    bool AnyHead = false;  // A row in a thead.
    bool FirstAllHeaders = true;
    bool CaptionAfterRow = false;
    uint32_t Rows = 0;
    uint32_t FirstRow = 0;  // Its ordinal.
  };
  std::unordered_map<uint32_t, TableShape> Tables;

  bool Open(const xmlNode* node, bool body) override;
  void Close(const xmlNode* node, bool body) override;
  void Whole(const xmlNode* node) override;
  void Started(const xmlNode* node) override;
  // The ids and marks of `node` and its subtree (all of it: the tree is
  // whole), and the outline of what lies under `body` when it is whole.
  void Collect(const xmlNode* node);
  void CollectOne(const xmlNode* node);

 private:
  struct Level {
    int Depth = 0;
    bool Counted = true;  // Within what the outline counts.
  };
  std::vector<Level> Levels;
};

// The texts of the notes that `needed` names (keys as PageLook's), the
// first element of each id: those elements are held whole, the rest of
// the body streams past.
class NoteTexts : public HtmlReader {
 public:
  NoteTexts(std::string prefix, const std::unordered_set<std::string>* needed,
            std::unordered_map<std::string, std::string>* texts)
      : Prefix(std::move(prefix)), Needed(needed), Texts(texts) {}
  bool Open(const xmlNode* node, bool body) override;
  void Close(const xmlNode*, bool) override {}
  void Whole(const xmlNode* node) override;
  // Whether `node` is a note still to be read.
  bool Wanted(const xmlNode* node) const;

 private:
  std::string Prefix;
  const std::unordered_set<std::string>* Needed;
  std::unordered_map<std::string, std::string>* Texts;
};

// Walks a tree, or a body as it is parsed (as an HtmlReader), into the
// layout.
class HtmlWalker : public HtmlReader {
 public:
  explicit HtmlWalker(Layout* layout) : Lay(layout) {}

  // An EPUB's documents: relative links lead within the book and are not
  // listed; `Resolve` makes a reference of the document absolute.
  bool LinksWithinBook = false;
  std::function<std::string(std::string_view href)> Resolve = {};
  // The image that is the book's cover (as Resolve gives it): "cover".
  std::string CoverImage = {};
  // The shapes of the page's lists and tables, from a first look at it:
  // with them the walk takes lists and tables open as they are parsed.
  const PageLook* Shapes = nullptr;
  // Called before an element with an id: a section may start there.
  std::function<void(const std::string& id, const xmlNode* node)> OnId = {};
  // The texts of the notes that marks lead to, by what Resolve gives for
  // "#id": shown after the section, not where they stand.
  std::unordered_map<std::string, std::string> Notes = {};

  // The children of `node`, each in turn.
  void WalkChildren(const xmlNode* node);
  void Walk(const xmlNode* node);

  // A body as it is parsed: what Walk would do, a node or its start and
  // end at a time.
  bool Open(const xmlNode* node, bool body) override;
  void Close(const xmlNode* node, bool body) override;
  void Whole(const xmlNode* node) override;

  // One tag of HTML inside a Markdown paragraph: an element parsed from its
  // start tag, or the end of one.
  void OpenInline(const xmlNode* element, const SourcePlace& where);
  void CloseInline(std::string_view name);
  // What OpenInline opened and no end closed, at the end of a paragraph.
  void CloseAllInline();

  // Lines before the HTML in its file: a block inside Markdown.
  int LineOffset = 0;

 private:
  enum class Kind {
    Heading,
    Paragraph,
    Quote,
    List,
    Item,
    Term,
    Indent,
    Pre,
    Rule,
    Table,
    Block,
    Break,
    Image,
    Link,
    Bold,
    Italic,
    Underline,
    Quotation,
    Math,
    Children
  };
  static Kind KindOf(const xmlNode* node);
  // Kinds that only frame their children: they can be walked open.
  static bool Frames(Kind kind);
  void Begin(Kind kind);
  void End(Kind kind);
  void Element(const xmlNode* node);
  void Characters(const char* text, const SourcePlace& where);
  void Preformatted(const xmlNode* node);
  void List(const xmlNode* node, bool ordered);
  void ListChild(const xmlNode* n);
  void Caption(const xmlNode* n);
  // What the walk has taken open, innermost last.
  struct TableWalk {
    std::vector<int> Spans = {};
    std::size_t Row = 0;
    bool Begun = false;
    PageLook::TableShape Shape = {};
  };
  struct Taken {
    enum { Body, Framing, List, Table, Section } What = Body;
    Kind Framed = Kind::Children;
    bool Head = false;        // A section's rows.
    std::size_t InTable = 0;  // Of a section: its table, in Tables.
  };
  std::vector<Taken> TakenOpen;
  std::vector<TableWalk> Tables;
  void TableRow(const xmlNode* row, bool head);
  void Table(const xmlNode* node);
  void Rows(const xmlNode* node, bool head, std::vector<int>* spans,
            std::vector<const xmlNode*>* rows, std::vector<bool>* heads);
  void Row(const xmlNode* row, bool head, std::vector<int>* spans);
  void Flat(const xmlNode* node, bool breaks);
  void Block(const xmlNode* node);
  void Image(const xmlNode* node);
  void Link(const xmlNode* node);
  SourcePlace PlaceOf(const xmlNode* node) const;
  void PopInline();

  Layout* Lay;
  bool LastBlank = true;  // Blanks after a blank or a block's start go.
  int FlatDepth = 0;      // Inside a leaf: blocks are words, not lines.
  bool FlatBreaks = false;
  int PreDepth = 0;
  std::vector<std::string> OpenInlines;  // Of OpenInline, innermost last.
};

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_HTML_LAYOUT_H_
