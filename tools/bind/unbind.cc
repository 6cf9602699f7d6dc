#include "tools/bind/unbind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "document/book_payload.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/header_glyphs.h"
#include "document/line_decoding.h"
#include "document/little_endian.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"

namespace quire {
namespace {

// What the lines of a glyph book refer to: its glyph table, and the
// header strings that hold glyphs (by kind and number, as the header
// strings block gives them).
struct BookGlyphsOf {
  bool GlyphBook = false;
  std::vector<BookGlyph> Table = {};
  std::map<std::pair<HeaderString, uint32_t>, std::span<const uint8_t>>
      HeaderStrings = {};
};

struct Book {
  DocumentHeader Header = {};
  std::span<const uint8_t> Store = {};
  FragmentTableBlock Fragments = {};
  const BookGlyphsOf* Glyphs = nullptr;
};

std::unique_ptr<Book> Open(std::span<const uint8_t> payload) {
  auto book = std::make_unique<Book>();
  std::memcpy(&book->Header, payload.data(), HeaderSize);
  book->Store = payload.subspan(TextStoreOffset, TextStoreSize);
  std::memcpy(book->Fragments.data(), payload.data() + FragmentTableOffset,
              FragmentTableSize);
  return book;
}

std::size_t TotalLines(const DocumentHeader& h) {
  return h.LineCount.Value() + h.MenuPictureLines;
}

// The stored bytes of line `line` (from 1), without the carriage return.
std::span<const uint8_t> LineBytes(const Book& book, std::size_t line) {
  const std::size_t start = book.Header.LineOffsets[line - 1].Value();
  std::size_t end = start;
  // The end of the store also ends a line, so a last line without a carriage return stops there.
  while (end < book.Store.size() && book.Store[end] != CarriageReturn) {
    ++end;
  }
  return book.Store.subspan(start, end - start);
}

// One character as the manuscript writes it: its glyph in UTF-8, or an
// escape where a glyph would not read back as the same byte.
std::string CharText(uint8_t byte) {
  char escaped[8];
  // DEL is no character an editor shows.
  if (byte == NulByte || byte == 0xFF || byte == 0x7F) {
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    return escaped;
  }
  if (byte == '\\') {
    return "\\\\";
  }
  std::string out;
  AppendUtf8(byte < 0x80 && byte >= 32 ? byte : Cp437ToUnicode(byte), out);
  return out;
}

// The text of glyph `cell` of `glyphs`; "?" for one the table lacks.
std::string GlyphText(GlyphCell cell, const BookGlyphsOf& glyphs) {
  const std::size_t number = GlyphNumberOf(cell);
  return number >= 1 && number <= glyphs.Table.size()
             ? glyphs.Table[number - 1].Text
             : "?";
}

// A header string: its stand-ins, and its glyphs where the book's header
// strings block gives them (none at all when it gives none).
struct HeaderColumns {
  std::string Shown = {};
  std::vector<GlyphCell> Cells = {};
  bool Plain(std::size_t k, char c) const {
    return Shown[k] == c && (k >= Cells.size() || Cells[k] == NoGlyph);
  }
};

HeaderColumns HeaderOf(std::string_view value, const BookGlyphsOf* glyphs,
                       HeaderString kind, uint32_t number) {
  HeaderColumns header{.Shown = std::string(value)};
  if (glyphs != nullptr) {
    const auto found = glyphs->HeaderStrings.find({kind, number});
    if (found != glyphs->HeaderStrings.end()) {
      HeaderStringColumns(found->second, glyphs->Table, &header.Shown,
                          &header.Cells);
    }
  }
  return header;
}

// Each column of `header` in UTF-8: a glyph's text once, or what
// `character` makes of its byte.
template <typename Character>
std::string HeaderUtf8(const HeaderColumns& header, const BookGlyphsOf* glyphs,
                       Character character) {
  std::string out;
  for (std::size_t k = 0; k < header.Shown.size(); ++k) {
    const GlyphCell cell = k < header.Cells.size() ? header.Cells[k] : NoGlyph;
    if (cell != NoGlyph) {
      out += (cell & SecondHalfOfGlyph) != 0 ? "" : GlyphText(cell, *glyphs);
    } else {
      out += character(static_cast<uint8_t>(header.Shown[k]));
    }
  }
  return out;
}

// A header string as a setting's value, quoted where its blanks at either
// end would otherwise be lost.
std::string ValueText(std::string_view value,
                      const BookGlyphsOf* glyphs = nullptr,
                      HeaderString kind = HeaderString::Banner,
                      uint32_t number = 0) {
  const HeaderColumns header = HeaderOf(value, glyphs, kind, number);
  const std::string out = HeaderUtf8(header, glyphs, CharText);
  const std::size_t last = header.Shown.size() - 1;
  const bool quote =
      !header.Shown.empty() &&
      (header.Plain(0, ' ') || header.Plain(last, ' ') ||
       (last >= 1 && header.Plain(0, '"') && header.Plain(last, '"')));
  return quote ? "\"" + out + "\"" : out;
}

// A header string as --info shows it: a book may come from anywhere, so
// its controls show as "?", as in every message.
std::string ShownText(std::string_view value, const BookGlyphsOf* glyphs,
                      HeaderString kind, uint32_t number) {
  return WithControlsShownAsQuestionMarks(HeaderUtf8(
      HeaderOf(value, glyphs, kind, number), glyphs, [](uint8_t byte) {
        std::string out;
        AppendUtf8(Cp437ToUnicode(byte), out);
        return out;
      }));
}

// Unlike CharText, this escapes printable bytes too: a star becomes \x2A.
std::string Hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// A piece of output, so Text may hold several characters. Style markers are tokens with Markable
// false, which keeps them from being escaped as text.
struct Token {
  std::string Text;
  bool Markable = false;  // A single * / or _ of the text.
};

// The characters and style codes of an ordinary line in markup. A marker
// character of the text gets a backslash wherever it touches another of its
// kind, so that it can never pair up into markup.
std::string TextLine(const Book& book, std::span<const uint8_t> bytes) {
  const DocumentHeader& h = book.Header;
  const uint8_t marker = h.PageBreakMarker;
  std::string text;
  std::size_t p = 0;
  const bool compressed = h.Compressed != 0;
  const bool literal =
      compressed && !bytes.empty() && bytes[0] == LiteralMarker;
  if (literal) {
    p = 1;
  }
  // In a glyph book, the glyph each character of `text` is (none at all
  // while none was met).
  const bool glyphBook = book.Glyphs != nullptr && book.Glyphs->GlyphBook;
  std::vector<GlyphCell> cells;
  for (; p < bytes.size(); ++p) {
    const uint8_t b = bytes[p];
    const GlyphEscape escape =
        glyphBook ? ReadGlyphEscape(bytes.subspan(p)) : GlyphEscape{};
    if (escape.Length != 0) {
      p += escape.Length - 1;
      if (escape.Glyph == NoGlyph) {
        text += static_cast<char>(escape.Character);
      } else {
        cells.resize(text.size(), NoGlyph);
        cells.push_back(escape.Glyph);
        text += '?';
      }
    } else if (b == Tab) {
      text.append(TabWidth, ' ');
    } else if (compressed && !literal && IsFragmentCode(b)) {
      text += book.Fragments[b - FirstFragmentCode].View();
    } else {
      text += static_cast<char>(b);
    }
  }
  std::string out;
  std::size_t i = 0;
  if (text.starts_with(ProgramTagPrefix)) {
    const std::size_t close = text.find(']');
    const std::size_t end =
        close == std::string::npos ? text.size() : close + 1;
    for (; i < end; ++i) {
      std::string glyph;
      const auto byte = static_cast<uint8_t>(text[i]);
      AppendUtf8(byte >= 32 && byte < 0x80 ? byte : Cp437ToUnicode(byte),
                 glyph);
      out += glyph;
    }
  } else if (!text.empty() && (cells.empty() || cells[0] == NoGlyph) &&
             text[0] != static_cast<char>(marker) &&
             (text[0] == '#' || text[0] == '@' || text[0] == '{' ||
              text.starts_with("%%"))) {
    out += '\\';
  }
  std::vector<Token> tokens;
  tokens.reserve(text.size() - i);
  bool on[3] = {false, false, false};
  for (; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (i < cells.size() && cells[i] != NoGlyph) {
      tokens.push_back({GlyphText(cells[i], *book.Glyphs), false});
      continue;
    }
    int style = -1;
    bool turnOn = false;
    if (b == BoldOn || b == BoldOff)
      style = 0, turnOn = b == BoldOn;
    if (b == ItalicOn || b == ItalicOff)
      style = 1, turnOn = b == ItalicOn;
    if (b == UnderlineOn || b == UnderlineOff)
      style = 2, turnOn = b == UnderlineOn;
    if (style >= 0) {
      // A code that changes nothing has no markup; it shows nothing either.
      if (on[style] != turnOn) {
        on[style] = turnOn;
        static constexpr const char* Markers[3] = {"**", "//", "__"};
        if (style == 1 && !tokens.empty() && tokens.back().Text == ":") {
          tokens.back().Text = "\\:";
        }
        tokens.push_back({Markers[style], false});
      }
      continue;
    }
    if (marker != 0 && b == marker) {
      // As \xHH the marker keeps its meaning and is never read as markup.
      tokens.push_back({Hex(b), false});
      continue;
    }
    const bool markable = b == '*' || b == '/' || b == '_';
    tokens.push_back(
        {markable ? std::string(1, static_cast<char>(b)) : CharText(b),
         markable});
  }
  const auto endsWith = [&](std::size_t k, char c) {
    return !tokens[k].Text.empty() && tokens[k].Text.back() == c;
  };
  const auto startsWith = [&](std::size_t k, char c) {
    return !tokens[k].Text.empty() && tokens[k].Text.front() == c;
  };
  for (std::size_t k = 0; k < tokens.size();) {
    if (!tokens[k].Markable) {
      out += tokens[k++].Text;
      continue;
    }
    const char c = tokens[k].Text[0];
    std::size_t end = k;
    while (end < tokens.size() && tokens[end].Markable &&
           tokens[end].Text[0] == c) {
      ++end;
    }
    // Three or more in a row are text as they stand ("*****"), unless
    // markup of the same character would join the run.
    if (end - k >= 3 && !(k > 0 && endsWith(k - 1, c)) &&
        !(end < tokens.size() && startsWith(end, c))) {
      out.append(end - k, c);
      k = end;
      continue;
    }
    for (; k < end; ++k) {
      const bool touches = (k > 0 && endsWith(k - 1, c)) ||
                           (k + 1 < tokens.size() && startsWith(k + 1, c));
      out += touches ? std::string("\\") + c : std::string(1, c);
    }
  }
  return out;
}

// Reads one unit of a run, escapes included.
uint8_t ReadUnit(std::span<const uint8_t> bytes, std::size_t* p) {
  // Two nul bytes and a digit stand for one escaped byte. With fewer than three bytes left, a nul
  // is read as itself. *p must be inside the line on entry and is moved past the unit.
  if (*p + 2 < bytes.size() + 0 && bytes[*p] == NulByte &&
      bytes[*p + 1] == NulByte) {
    const uint8_t digit = bytes[*p + 2];
    *p += 3;
    return EscapedByte(digit);
  }
  return bytes[(*p)++];
}

std::string RunsLine(std::span<const uint8_t> bytes) {
  const bool esc = bytes[0] == EscByte;
  std::string out = esc ? "" : "{normal}";
  int current = -1;
  // The fewest bytes a run can take: attribute, character and count after EscByte, or character
  // and count after NulByte. Escapes make a run longer, hence the further end checks inside the
  // loop.
  const std::size_t units = esc ? 3 : 2;
  for (std::size_t p = 1; p + units <= bytes.size();) {
    const uint8_t attr = esc ? ReadUnit(bytes, &p) : 0;
    if (p >= bytes.size())
      break;
    const uint8_t character = ReadUnit(bytes, &p);
    if (p >= bytes.size())
      break;
    const uint8_t count = ReadUnit(bytes, &p);
    // Runs that share an attribute share one colour tag. As current starts at -1, which no byte
    // equals, the first run gets its tag even for attribute 0.
    if (esc && attr != current) {
      out += "{" + ColourName(attr) + "}";
      current = attr;
    }
    std::string glyph = character == '{'   ? "\\{"
                        : character == ' ' ? " "
                                           : CharText(character);
    for (int k = 0; k < count; ++k) {
      out += glyph;
    }
  }
  // With no runs the line would come out empty and read back as an ordinary blank line, so it gets
  // a colour tag of its own.
  if (esc && current < 0) {
    out += "{" + ColourName(0x07) + "}";
  }
  return out;
}

std::string StoredLineText(const Book& book, std::size_t line) {
  const auto bytes = LineBytes(book, line);
  // The empty test comes first because RunsLine reads bytes[0]; an empty line goes through
  // TextLine and stays empty.
  if (!bytes.empty() && (bytes[0] == EscByte || bytes[0] == NulByte)) {
    return RunsLine(bytes);
  }
  return TextLine(book, bytes);
}

}  // namespace

namespace {

// The glyph table and header strings of a checked book's bytes; what is
// wrong with them in `problem` (a glyph the table lacks is then written as
// "?").
BookGlyphsOf GlyphsOf(std::span<const uint8_t> bytes, std::string* problem) {
  BookGlyphsOf glyphs;
  const std::span<const uint8_t> table = BookBlockOf(bytes, GlyphTableTag);
  glyphs.GlyphBook = !table.empty();
  if (glyphs.GlyphBook && !DecodeGlyphTable(table, &glyphs.Table, problem)) {
    return glyphs;
  }
  // Each entry: its kind, its number (4 bytes), a length byte, its bytes.
  constexpr std::size_t head = 6;
  const std::span<const uint8_t> strings = BookBlockOf(bytes, HeaderStringsTag);
  for (std::size_t at = 0; at < strings.size();) {
    if (strings.size() - at < head ||
        strings.size() - at - head < strings[at + 5]) {
      *problem = "its header strings end inside one";
      break;
    }
    const auto kind = static_cast<HeaderString>(strings[at]);
    const uint32_t number = ReadLe32(&strings[at + 1]);
    glyphs.HeaderStrings[{kind, number}] =
        strings.subspan(at + head, strings[at + 5]);
    at += head + strings[at + 5];
  }
  return glyphs;
}

// The volumes of a checked book's bytes: the one payload, or each of a
// container's.
std::vector<std::unique_ptr<Book>> OpenVolumes(std::span<const uint8_t> bytes,
                                               const BookGlyphsOf* glyphs) {
  std::vector<std::unique_ptr<Book>> volumes;
  for (std::span<const uint8_t> payload : BookPayloads(bytes)) {
    volumes.push_back(Open(payload));
    volumes.back()->Glyphs = glyphs;
  }
  return volumes;
}

// What --info tells of one volume.
struct VolumeFigures {
  std::size_t Stored = 0;
  std::size_t Raw = 0;
  std::size_t Fragments = 0;
};

VolumeFigures Figures(const Book& book) {
  const DocumentHeader& h = book.Header;
  const std::size_t total = TotalLines(h);
  VolumeFigures f;
  std::vector<bool> used(FragmentCount, false);
  for (std::size_t line = 1; line <= total; ++line) {
    const auto bytes = LineBytes(book, line);
    f.Stored = h.LineOffsets[line - 1].Value() + bytes.size() + 1;
    const bool runs =
        !bytes.empty() && (bytes[0] == EscByte || bytes[0] == NulByte);
    const bool literal =
        h.Compressed != 0 && !bytes.empty() && bytes[0] == LiteralMarker;
    if (runs) {
      std::size_t p = 1;
      const std::size_t units = bytes[0] == EscByte ? 3 : 2;
      while (p + units <= bytes.size()) {
        if (units == 3)
          ReadUnit(bytes, &p);
        ReadUnit(bytes, &p);
        if (p >= bytes.size())
          break;
        f.Raw += ReadUnit(bytes, &p);
      }
    } else {
      const bool glyphBook = book.Glyphs != nullptr && book.Glyphs->GlyphBook;
      for (std::size_t p = literal ? 1 : 0; p < bytes.size(); ++p) {
        const std::size_t escape =
            glyphBook ? ReadGlyphEscape(bytes.subspan(p)).Length : 0;
        if (escape != 0) {
          ++f.Raw;  // A character, whatever its columns.
          p += escape - 1;
        } else if (bytes[p] == Tab) {
          f.Raw += TabWidth;
        } else if (h.Compressed != 0 && !literal && IsFragmentCode(bytes[p])) {
          f.Raw += book.Fragments[bytes[p] - FirstFragmentCode].Length;
          used[bytes[p] - FirstFragmentCode] = true;
        } else if (!IsStyleCode(bytes[p])) {
          ++f.Raw;
        }
      }
    }
    f.Raw += 1;
  }
  for (bool u : used) {
    f.Fragments += u ? 1 : 0;
  }
  return f;
}

unsigned Percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0
                    : static_cast<unsigned>((part * 100 + whole / 2) / whole);
}

}  // namespace

