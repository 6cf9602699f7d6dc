#include "tools/bind/html.h"

#include <libxml/tree.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "tools/bind/front_matter.h"
#include "tools/bind/html_layout.h"
#include "tools/bind/layout.h"

namespace quire {
namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The notes of a whole page: its elements by id, and the marks that lead
// to one.
void CollectNotes(const xmlNode* node,
                  std::unordered_map<std::string, const xmlNode*>* ids,
                  std::vector<std::string>* refs) {
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) {
      continue;
    }
    const std::string id = Attribute(n, "id");
    if (!id.empty()) {
      ids->emplace("#" + id, n);
    }
    if (IsNoteRef(n) && Attribute(n, "href").starts_with("#")) {
      refs->push_back(Attribute(n, "href"));
    }
    CollectNotes(n->children, ids, refs);
  }
}

}  // namespace

bool IsHtmlName(std::string_view path) {
  const std::string lower = Lower(path);
  return lower.ends_with(".html") || lower.ends_with(".htm") ||
         lower.ends_with(".xhtml");
}

QuirePage QuirePageOf(std::string_view bytes) {
  // The page reader holds the book in this element, empty until the binder
  // fills it.
  constexpr std::string_view Element =
      "<script type=\"application/octet-stream\" id=\"quire-book\"";
  const std::size_t at = bytes.find(Element);
  if (at == std::string_view::npos) {
    return QuirePage::None;
  }
  const std::size_t open = bytes.find('>', at + Element.size());
  if (open == std::string_view::npos) {
    return QuirePage::None;
  }
  return bytes.substr(open + 1).starts_with("</script>") ? QuirePage::Reader
                                                         : QuirePage::Book;
}

bool ParseHtml(std::string_view bytes, const ManuscriptSource& source,
               Manuscript* out, std::string* error) {
  *out = Manuscript{};
  std::string utf8;
  if (source.Cp437) {
    for (char c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      AppendUtf8(byte < 0x80 ? byte : Cp437ToUnicode(byte), utf8);
    }
    bytes = utf8;
  }
  Layout layout(source, out);
  ParseReport& messages = layout.Messages();
  // A first look at the body as it is parsed: its outline and notes decide
  // how the walk that follows lays it out.
  PageLook look;
  look.HashOnly = true;
  look.Resolve = [](std::string_view href) { return std::string(href); };
  const xmlNode* streamed = nullptr;
  DocPtr doc(ParseHtmlStream(bytes, &look, &streamed));
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr) {
    messages.Error(source.FileName + ": the page holds no HTML");
    *error = messages.Finish(&out->Warnings, &out->Replacements);
    return false;
  }
  // The page's own title and author, as front matter gives them.
  std::string author;
  if (const xmlNode* head = FindElement(root, "head")) {
    if (const xmlNode* title = FindElement(head->children, "title")) {
      const std::string text = layout.Cp437Text(TextOf(title), {1, 1});
      if (!text.empty()) {
        out->Settings.TitleLines.push_back(
            Fitted(text, TitleLength, {1, 1}, "the title", &messages));
      }
    }
    for (const xmlNode* n = head->children; n != nullptr; n = n->next) {
      if (n->type == XML_ELEMENT_NODE &&
          std::string_view(reinterpret_cast<const char*>(n->name)) == "meta" &&
          Lower(Attribute(n, "name")) == "author") {
        author = layout.Cp437Text(Attribute(n, "content"), {1, 1});
      }
    }
  }
  FillBanner(&messages, &out->Settings);

  HtmlWalker walker(&layout);
  walker.Resolve = [](std::string_view href) { return std::string(href); };
  bool whole = streamed == nullptr;
  if (!whole) {
    // What follows the body was kept whole.
    for (const xmlNode* n = streamed->next; n != nullptr; n = n->next) {
      look.Collect(n);
    }
    std::unordered_set<std::string> needed;
    for (const std::string& ref : look.Refs) {
      if (look.Ids.contains(ref)) {
        needed.insert(ref);
      }
    }
    const std::string bodyId = Attribute(streamed, "id");
    if (!bodyId.empty() && needed.contains("#" + bodyId)) {
      // A note that is the whole body: the page is read whole.
      whole = true;
      doc.reset(ParseHtmlDocument(bytes));
      root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    } else if (!needed.empty()) {
      std::unordered_map<std::string, std::string> texts;
      NoteTexts notes("", &needed, &texts);
      const xmlNode* again = nullptr;
      const DocPtr second(ParseHtmlStream(bytes, &notes, &again));
      for (const xmlNode* n = again == nullptr ? nullptr : again->next;
           n != nullptr; n = n->next) {
        notes.Whole(n);
      }
      for (const std::string& ref : look.Refs) {
        if (const auto at = texts.find(ref); at != texts.end()) {
          walker.Notes.emplace(ref, at->second);
        }
      }
    }
  }
  if (!whole) {
    layout.SetOutline(look.Shape);
    walker.Shapes = &look;
    doc.reset();
    const xmlNode* body = nullptr;
    doc.reset(ParseHtmlStream(bytes, &walker, &body));
  } else {
    const xmlNode* body = root == nullptr ? nullptr : FindElement(root, "body");
    body = body == nullptr ? root : body;
    layout.SetOutline(OutlineOf(body));
    std::unordered_map<std::string, const xmlNode*> ids;
    std::vector<std::string> refs;
    CollectNotes(body, &ids, &refs);
    for (const std::string& ref : refs) {
      if (const auto at = ids.find(ref); at != ids.end()) {
        walker.Notes.emplace(ref, TextOf(at->second));
      }
    }
    walker.WalkChildren(body);
  }
  layout.EndDocument();
  FillInformation(author, &messages, &out->Settings);
  return FinishParse(out, "the page has no text", messages, error);
}

}  // namespace quire
