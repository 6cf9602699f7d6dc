// The inline half of the layout: characters, styles, images, and links with
// their numbers and the list of addresses at the end of each section.

#include <algorithm>

#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tools/bind/header_text.h"
#include "tools/bind/layout.h"

namespace quire {
namespace {

// A link's address as the list shows it: what has no code page 437 form is
// written as %XX, as it may be in any address.
std::string ListedAddress(std::string_view utf8) {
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

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        HexValue(static_cast<unsigned char>(text[i + 1])) >= 0 &&
        HexValue(static_cast<unsigned char>(text[i + 2])) >= 0) {
      decoded += static_cast<char>(
          HexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
          HexValue(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

void Layout::AppendByte(Pieces* to, uint8_t byte, const SourcePlace& where) {
  to->push_back({.Byte = byte,
                 .Escaped = true,
                 .Column = where.Column,
                 .Line = where.Line});
}

void Layout::AppendStyle(uint8_t code) {
  Inline.push_back({.Byte = code, .Style = true});
}

// The characters of `utf8` as pieces: stand-ins put in, code page 437
// bytes out. Code keeps its TABs as blanks to the next tab stop.
void Layout::Append(Pieces* to, std::string_view utf8, const SourcePlace& start,
                    bool code) {
  SourceText chars;
  for (std::size_t p = 0; p < utf8.size();) {
    char32_t c = 0;
    if (!DecodeUtf8(utf8, &p, &c)) {
      c = 0xFFFD;  // Checked before the parse; not reached.
      ++p;
    }
    chars.push_back({c, start.Column + static_cast<int>(chars.size())});
  }
  Report.Compose(&chars);
  if (!Source.Strict) {
    Report.PutStandIns(&chars, start.Line);
  }
  for (const SourceChar& c : chars) {
    const SourcePlace where{start.Line, c.Column};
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
      Report.AppendCell(
          c.Code, where.Line, where.Column,
          {.Escaped = true, .Column = where.Column, .Line = where.Line}, to);
    }
  }
}

std::string Layout::Cp437Text(std::string_view utf8, const SourcePlace& where) {
  Pieces pieces;
  Append(&pieces, utf8, where, false);
  std::string text;
  for (const Piece& p : pieces) {
    if ((p.Glyph & SecondHalfOfGlyph) != 0) {
      continue;
    }
    if (p.Glyph != 0) {
      AppendGlyphMark(p.Glyph, &text);
    } else {
      AppendHeaderByte(p.Byte, Report.GlyphsAllowed, &text);
    }
  }
  return text;
}

// Text outside a paragraph (a tight list item's) makes one of its own.
void Layout::StartInline() {
  if (!InLeaf) {
    BeginLeaf();
    ImplicitLeaf = true;
  }
}

void Layout::Text(std::string_view utf8, const SourcePlace& start, bool code) {
  StartInline();
  // A long text goes in a piece at a time, each at a character's start, so
  // that a paragraph of one long line also goes out as it comes.
  constexpr std::size_t Chunk = 1 << 14;
  SourcePlace at = start;
  while (!utf8.empty()) {
    std::size_t take = std::min(utf8.size(), Chunk);
    while (take < utf8.size() &&
           (static_cast<uint8_t>(utf8[take]) & 0xC0) == 0x80) {
      ++take;
    }
    const std::string_view chunk = utf8.substr(0, take);
    Append(InlineTarget(), chunk, at, code);
    for (char c : chunk) {
      at.Column += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    }
    utf8.remove_prefix(take);
    StreamParagraph();
  }
}

void Layout::Character(char32_t code, const SourcePlace& where) {
  StartInline();
  if (code == '\t' || code == '\n' || code == '\r') {
    code = ' ';
  }
  SourceText chars{{code, where.Column}};
  if (!Source.Strict) {
    Report.PutStandIns(&chars, where.Line);
  }
  for (const SourceChar& c : chars) {
    Report.AppendCell(
        c.Code, where.Line, where.Column,
        {.Escaped = true, .Column = where.Column, .Line = where.Line},
        InlineTarget());
  }
}

void Layout::SoftBreak() {
  StartInline();
  AppendByte(InlineTarget(), ' ', Last);
  StreamParagraph();
}

void Layout::HardBreak() {
  StartInline();
  if (ImageDepth > 0) {
    AppendByte(&Alt, ' ', Last);
    return;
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
}

void Layout::BeginStyle(Style style) {
  if (ImageDepth > 0) {
    return;
  }
  StartInline();
  const int s = static_cast<int>(style);
  if (Depth[s]++ == 0) {
    AppendStyle(StyleOnCodes[s]);
  }
}

void Layout::EndStyle(Style style) {
  if (ImageDepth > 0) {
    return;
  }
  const int s = static_cast<int>(style);
  if (--Depth[s] == 0) {
    AppendStyle(StyleOffCodes[s]);
  }
}

void Layout::BeginImage() {
  if (ImageDepth > 0) {
    ++ImageDepth;
    return;
  }
  StartInline();
  ImageDepth = 1;
  Alt.clear();
}

void Layout::EndImage() {
  if (ImageDepth == 0 || --ImageDepth > 0) {
    return;
  }
  const SourcePlace where =
      Alt.empty() ? Last : SourcePlace{Alt[0].Line, Alt[0].Column};
  Pieces shown;
  for (char c : std::string_view("[image: ")) {
    AppendByte(&shown, static_cast<uint8_t>(c), where);
  }
  shown.insert(shown.end(), Alt.begin(), Alt.end());
  AppendByte(&shown, ']', where);
  Decorations.emplace_back(Inline.size(), Inline.size() + shown.size());
  Inline.insert(Inline.end(), shown.begin(), shown.end());
}

void Layout::PlainSpan() {
  if (ImageDepth == 0) {
    StartInline();
  }
}

void Layout::BeginLink(std::string_view utf8Address) {
  if (ImageDepth > 0) {
    return;
  }
  StartInline();
  OpenLink link;
  link.Start = Inline.size();
  link.Address = ListedAddress(utf8Address);
  link.Program = link.Address.starts_with("run:");
  link.Where = Last;
  Links.push_back(std::move(link));
}

void Layout::ProgramLink(const OpenLink& link) {
  const std::string decoded = PercentDecoded(link.Address.substr(4));
  const bool fits = decoded.find_first_of("]\r\n\t") == std::string::npos;
  const bool named = !decoded.empty() && decoded[0] != ' ';
  if (!fits || !named) {
    Report.Error(link.Where.Line, link.Where.Column,
                 named ? "a program link's command cannot hold ], a TAB "
                         "or a line end"
                       : "a program link names its program right after "
                         "run: (as in run:date)");
  } else if (!Tag.empty()) {
    Report.Warning(link.Where.Line, link.Where.Column,
                   "a paragraph runs one program, its first link's; "
                   "this link shows only its text");
  } else if (ParagraphStreamed) {
    Report.Warning(link.Where.Line, link.Where.Column,
                   "a program link this far into a long paragraph comes "
                   "after its first line has gone out; it shows only its "
                   "text (make it a paragraph of its own)");
  } else {
    const std::string tag = std::string(ProgramTagPrefix) + ":" + decoded + "]";
    for (char c : tag) {
      Tag.push_back({.Byte = static_cast<uint8_t>(c), .Tag = true});
    }
  }
}

void Layout::EndLink() {
  if (ImageDepth > 0 || Links.empty()) {
    return;
  }
  OpenLink link = std::move(Links.back());
  Links.pop_back();
  if (link.Start < Inline.size()) {
    link.Where = FirstPlace(
        Pieces(Inline.begin() + static_cast<std::ptrdiff_t>(link.Start),
               Inline.end()));
  }
  std::string text;
  for (std::size_t i = link.Start; i < Inline.size(); ++i) {
    text += Inline[i].Style ? ""
                            : std::string(1, static_cast<char>(Inline[i].Byte));
  }
  const std::string& a = link.Address;
  const bool autolink = text == a || "mailto:" + text == a ||
                        "http://" + text == a || "https://" + text == a;
  if (link.Program) {
    ProgramLink(link);
  } else if (!autolink && !a.empty() && a[0] != '#') {
    std::size_t number = 0;
    if (const auto known = AddressNumbers.find(a);
        known != AddressNumbers.end()) {
      number = known->second;
    } else {
      Addresses.push_back({.Address = a});
      number = Addresses.size();
      AddressNumbers.emplace(Addresses.back().Address, number);
    }
    const std::size_t from = Inline.size();
    // The blank before the number holds it to its word: at the start of a
    // line it would look like an entry of the list.
    Inline.push_back({.Byte = ' ',
                      .Escaped = true,
                      .Column = Last.Column,
                      .Line = Last.Line,
                      .Glue = true});
    for (char c : "[" + std::to_string(number) + "]") {
      AppendByte(&Inline, static_cast<uint8_t>(c), Last);
    }
    Decorations.emplace_back(from, Inline.size());
  }
  StreamParagraph();
}

void Layout::NoteRef(std::string_view utf8Note, const SourcePlace& where) {
  if (ImageDepth > 0) {
    return;
  }
  StartInline();
  Notes.emplace_back();
  Append(&Notes.back(), utf8Note, where, false);
  Addresses.push_back({.Note = Notes.size()});
  const std::size_t from = Inline.size();
  for (char c : "[" + std::to_string(Addresses.size()) + "]") {
    AppendByte(&Inline, static_cast<uint8_t>(c), where);
  }
  Decorations.emplace_back(from, Inline.size());
}

// The numbered addresses of the section's links, at its end.
void Layout::EmitAddresses() {
  if (Addresses.empty()) {
    return;
  }
  const std::vector<Container> around = std::move(Containers);
  Containers.clear();
  PendingBlank = true;
  for (std::size_t i = 0; i < Addresses.size(); ++i) {
    const std::string head = "[" + std::to_string(i + 1) + "] ";
    if (Addresses[i].Note != 0) {
      // A note wraps as a paragraph does, hanging under its number.
      const std::size_t width = PageWidth() > head.size() + MinWrapWidth
                                    ? PageWidth() - head.size()
                                    : MinWrapWidth;
      bool first = true;
      for (const Pieces& line :
           WrapPieces(Notes[Addresses[i].Note - 1], width,
                      Out->Settings.PageBreakMarker, Report.GlyphTable())) {
        Pieces text;
        for (char c : first ? head : std::string(head.size(), ' ')) {
          text.push_back({.Byte = static_cast<uint8_t>(c), .Escaped = true});
        }
        text.insert(text.end(), line.begin(), line.end());
        EmitPieces(text, {}, LineOf(line));
        first = false;
      }
      continue;
    }
    std::string text = head + Addresses[i].Address;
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
  Notes.clear();
  Containers = around;
  PendingBlank = true;
}

}  // namespace quire