std::string BookGlyphsProblem(std::span<const uint8_t> book) {
  std::string problem;
  GlyphsOf(book, &problem);
  return problem;
}

std::string UnbindPayload(std::span<const uint8_t> payload) {
  std::string problem;
  const BookGlyphsOf glyphs = GlyphsOf(payload, &problem);
  const auto volumes = OpenVolumes(payload, &glyphs);
  const Book& first = *volumes.front();
  const DocumentHeader& h = first.Header;
  static constexpr const char* Outputs[3] = {"none", "print", "print and file"};
  static constexpr const char* Custom[5] = {"bar", "text", "bold", "italic",
                                            "underline"};
  std::string out;
  out += "Banner: " +
         ValueText(h.Banner.View(), &glyphs, HeaderString::Banner, 1) + "\n";
  for (std::size_t i = 0; i < h.TitleLineCount && i < MaxTitleLines; ++i) {
    out += "Title: " +
           ValueText(h.TitleLines[i].View(), &glyphs, HeaderString::TitleLine,
                     static_cast<uint32_t>(i + 1)) +
           "\n";
  }
  for (std::size_t i = 0; i < h.InfoLineCount && i < MaxInfoLines; ++i) {
    out += "Info: " +
           ValueText(h.InfoLines[i].View(), &glyphs, HeaderString::InfoLine,
                     static_cast<uint32_t>(i + 1)) +
           "\n";
  }
  out += "Scheme: " + std::to_string(h.StartScheme) + "\n";
  for (int i = 0; i < 5; ++i) {
    out += std::string("Custom ") + Custom[i] + ": " +
           ColourName(h.CustomScheme[i]) + "\n";
  }
  out += "Menu style: " + std::to_string(h.MenuStyle) + "\n";
  out += "Menu colours: " + ColourName(h.MenuColours[0]) + ", " +
         ColourName(h.MenuColours[1]) + "\n";
  out += "Margin: " + std::to_string(h.LeftMargin) + "\n";
  out += std::string("Output: ") +
         Outputs[h.OutputPermission <= 2 ? h.OutputPermission : 0] + "\n";
  out +=
      "Page break: " +
      (h.PageBreakMarker == 0 ? std::string("none") : Hex(h.PageBreakMarker)) +
      "\n";
  out +=
      std::string("Compression: ") + (h.Compressed != 0 ? "on" : "off") + "\n";
  out += "Wrap: off\n\n";
  // The volumes' lines one after another, as the one text they were cut
  // from.
  uint32_t sectionNumber = 0;  // Across the volumes.
  for (const auto& volume : volumes) {
    const DocumentHeader& v = volume->Header;
    std::size_t section = 0;
    for (std::size_t line = 1; line <= v.LineCount.Value(); ++line) {
      while (section < v.SectionStartCount &&
             v.SectionStarts[section].Value() == line) {
        out += "# " +
               ValueText(v.SectionTitles[section].View(), &glyphs,
                         HeaderString::SectionTitle, ++sectionNumber) +
               "\n";
        ++section;
      }
      out += StoredLineText(*volume, line) + "\n";
    }
  }
  if (h.MenuPictureLines > 0) {
    out += "@picture\n";
    for (std::size_t line = h.LineCount.Value() + 1; line <= TotalLines(h);
         ++line) {
      out += StoredLineText(first, line) + "\n";
    }
    out += "@end\n";
  }
  return out;
}

