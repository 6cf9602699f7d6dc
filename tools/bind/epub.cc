#include "tools/bind/epub.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "document/document_header.h"
#include "tools/bind/front_matter.h"
#include "tools/bind/html_layout.h"
#include "tools/bind/layout.h"

namespace quire {
namespace {

// No document of a book's text comes near this; a zip bomb would.
constexpr zip_uint64_t MaxEntryBytes = 64u << 20;
constexpr std::size_t MaxSpineBytes = 256u << 20;

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string_view NameOf(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// The elements named `name` under `node`, in document order.
void Elements(xmlNode* node, std::string_view name,
              std::vector<xmlNode*>* out) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      if (NameOf(n) == name) {
        out->push_back(n);
      }
      Elements(n->children, name, out);
    }
  }
}

xmlNode* Child(xmlNode* node, std::string_view name) {
  for (xmlNode* n = node == nullptr ? nullptr : node->children; n != nullptr;
       n = n->next) {
    if (n->type == XML_ELEMENT_NODE && NameOf(n) == name) {
      return n;
    }
  }
  return nullptr;
}

// A package or container document: XML with no network and no entities
// of its own expanded.
DocPtr ParseXml(const std::string& bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    return nullptr;
  }
  return DocPtr(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                              nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR |
                                  XML_PARSE_NOWARNING | XML_PARSE_RECOVER));
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out +=
          static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `href` from a document at `base` (a name in the archive) as a name in the
// archive, with its fragment ("#id") kept; "" for what lies outside.
std::string Resolved(const std::string& base, std::string_view href) {
  const std::size_t hash = href.find('#');
  const std::string fragment(
      hash == std::string_view::npos ? std::string_view() : href.substr(hash));
  std::string path = PercentDecoded(href.substr(0, href.find_first_of("?#")));
  if (path.empty()) {
    return base + fragment;
  }
  if (path.find(':') != std::string::npos) {
    return std::string(href);  // Another scheme: outside the book.
  }
  const std::size_t slash = base.find_last_of('/');
  std::string joined = path[0] == '/' ? path.substr(1)
                       : slash == std::string::npos
                           ? path
                           : base.substr(0, slash + 1) + path;
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= joined.size()) {
    std::size_t end = joined.find('/', from);
    end = end == std::string::npos ? joined.size() : end;
    const std::string part = joined.substr(from, end - from);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) {
    out += (out.empty() ? "" : "/") + part;
  }
  return out + fragment;
}

std::string WithoutFragment(const std::string& target) {
  return target.substr(0, target.find('#'));
}

struct TocEntry {
  std::string Title;
  std::string Target;  // A name in the archive, with its fragment.
  int Depth = 0;
};

class EpubReader {
 public:
  EpubReader(std::string_view bytes, const ManuscriptSource& source,
             Manuscript* out)
      : Bytes(bytes), Source(source), Out(out), Lay(source, out) {}

  bool Open(std::string* problem);
  bool ReadPackage(std::string* problem);
  bool Read(const std::string& name, std::string* contents,
            std::string* problem);
  bool Parse(std::string* error);
  const std::vector<std::string>& SpineNames() const { return Spine; }

 private:
  struct Item {
    std::string Path;
    std::string MediaType;
    std::string Properties;
  };

  bool Fail(const std::string& problem, std::string* error);
  bool Protected(std::string* problem);
  void ReadNav(const std::string& path);
  void ReadNavList(xmlNode* list, int depth, const std::string& base);
  void ReadNcx(const std::string& path);
  void ReadNavPoints(xmlNode* parent, int depth, const std::string& base);
  bool ReadText(std::size_t d, std::string* bytes, std::string* error);
  void OpenSections(const std::string& key);

  std::string_view Bytes;
  const ManuscriptSource& Source;
  Manuscript* Out;
  Layout Lay;
  std::unique_ptr<zip_t, ZipClose> Archive;
  zip_source_t* Buffer = nullptr;

