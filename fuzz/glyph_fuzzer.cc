// Any bytes as a book's glyph table and as the stored lines of a book that
// carries it beside its volume. The table's reader refuses or accepts
// without harm, and writes back what it accepts byte for byte; the book is
// installed or refused as a whole; and every line of an installed book,
// whatever escapes and references its bytes hold (cut short, naming glyphs
// the table lacks, between fragments), decodes with its glyphs and lays out
// on the page within its limits, scrolled or not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "display/line_layout.h"
#include "document/book_container.h"
#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The table's bytes on their own: a refusal says what is wrong on one line,
// and whatever is accepted is what EncodeGlyphTable writes for it.
bool CheckTable(std::span<const uint8_t> block) {
  std::vector<BookGlyph> glyphs;
  std::string error;
  if (!DecodeGlyphTable(block, &glyphs, &error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos);
    return false;
  }
  Require(glyphs.size() <= MaxGlyphs);
  for (const BookGlyph& glyph : glyphs) {
    Require(glyph.Width == 1 || glyph.Width == 2);
    Require(!glyph.Folded.empty());
    Require(!glyph.StandIn.empty() && glyph.StandIn.size() <= MaxStandIn);
  }
  const std::vector<uint8_t> again = EncodeGlyphTable(glyphs);
  Require(std::equal(again.begin(), again.end(), block.begin(), block.end()));
  return true;
}

// A payload of `lines`, each stored as its bytes are, with a table of
// fragments of two letters so that every fragment code means something.
std::vector<uint8_t> Payload(const std::vector<std::span<const uint8_t>>& lines,
                             bool compressed, uint8_t margin) {
  auto header = std::make_unique<DocumentHeader>();
  auto store = std::make_unique<TextStoreBlock>();
  store->fill(' ');
  FragmentTableBlock fragments = {};
  for (std::size_t i = 0; i < FragmentCount; ++i) {
    fragments[i].Length = 2;
    fragments[i].Chars[0] = static_cast<uint8_t>('a' + i % 26);
    fragments[i].Chars[1] = static_cast<uint8_t>('a' + i / 26);
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    header->LineOffsets[i].Set(static_cast<uint16_t>(at));
    std::copy(lines[i].begin(), lines[i].end(), store->begin() + at);
    at += lines[i].size();
    (*store)[at++] = CarriageReturn;
  }
  header->LineCount.Set(static_cast<uint16_t>(lines.size()));
  header->Compressed = compressed ? 1 : 0;
  header->LeftMargin = margin;
  return PayloadWithTrailer(*header, *store, fragments);
}

void CheckLine(uint32_t line, bool keepStyleCodes) {
  std::string text;
  std::vector<GlyphCell> glyphs;
  GetLineTextInto(line, keepStyleCodes, text, glyphs);
  Require(text.size() <= MaxLineLength);
  Require(glyphs.empty() || glyphs.size() == text.size());
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    if ((glyphs[k] & SecondHalfOfGlyph) != 0) {
      // A right half follows the left half of the same wide glyph.
      Require(k > 0 && glyphs[k - 1] == GlyphNumberOf(glyphs[k]));
      const BookGlyph* glyph = GlyphOfCell(glyphs[k]);
      Require(glyph != nullptr && glyph->Width == 2);
    } else if (glyphs[k] != NoGlyph) {
      Require(GlyphNumberOf(glyphs[k]) <= MaxGlyphs);
    }
  }
  GetLineGlyphsInto(line, text, glyphs);
  Require(text.size() <= MaxLineLength);
  Require(glyphs.empty() || glyphs.size() == text.size());
}

void CheckLayout(uint32_t line) {
  LineLayout layout;
  LayOutLine(line, layout);
  Require(layout.PieceCount <= layout.Pieces.size());
  for (std::size_t i = 0; i < layout.PieceCount; ++i) {
    const LayoutPiece& piece = layout.Pieces[i];
    Require(piece.Column >= 1 && piece.Width >= 1);
    Require(piece.Column + piece.Width - 1 <= ScreenColumns);
    Require(piece.Text.empty() || piece.Text.size() == piece.Width);
    Require(piece.Glyph == 0 || GlyphOfCell(piece.Glyph) != nullptr);
  }
  std::string text;
  GetLineTextInto(line, false, text);
  for (std::size_t k = 0; k <= text.size(); ++k) {
    const int column = ColumnOfText(layout, k);
    Require(column >= 0 && column <= static_cast<int>(ScreenColumns));
  }
}

}  // namespace
}  // namespace quire

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quire;
  // Two bytes of settings (compression, margin; the page's scroll), two of
  // the table's length, the table, and the lines, one a line feed.
  if (size < 4) {
    return 0;
  }
  const bool compressed = (data[0] & 1) != 0;
  const auto margin = static_cast<uint8_t>((data[0] >> 1) % 8);
  const auto scroll = static_cast<uint8_t>(data[1] % (MaxColumnOffset + 1));
  const std::size_t length = std::min<std::size_t>(
      size - 4, static_cast<std::size_t>(data[2] | data[3] << 8));
  const std::span<const uint8_t> block(data + 4, length);
  const bool tableValid = CheckTable(block);

  std::vector<std::span<const uint8_t>> lines;
  std::size_t stored = 0;
  const uint8_t* end = data + size;
  for (const uint8_t* p = data + 4 + length; p < end && lines.size() < 512;) {
    const uint8_t* q = p;
    while (q < end && *q != '\n' && *q != CarriageReturn) {
      ++q;
    }
    if (stored + (q - p) + 1 > TextStoreSize) {
      break;
    }
    lines.emplace_back(p, q);
    stored += lines.back().size() + 1;
    p = q + 1;
  }
  if (lines.empty()) {
    return 0;
  }
  const std::vector<uint8_t> payload = Payload(lines, compressed, margin);
  const BookBlockBytes glyf{.Tag = std::string(GlyphTableTag),
                            .Bytes = {block.begin(), block.end()}};
  const PayloadCheck check = InstallBook(BookBytes({&payload, 1}, {&glyf, 1}));
  Require(check.PayloadValid == check.Problem.empty());
  if (!check.PayloadValid) {
    return 0;
  }
  std::string problem;
  const bool loaded = LoadBookGlyphs(&problem);
  // An empty block is a book without a table, whose lines have no escapes.
  Require(loaded == (tableValid || block.empty()));
  Require(loaded == problem.empty());
  if (!loaded) {
    return 0;
  }
  Require(BookHasGlyphTable == !block.empty());
  MarginText.assign(margin, ' ');  // As the reader sets it up for the book.
  for (uint32_t line = 1; line <= LineCount; ++line) {
    CheckLine(line, false);
    CheckLine(line, true);
    for (const int offset : {0, static_cast<int>(scroll)}) {
      Viewer.ColumnOffset = offset;
      CheckLayout(line);
    }
  }
  Viewer.ColumnOffset = 0;
  return 0;
}
