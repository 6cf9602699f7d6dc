#include "document/header_glyphs.h"

#include <algorithm>
#include <tuple>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/little_endian.h"

namespace quire {

namespace {

struct LoadedString {
  HeaderString Kind = HeaderString::Banner;
  uint32_t Number = 0;
  std::vector<GlyphCell> Cells = {};
};

// In the block's order, so that a look-up is a binary search: a book may
// have thousands of section titles.
std::vector<LoadedString> Loaded;

constexpr std::size_t EntryHead = 6;  // Kind, number, length.

// The header's string `kind` `number`, or false for one it does not have.
bool StringOfHeader(HeaderString kind, uint32_t number,
                    std::string_view* text) {
  switch (kind) {
    case HeaderString::Banner:
      *text = Header.Banner.View();
      return number == 1;
    case HeaderString::TitleLine:
      if (number < 1 || number > std::min<std::size_t>(Header.TitleLineCount,
                                                       MaxTitleLines)) {
        return false;
      }
      *text = Header.TitleLines[number - 1].View();
      return true;
    case HeaderString::InfoLine:
      if (number < 1 ||
          number > std::min<std::size_t>(Header.InfoLineCount, MaxInfoLines)) {
        return false;
      }
      *text = Header.InfoLines[number - 1].View();
      return true;
    case HeaderString::SectionTitle:
      if (number < 1 || number > BookSectionCount()) {
        return false;
      }
      *text = SectionTitle(number).View();
      return true;
  }
  return false;
}

const LoadedString* Find(HeaderString kind, uint32_t number) {
  const auto at = std::lower_bound(
      Loaded.begin(), Loaded.end(), std::make_tuple(kind, number),
      [](const LoadedString& s, const std::tuple<HeaderString, uint32_t>& key) {
        return std::make_tuple(s.Kind, s.Number) < key;
      });
  return at != Loaded.end() && at->Kind == kind && at->Number == number
             ? &*at
             : nullptr;
}

bool Refuse(std::string* problem, const char* what) {
  Loaded.clear();
  *problem = what;
  return false;
}

}  // namespace

std::vector<uint8_t> EncodeHeaderStrings(
    std::span<const HeaderStringEntry> entries) {
  std::vector<uint8_t> block;
  for (const HeaderStringEntry& entry : entries) {
    block.push_back(static_cast<uint8_t>(entry.Kind));
    uint8_t number[4];
    WriteLe32(entry.Number, number);
    block.insert(block.end(), number, number + 4);
    block.push_back(static_cast<uint8_t>(entry.Bytes.size()));
    block.insert(block.end(), entry.Bytes.begin(), entry.Bytes.end());
  }
  return block;
}

bool HeaderStringColumns(std::span<const uint8_t> bytes,
                         std::span<const BookGlyph> glyphs, std::string* text,
                         std::vector<GlyphCell>* cells) {
  text->clear();
  cells->clear();
  bool any = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const GlyphEscape escape = ReadGlyphEscape(bytes.subspan(i));
    if (escape.Length == 0) {
      *text += static_cast<char>(bytes[i]);
      cells->push_back(NoGlyph);
      ++i;
      continue;
    }
    i += escape.Length;
    if (escape.Glyph == NoGlyph) {
      *text += static_cast<char>(escape.Character);
      cells->push_back(NoGlyph);
      continue;
    }
    if (escape.Glyph > glyphs.size()) {
      return false;
    }
    const BookGlyph& glyph = glyphs[escape.Glyph - 1];
    any = true;
    *text += glyph.StandIn[0];
    cells->push_back(escape.Glyph);
    if (glyph.Width == 2) {
      *text += ' ';
      cells->push_back(
          static_cast<GlyphCell>(escape.Glyph | SecondHalfOfGlyph));
    }
  }
  if (!any) {
    cells->clear();
  }
  return true;
}

bool LoadHeaderGlyphs(std::string* problem) {
  Loaded.clear();
  const std::span<const uint8_t> block = BookBlock(HeaderStringsTag);
  if (block.empty()) {
    return true;
  }
  if (!BookHasGlyphTable) {
    return Refuse(problem, "its header strings have no glyph table");
  }
  std::string text;
  for (std::size_t at = 0; at < block.size();) {
    if (block.size() - at < EntryHead ||
        block.size() - at - EntryHead < block[at + 5]) {
      return Refuse(problem, "its header strings end inside one");
    }
    LoadedString entry;
    entry.Kind = static_cast<HeaderString>(block[at]);
    entry.Number = ReadLe32(&block[at + 1]);
    const std::span<const uint8_t> bytes =
        block.subspan(at + EntryHead, block[at + 5]);
    at += EntryHead + bytes.size();
    std::string_view own;
    if (!StringOfHeader(entry.Kind, entry.Number, &own) ||
        (!Loaded.empty() &&
         std::make_tuple(Loaded.back().Kind, Loaded.back().Number) >=
             std::make_tuple(entry.Kind, entry.Number))) {
      return Refuse(problem, "its header strings name one it has not");
    }
    if (!HeaderStringColumns(bytes, BookGlyphs, &text, &entry.Cells) ||
        text != own) {
      return Refuse(problem, "a header string's glyphs do not match it");
    }
    Loaded.push_back(std::move(entry));
  }
  return true;
}

std::vector<GlyphCell> HeaderGlyphs(HeaderString kind, uint32_t number,
                                    std::size_t length) {
  const LoadedString* loaded = Find(kind, number);
  if (loaded == nullptr) {
    return {};
  }
  std::vector<GlyphCell> cells(length, NoGlyph);
  std::copy_n(loaded->Cells.begin(), std::min(length, loaded->Cells.size()),
              cells.begin());
  return cells;
}

std::string HeaderStringUtf8(HeaderString kind, uint32_t number,
                             std::string_view text) {
  const std::vector<GlyphCell> cells = HeaderGlyphs(kind, number, text.size());
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const GlyphCell cell = cells.empty() ? NoGlyph : cells[i];
    const BookGlyph* glyph = GlyphOfCell(cell);
    if (glyph == nullptr) {
      AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(text[i])), utf8);
    } else if ((cell & SecondHalfOfGlyph) != 0) {
      continue;
    } else if (glyph->Width == 2 &&
               (i + 1 == text.size() ||
                cells[i + 1] != (cell | SecondHalfOfGlyph))) {
      utf8 += '?';
    } else {
      utf8 += glyph->Text;
    }
  }
  return utf8;
}

std::size_t TrimmedLength(HeaderString kind, uint32_t number,
                          std::string_view text) {
  const LoadedString* loaded = Find(kind, number);
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ' &&
         (loaded == nullptr || length > loaded->Cells.size() ||
          (loaded->Cells[length - 1] & SecondHalfOfGlyph) == 0)) {
    --length;
  }
  return length;
}

}  // namespace quire