  std::string PackagePath;
  std::string Title, Creator, Language;
  std::map<std::string, Item> Manifest;  // By id.
  std::vector<std::string> Spine;        // Names in the archive.
  std::string NcxId;
  std::string NavPath;
  std::string Cover;
  std::vector<TocEntry> Toc;

  std::unordered_set<std::string> Ids;  // "path#id".
  std::map<std::string, std::vector<std::size_t>> SectionsAt;
  int TopDepth = 0;
};

bool EpubReader::Fail(const std::string& problem, std::string* error) {
  Lay.Messages().Error(Source.FileName + ": " + problem);
  *error = Lay.Messages().Finish(&Out->Warnings, &Out->Replacements);
  return false;
}

bool EpubReader::Open(std::string* problem) {
  zip_error_t zipError;
  zip_error_init(&zipError);
  Buffer = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &zipError);
  zip_t* archive = Buffer == nullptr
                       ? nullptr
                       : zip_open_from_source(Buffer, ZIP_RDONLY, &zipError);
  if (archive == nullptr) {
    *problem = std::string("not an EPUB: the zip archive cannot be read (") +
               zip_error_strerror(&zipError) + ")";
    zip_source_free(Buffer);
    Buffer = nullptr;
    zip_error_fini(&zipError);
    return false;
  }
  zip_error_fini(&zipError);
  Archive.reset(archive);  // It owns the buffer source now.
  return true;
}

bool EpubReader::Read(const std::string& name, std::string* contents,
                      std::string* problem) {
  const zip_int64_t index = zip_name_locate(Archive.get(), name.c_str(), 0);
  zip_stat_t stat;
  if (index < 0 ||
      zip_stat_index(Archive.get(), static_cast<zip_uint64_t>(index), 0,
                     &stat) != 0) {
    *problem = "the book names " + name + ", which it does not hold";
    return false;
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
      stat.encryption_method != ZIP_EM_NONE) {
    *problem = name +
               " is encrypted: the book is protected (DRM) and "
               "cannot be read";
    return false;
  }
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > MaxEntryBytes) {
    *problem = name + " is " + Grouped(stat.size) +
               " bytes unpacked, more than a document of a book's text is";
    return false;
  }
  zip_file_t* file =
      zip_fopen_index(Archive.get(), static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    *problem =
        name + " cannot be unpacked (" + zip_strerror(Archive.get()) + ")";
    return false;
  }
  contents->clear();
  char chunk[1 << 16];
  zip_int64_t got = 0;
  while ((got = zip_fread(file, chunk, sizeof chunk)) > 0) {
    if (contents->size() + static_cast<std::size_t>(got) > MaxEntryBytes) {
      zip_fclose(file);
      *problem = name + " unpacks to more than a document of a book's text is";
      return false;
    }
    contents->append(chunk, static_cast<std::size_t>(got));
  }
  const bool ok = got == 0;
  if (!ok) {
    *problem = name + " is damaged (" + zip_file_strerror(file) + ")";
  }
  zip_fclose(file);
  return ok;
}

// Encrypted documents (fonts obfuscated so that only this book uses them
// are no protection of the text) or an Adobe rights file: DRM.
bool EpubReader::Protected(std::string* problem) {
  std::string rights, bytes;
  if (zip_name_locate(Archive.get(), "META-INF/rights.xml", 0) >= 0) {
    *problem =
        "the book is protected (DRM: META-INF/rights.xml) and cannot "
        "be read";
    return true;
  }
  if (zip_name_locate(Archive.get(), "META-INF/encryption.xml", 0) < 0 ||
      !Read("META-INF/encryption.xml", &bytes, problem)) {
    return false;
  }
  const DocPtr doc = ParseXml(bytes);
  if (!doc) {
    return false;
  }
  std::vector<xmlNode*> encrypted;
  Elements(xmlDocGetRootElement(doc.get()), "EncryptedData", &encrypted);
  for (xmlNode* data : encrypted) {
    std::vector<xmlNode*> methods;
    Elements(data->children, "EncryptionMethod", &methods);
    const std::string algorithm =
        methods.empty() ? "" : Attribute(methods[0], "Algorithm");
    if (algorithm == "http://www.idpf.org/2008/embedding" ||
        algorithm == "http://ns.adobe.com/pdf/enc#RC") {
      continue;
    }
    *problem =
        "the book is protected (DRM: its documents are encrypted) "
        "and cannot be read";
    return true;
  }
  return false;
}

