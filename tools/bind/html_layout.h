// HTML as libxml2 parsed it, told to the layout every source shares: what a
// web page, each document of an EPUB and the HTML inside Markdown become.

#ifndef QUIRE_TOOLS_BIND_HTML_LAYOUT_H_
#define QUIRE_TOOLS_BIND_HTML_LAYOUT_H_

#include <libxml/tree.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/bind/layout.h"

namespace quire {

// libxml2's HTML parser over `bytes`, forgiving as a browser is, with no
// network; read as UTF-8 when the bytes are UTF-8. Null when libxml2 makes
// nothing of them.
xmlDoc* ParseHtmlDocument(std::string_view bytes);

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

class HtmlWalker {
 public:
  explicit HtmlWalker(Layout* layout) : Lay(layout) {}

  // An EPUB's documents: relative links lead within the book and are not
  // listed; `Resolve` makes a reference of the document absolute.
  bool LinksWithinBook = false;
  std::function<std::string(std::string_view href)> Resolve = {};
  // The image that is the book's cover (as Resolve gives it): "cover".
  std::string CoverImage = {};
  // Called before an element with an id: a section may start there.
  std::function<void(const std::string& id, const xmlNode* node)> OnId = {};
  // The notes that marks lead to, by what Resolve gives for "#id": shown
  // after the section, not where they stand.
  std::unordered_map<std::string, const xmlNode*> Notes = {};

  // The children of `node`, each in turn.
  void WalkChildren(const xmlNode* node);
  void Walk(const xmlNode* node);

  // One tag of HTML inside a Markdown paragraph: an element parsed from its
  // start tag, or the end of one.
  void OpenInline(const xmlNode* element, const SourcePlace& where);
  void CloseInline(std::string_view name);
  // What OpenInline opened and no end closed, at the end of a paragraph.
  void CloseAllInline();

  // Lines before the HTML in its file: a block inside Markdown.
  int LineOffset = 0;

 private:
  void Element(const xmlNode* node);
  void Characters(const char* text, const SourcePlace& where);
  void Preformatted(const xmlNode* node);
  void List(const xmlNode* node, bool ordered);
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