std::string DescribePayload(std::span<const uint8_t> payload) {
  std::string problem;
  const BookGlyphsOf glyphs = GlyphsOf(payload, &problem);
  const auto volumes = OpenVolumes(payload, &glyphs);
  const DocumentHeader& h = volumes.front()->Header;
  std::vector<VolumeFigures> figures;
  VolumeFigures all;
  std::size_t lines = 0;
  std::size_t sections = 0;
  for (const auto& volume : volumes) {
    figures.push_back(Figures(*volume));
    all.Stored += figures.back().Stored;
    all.Raw += figures.back().Raw;
    all.Fragments = std::max(all.Fragments, figures.back().Fragments);
    lines += volume->Header.LineCount.Value();
    sections += volume->Header.SectionCount;
  }
  std::string out;
  if (volumes.size() > 1) {
    out += "volumes: " + Grouped(volumes.size()) + "\n";
  }
  out += "lines: " + Grouped(lines);
  if (h.MenuPictureLines > 0) {
    out += " and " + Grouped(h.MenuPictureLines) + " picture lines";
  }
  out += "\nsections: " + Grouped(sections) + "\n";
  std::size_t number = 0;
  std::size_t before = 0;
  for (const auto& volume : volumes) {
    const DocumentHeader& v = volume->Header;
    for (std::size_t i = 0; i < v.SectionCount; ++i) {
      ++number;
      out +=
          "  " + Grouped(number) + ". " +
          ShownText(v.SectionTitles[i].View(), &glyphs,
                    HeaderString::SectionTitle, static_cast<uint32_t>(number)) +
          " (line " + Grouped(before + v.SectionStarts[i].Value()) + ")\n";
    }
    before += v.LineCount.Value();
  }
  if (volumes.size() == 1) {
    out += "stored: " + Grouped(all.Stored) + " of " + Grouped(TextStoreSize) +
           " bytes, " + std::to_string(Percent(all.Stored, all.Raw)) +
           "% of the text's " + Grouped(all.Raw) +
           " characters and line ends\n";
  } else {
    out += "stored: " + Grouped(all.Stored) + " bytes in " +
           Grouped(volumes.size()) + " volumes of " + Grouped(TextStoreSize) +
           ", " + std::to_string(Percent(all.Stored, all.Raw)) +
           "% of the text's " + Grouped(all.Raw) +
           " characters and line ends\n";
    before = 0;
    for (std::size_t k = 0; k < volumes.size(); ++k) {
      const DocumentHeader& v = volumes[k]->Header;
      const std::size_t count = v.LineCount.Value();
      out += "  volume " + Grouped(k + 1) + ": lines " + Grouped(before + 1) +
             " to " + Grouped(before + count) + ", " + Grouped(v.SectionCount) +
             " sections, stored " + Grouped(figures[k].Stored) + " bytes, " +
             std::to_string(Percent(figures[k].Stored, figures[k].Raw)) +
             "% of " + Grouped(figures[k].Raw) + "\n";
      before += count;
    }
  }
  out += std::string("compression: ") +
         (h.Compressed != 0 ? "on, " + std::to_string(all.Fragments) +
                                  (volumes.size() > 1
                                       ? " fragments in use at most in a volume"
                                       : " fragments in use")
                            : "off") +
         "\n";
  if (!glyphs.GlyphBook) {
    out += "glyphs: none, every character is code page 437\n";
  } else if (!problem.empty()) {
    out += "glyphs: damaged (" + problem + ")\n";
  } else {
    out += "glyphs: " + Grouped(glyphs.Table.size()) +
           (glyphs.Table.size() == 1 ? " character" : " characters") +
           " beyond code page 437 in the table\n";
  }
  out += "banner: " +
         ShownText(h.Banner.View(), &glyphs, HeaderString::Banner, 1) + "\n";
  return out;
}

}  // namespace quire