bool EpubReader::ReadPackage(std::string* problem) {
  std::string bytes;
  if (!Read("META-INF/container.xml", &bytes, problem)) {
    *problem = "not an EPUB: " + *problem;
    return false;
  }
  DocPtr container = ParseXml(bytes);
  std::vector<xmlNode*> roots;
  if (container) {
    Elements(xmlDocGetRootElement(container.get()), "rootfile", &roots);
  }
  for (xmlNode* root : roots) {
    if (PackagePath.empty() ||
        Attribute(root, "media-type") == "application/oebps-package+xml") {
      PackagePath = Resolved("", Attribute(root, "full-path"));
    }
  }
  if (PackagePath.empty()) {
    *problem =
        "not an EPUB: META-INF/container.xml names no package "
        "document";
    return false;
  }
  if (!Read(PackagePath, &bytes, problem)) {
    return false;
  }
  const DocPtr package = ParseXml(bytes);
  xmlNode* root = package ? xmlDocGetRootElement(package.get()) : nullptr;
  if (root == nullptr || NameOf(root) != "package") {
    *problem = PackagePath + " is no package document";
    return false;
  }
  if (xmlNode* metadata = Child(root, "metadata")) {
    for (xmlNode* n = metadata->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) {
        continue;
      }
      std::string* field = NameOf(n) == "title"      ? &Title
                           : NameOf(n) == "creator"  ? &Creator
                           : NameOf(n) == "language" ? &Language
                                                     : nullptr;
      if (field != nullptr && field->empty()) {
        *field = TextOf(n);
      }
    }
  }
  std::string coverId;
  std::vector<xmlNode*> metas;
  Elements(root->children, "meta", &metas);
  for (xmlNode* meta : metas) {
    if (Attribute(meta, "name") == "cover") {
      coverId = Attribute(meta, "content");
    }
  }
  if (xmlNode* manifest = Child(root, "manifest")) {
    for (xmlNode* n = manifest->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || NameOf(n) != "item") {
        continue;
      }
      Item item{WithoutFragment(Resolved(PackagePath, Attribute(n, "href"))),
                Attribute(n, "media-type"), Attribute(n, "properties")};
      const std::string props = " " + item.Properties + " ";
      if (props.find(" nav ") != std::string::npos) {
        NavPath = item.Path;
      }
      if (props.find(" cover-image ") != std::string::npos) {
        Cover = item.Path;
      }
      Manifest[Attribute(n, "id")] = std::move(item);
    }
  }
  if (Cover.empty() && !coverId.empty() && Manifest.contains(coverId) &&
      Manifest[coverId].MediaType.starts_with("image/")) {
    Cover = Manifest[coverId].Path;
  }
  xmlNode* spine = Child(root, "spine");
  if (spine == nullptr) {
    *problem = PackagePath + " has no spine: the book names no documents";
    return false;
  }
  NcxId = Attribute(spine, "toc");
  for (xmlNode* n = spine->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || NameOf(n) != "itemref") {
      continue;
    }
    const auto item = Manifest.find(Attribute(n, "idref"));
    if (item == Manifest.end()) {
      continue;
    }
    const std::string& type = item->second.MediaType;
    // A document named again (at a fragment of it) is read once.
    if ((type == "application/xhtml+xml" || type == "text/html" ||
         type.empty()) &&
        std::find(Spine.begin(), Spine.end(), item->second.Path) ==
            Spine.end()) {
      Spine.push_back(item->second.Path);
    }
  }
  if (Spine.empty()) {
    *problem = PackagePath + ": the spine names no text documents";
    return false;
  }
  return true;
}

void EpubReader::ReadNavList(xmlNode* list, int depth,
                             const std::string& base) {
  for (xmlNode* li = list->children; li != nullptr; li = li->next) {
    if (li->type != XML_ELEMENT_NODE || NameOf(li) != "li") {
      continue;
    }
    for (xmlNode* n = li->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) {
        continue;
      }
      if (NameOf(n) == "a" || NameOf(n) == "span") {
        const std::string href = Attribute(n, "href");
        const std::string title = TextOf(n);
        if (!href.empty() && !title.empty()) {
          Toc.push_back({title, Resolved(base, href), depth});
        }
      } else if (NameOf(n) == "ol" || NameOf(n) == "ul") {
        ReadNavList(n, depth + 1, base);
      }
    }
  }
}

void EpubReader::ReadNav(const std::string& path) {
  std::string bytes, problem;
  if (!Read(path, &bytes, &problem)) {
    return;
  }
  const DocPtr doc(ParseHtmlDocument(bytes));
  if (!doc) {
    return;
  }
  std::vector<xmlNode*> navs;
  Elements(xmlDocGetRootElement(doc.get()), "nav", &navs);
  xmlNode* toc = navs.empty() ? nullptr : navs[0];
  for (xmlNode* nav : navs) {
    if (Attribute(nav, "epub:type").find("toc") != std::string::npos) {
      toc = nav;
      break;
    }
  }
  if (toc == nullptr) {
    return;
  }
  if (xmlNode* list = FindElement(toc->children, "ol")) {
    ReadNavList(list, 0, path);
  }
}

void EpubReader::ReadNavPoints(xmlNode* parent, int depth,
                               const std::string& base) {
  for (xmlNode* n = parent->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || NameOf(n) != "navPoint") {
      continue;
    }
    xmlNode* label = Child(Child(n, "navLabel"), "text");
    xmlNode* content = Child(n, "content");
    if (label != nullptr && content != nullptr) {
      const std::string title = TextOf(label);
      if (!title.empty()) {
        Toc.push_back(
            {title, Resolved(base, Attribute(content, "src")), depth});
      }
    }
    ReadNavPoints(n, depth + 1, base);
  }
}

void EpubReader::ReadNcx(const std::string& path) {
  std::string bytes, problem;
  if (!Read(path, &bytes, &problem)) {
    return;
  }
  const DocPtr doc = ParseXml(bytes);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (xmlNode* map = Child(root, "navMap")) {
    ReadNavPoints(map, 0, path);
  }
}

// A document of the spine, read again for each look at it: one document's
// bytes at a time.
bool EpubReader::ReadText(std::size_t d, std::string* bytes,
                          std::string* error) {
  std::string problem;
  return Read(Spine[d], bytes, &problem) || Fail(problem, error);
}

void EpubReader::OpenSections(const std::string& key) {
  const auto at = SectionsAt.find(key);
  if (at == SectionsAt.end()) {
    return;
  }
  for (std::size_t i : at->second) {
    const TocEntry& entry = Toc[i];
    Lay.Section(entry.Title, entry.Depth - TopDepth, Lay.LastPlace());
  }
  SectionsAt.erase(at);
}

bool EpubReader::Parse(std::string* error) {
  std::string problem;
  if (!Open(&problem) || Protected(&problem) || !ReadPackage(&problem)) {
    return Fail(problem, error);
  }
  ParseReport& messages = Lay.Messages();
  // The package's title, creator and language, as front matter gives them.
  if (!Title.empty()) {
    Out->Settings.TitleLines.push_back(Fitted(Lay.Cp437Text(Title, {1, 1}),
                                              TitleLength, {1, 1}, "the title",
                                              &messages));
  }
  FillBanner(&messages, &Out->Settings);
  const bool infoGiven = !Out->Settings.InfoLines.empty();
  FillInformation(Lay.Cp437Text(Creator, {1, 1}), &messages, &Out->Settings);
  if (!infoGiven && !Language.empty() &&
      Out->Settings.InfoLines.size() < MaxInfoLines) {
    Out->Settings.InfoLines.push_back(
        Fitted("Language: " + Lay.Cp437Text(Language, {1, 1}), InfoLineLength,
               {1, 1}, "the language", &messages));
  }

  if (!NavPath.empty()) {
    ReadNav(NavPath);
  }
  if (Toc.empty() && Manifest.contains(NcxId)) {
    ReadNcx(Manifest[NcxId].Path);
  }

  // A first look at every document, one at a time as it is parsed: its
  // ids, the marks of its notes (a note may stand in another document than
  // its mark) and its outline.
  std::vector<bool> parsed(Spine.size(), false);
  std::vector<Outline> outlines(Spine.size());
  // Each document's lists and tables, for its walk.
  std::vector<PageLook> shapes(Spine.size());
  std::size_t total = 0;
  std::vector<std::string> refs;
  for (std::size_t d = 0; d < Spine.size(); ++d) {
    const std::string& path = Spine[d];
    std::string bytes;
    if (!Read(path, &bytes, &problem)) {
      return Fail(problem, error);
    }
    total += bytes.size();
    if (total > MaxSpineBytes) {
      return Fail("the documents unpack to more than a book's text is", error);
    }
    PageLook look;
    look.Prefix = path;
    look.Resolve = [&path](std::string_view href) {
      return Resolved(path, href);
    };
    const xmlNode* streamed = nullptr;
    const DocPtr doc(ParseHtmlStream(bytes, &look, &streamed));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!doc) {
      continue;
    }
    parsed[d] = true;
    if (streamed != nullptr) {
      // The rest of the document was kept whole: all but the body's
      // children, which the look has had.
      for (const xmlNode* n = root; n != nullptr; n = n->next) {
        std::vector<const xmlNode*> stack{n};
        while (!stack.empty()) {
          const xmlNode* e = stack.back();
          stack.pop_back();
          if (e == streamed) {
            continue;
          }
          look.CollectOne(e);
          std::vector<const xmlNode*> children;
          for (const xmlNode* c = e->children; c != nullptr; c = c->next) {
            children.push_back(c);
          }
          stack.insert(stack.end(), children.rbegin(), children.rend());
        }
      }
      outlines[d] = look.Shape;
    } else {
      if (root != nullptr) {
        look.Collect(root);
        for (const xmlNode* n = root->next; n != nullptr; n = n->next) {
          look.Collect(n);
        }
      }
      outlines[d] = OutlineOf(FindElement(root, "body"));
    }
    Ids.insert(look.Ids.begin(), look.Ids.end());
    refs.insert(refs.end(), look.Refs.begin(), look.Refs.end());
    if (streamed != nullptr) {
      shapes[d].LooseLists = std::move(look.LooseLists);
      shapes[d].Tables = std::move(look.Tables);
    }
  }
  HtmlWalker walker(&Lay);
  walker.LinksWithinBook = true;
  walker.CoverImage = Cover;
  // The notes' texts, from the documents that hold them.
  std::unordered_set<std::string> needed;
  for (const std::string& ref : refs) {
    if (Ids.contains(ref)) {
      needed.insert(ref);
    }
  }
  std::unordered_map<std::string, std::string> texts;
  for (std::size_t d = 0; d < Spine.size() && !needed.empty(); ++d) {
    const std::string prefix = Spine[d] + "#";
    if (!parsed[d] ||
        std::none_of(needed.begin(), needed.end(), [&](const std::string& k) {
          return k.starts_with(prefix);
        })) {
      continue;
    }
    std::string bytes;
    if (!ReadText(d, &bytes, error)) {
      return false;
    }
    NoteTexts notes(Spine[d], &needed, &texts);
    const xmlNode* streamed = nullptr;
    const DocPtr doc(ParseHtmlStream(bytes, &notes, &streamed));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (streamed == nullptr) {
      for (const xmlNode* n = root; n != nullptr; n = n->next) {
        notes.Whole(n);
      }
    } else if (notes.Wanted(streamed) || notes.Wanted(root)) {
      // A note that is a whole body: the document is read whole.
      const DocPtr whole(ParseHtmlDocument(bytes));
      for (const xmlNode* n = whole ? xmlDocGetRootElement(whole.get())
                                    : nullptr;
           n != nullptr; n = n->next) {
        notes.Whole(n);
      }
    } else {
      // The head and what follows the body were kept whole.
      for (const xmlNode* n = root->children; n != nullptr; n = n->next) {
        if (n != streamed) {
          notes.Whole(n);
        }
      }
      for (const xmlNode* n = root->next; n != nullptr; n = n->next) {
        notes.Whole(n);
      }
    }
  }
  for (const std::string& ref : refs) {
    if (const auto at = texts.find(ref); at != texts.end()) {
      walker.Notes.emplace(ref, at->second);
    }
  }

  // The table of contents, every entry of it: the menu scrolls, and a
  // book's volumes hold any number of sections.
  if (!Toc.empty()) {
    Lay.SetSectionsGiven();
    TopDepth = Toc[0].Depth;
    for (const TocEntry& e : Toc) {
      TopDepth = std::min(TopDepth, e.Depth);
    }
    for (std::size_t i = 0; i < Toc.size(); ++i) {
      const std::string& target = Toc[i].Target;
      // A target that names no element starts at its document's top.
      const std::string key =
          Ids.contains(target) ? target : WithoutFragment(target);
      SectionsAt[key].push_back(i);
    }
  } else {
    Outline shape;
    for (std::size_t d = 0; d < Spine.size(); ++d) {
      if (!parsed[d]) {
        continue;
      }
      const Outline& part = outlines[d];
      shape.TextBeforeH1 |= shape.TopH1 == 0 && part.TextBeforeH1;
      shape.TopH1 += part.TopH1;
      shape.TopH2 += part.TopH2;
    }
    Lay.SetOutline(shape);
  }

  if (!Cover.empty()) {
    Lay.BeginParagraph();
    Lay.BeginImage();
    Lay.Text("cover", {1, 1}, false);
    Lay.EndImage();
    Lay.EndParagraph();
  }
  for (std::size_t d = 0; d < Spine.size() && !Lay.Stopped(); ++d) {
    const std::string& path = Spine[d];
    messages.Part = path;
    OpenSections(path);
    if (!parsed[d]) {
      continue;
    }
    walker.Resolve = [&path](std::string_view href) {
      return Resolved(path, href);
    };
    walker.OnId = [&](const std::string& id, const xmlNode*) {
      OpenSections(path + "#" + id);
    };
    std::string bytes;
    if (!ReadText(d, &bytes, error)) {
      return false;
    }
    // The body is walked as it is parsed; a document without one whole.
    walker.Shapes = &shapes[d];
    const xmlNode* streamed = nullptr;
    const DocPtr doc(ParseHtmlStream(bytes, &walker, &streamed));
    if (streamed == nullptr && doc) {
      xmlNode* root = xmlDocGetRootElement(doc.get());
      const xmlNode* body = FindElement(root, "body");
      walker.WalkChildren(body == nullptr ? root : body);
    }
    Lay.Boundary();
  }
  messages.Part.clear();
  Lay.EndDocument();
  return FinishParse(Out, "the book has no text", messages, error);
}

}  // namespace

bool IsEpubName(std::string_view path) {
  return Lower(path).ends_with(".epub");
}

bool ParseEpub(std::string_view bytes, const ManuscriptSource& source,
               Manuscript* out, std::string* error) {
  *out = Manuscript{};
  EpubReader reader(bytes, source, out);
  return reader.Parse(error);
}

std::vector<std::string> EpubSpine(std::string_view bytes) {
  Manuscript unused;
  const ManuscriptSource source;
  EpubReader reader(bytes, source, &unused);
  std::string problem;
  if (!reader.Open(&problem) || !reader.ReadPackage(&problem)) {
    return {};
  }
  return reader.SpineNames();
}

bool EpubFile(std::string_view bytes, const std::string& name,
              std::string* contents) {
  Manuscript unused;
  const ManuscriptSource source;
  EpubReader reader(bytes, source, &unused);
  std::string problem;
  return reader.Open(&problem) && reader.Read(name, contents, &problem);
}

}  // namespace quire
