#include "display/line_layout.h"

#include <algorithm>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "document/program_tag.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr int LastColumn = ScreenColumns;
constexpr int PastLastColumn = ScreenColumns + 1;

// The store and fragment table of the line being laid out: its volume's.
const TextStoreBlock* LineStore = &TextStore;
const FragmentTableBlock* LineFragments = &FragmentTable;

// The stored byte at `position`. Anything past the store reads as a carriage
// return, so that no walk along a line can leave the block.
uint8_t ByteAt(uint32_t position) {
  return position < TextStoreSize ? (*LineStore)[position] : CarriageReturn;
}

std::string_view FragmentText(uint8_t code) {
  return (*LineFragments)[code - FirstFragmentCode].View();
}

// Characters of the text that one stored byte of a plain line stands for.
uint32_t TextLength(uint8_t b, bool fragments) {
  if (IsStyleCode(b)) {
    return 0;
  }
  if (b == Tab) {
    return TabWidth;
  }
  if (fragments && IsFragmentCode(b)) {
    return static_cast<uint32_t>(FragmentText(b).size());
  }
  return 1;
}

uint8_t StyleAttr(uint8_t code) {
  switch (code) {
    case BoldOn:
      return Colours.BoldAttr;
    case ItalicOn:
      return Colours.ItalicAttr;
    case UnderlineOn:
      return Colours.UnderlineAttr;
    default:
      return Colours.NormalAttr;
  }
}

// In a book with a glyph table, the escape at `position`; Length 0 for
// anything else.
GlyphEscape EscapeAt(uint32_t position) {
  if (!BookHasGlyphTable) {
    return {};
  }
  const uint8_t b = ByteAt(position);
  if (b != CharacterEscape && b != ShortGlyphReference &&
      b != LongGlyphReference) {
    return {};
  }
  const uint8_t bytes[3] = {b, ByteAt(position + 1), ByteAt(position + 2)};
  return ReadGlyphEscape(bytes);
}

// The columns, and characters of the text, that a glyph takes.
int GlyphWidth(GlyphCell glyph) {
  const BookGlyph* entry = GlyphOfCell(glyph);
  return entry != nullptr ? entry->Width : 1;
}

// Something `width` columns wide that would start in `column` (which may
// lie off either edge), cut to the screen. A `text` is shown as it stands,
// otherwise `character` is repeated.
void AddPiece(LineLayout& layout, int column, int width, uint8_t attr,
              uint8_t character, std::string_view text, uint32_t textIndex) {
  const int first = std::max(column, 1);
  const int last = std::min(column + width - 1, LastColumn);
  if (first > last || layout.PieceCount == layout.Pieces.size()) {
    return;
  }
  const auto cut = static_cast<uint32_t>(first - column);
  LayoutPiece& piece = layout.Pieces[layout.PieceCount++];
  piece.Column = static_cast<uint8_t>(first);
  piece.Width = static_cast<uint8_t>(last - first + 1);
  piece.Attr = attr;
  piece.Character = character;
  piece.Text = text.empty() ? text : text.substr(cut, piece.Width);
  piece.TextIndex = textIndex == NoTextIndex ? NoTextIndex : textIndex + cut;
  piece.Glyph = 0;
}

// Past a leading "-C-" or program tag, neither of which the reader sees;
// `textIndex` moves past the characters they stand for.
uint32_t PastHiddenPrefix(uint32_t p, bool fragments, uint32_t& textIndex) {
  if (ByteAt(p) == '-' && ByteAt(p + 1) == 'C' && ByteAt(p + 2) == '-') {
    textIndex += 3;
    return p + 3;
  }
  const uint32_t tagEnd =
      p + static_cast<uint32_t>(StoredProgramTagLength(*LineStore, p));
  for (; p < tagEnd; ++p) {
    textIndex += TextLength(ByteAt(p), fragments);
  }
  return p;
}

// What straddles the left edge when the page is scrolled sideways: the page
// shows its visible part, as the same text stored uncompressed would show.
struct Straddler {
  bool Known = false;  // A run, a tab or a fragment; else blanks are shown.
  int Start = 0;       // Width counted before it.
  int Width = 0;
  uint8_t Attr = 0;
  uint8_t Character = ' ';
  std::string_view Text = {};
  uint32_t TextIndex = NoTextIndex;
};

}  // namespace

void LayOutLine(uint32_t line, LineLayout& layout) {
  layout.PieceCount = 0;
  layout.TextMapped = true;
  layout.RightMarked = false;
  layout.LeftMarked = false;
  const bool inBlock =
      Viewer.BlockMarked && Viewer.MarkFirst <= line && line <= Viewer.MarkLast;
  uint8_t attr = inBlock ? BlockAttr : Colours.NormalAttr;

  // Picture lines are the only stored lines past LineCount; anything beyond
  // them has no offset to read.
  const uint32_t storedLines = LineCount + PictureLineCount();
  if (line == 0 || line > storedLines || (line > LineCount && !DrawBeyondEnd)) {
    AddPiece(layout, 1, ScreenColumns, attr, ' ', {}, NoTextIndex);
    return;
  }

  const StoredLine stored = LocateLine(line);
  LineStore = stored.Store;
  LineFragments = stored.Fragments;
  uint32_t p = stored.Start;
  bool literal = false;
  if (stored.Compressed && ByteAt(p) == LiteralMarker) {
    literal = true;
    ++p;
  }
  const bool escForm = ByteAt(p) == EscByte;
  const bool coded = escForm || ByteAt(p) == NulByte;
  // The text holds these bytes as a literal line while the page draws them
  // as runs: no position of the one is a column of the other.
  layout.TextMapped = !(literal && coded);
  const bool fragments = stored.Compressed && !literal;
  const auto runAttr = [&](const Run& run) {
    if (inBlock) {
      return BlockAttr;
    }
    return escForm ? run.Attr : Colours.NormalAttr;
  };

  uint32_t textIndex = 0;
  // Wider than 8 bits: a run of 255 may be counted from a width near 193.
  int width = 0;
  if (coded) {
    ++p;
  } else {
    p = PastHiddenPrefix(p, fragments, textIndex);
    width = Header.LeftMargin;
  }

  const int offset = Viewer.ColumnOffset;
  int column = coded ? 1 : Header.LeftMargin + 1;
  bool visible = true;
  if (offset > 0) {
    Straddler edge;
    uint32_t q = p;
    while (ByteAt(q) != CarriageReturn && width <= offset) {
      if (coded) {
        const Run run = ReadRun(*LineStore, static_cast<uint16_t>(q), escForm);
        if (run.ByteCount == 0) {
          break;
        }
        edge = {.Known = true,
                .Start = width,
                .Width = run.Count,
                .Attr = runAttr(run),
                .Character = run.Character,
                .TextIndex = textIndex};
        width += run.Count;
        textIndex += run.Count;
        q = run.Next;
        continue;
      }
      const uint8_t b = ByteAt(q);
      edge = {};
      if (const GlyphEscape escape = EscapeAt(q); escape.Length > 0) {
        // A glyph cut by the left edge shows as blanks (under the mark).
        const int glyphWidth =
            escape.Glyph == NoGlyph ? 1 : GlyphWidth(escape.Glyph);
        if (escape.Glyph != NoGlyph) {
          edge = {.Known = true,
                  .Start = width,
                  .Width = glyphWidth,
                  .Attr = attr,
                  .TextIndex = textIndex};
        }
        width += glyphWidth;
        textIndex += static_cast<uint32_t>(glyphWidth);
        q += static_cast<uint32_t>(escape.Length);
        continue;
      }
      if (IsStyleCode(b)) {
        // Styles switched on off-screen still apply to what comes into view.
        if (!inBlock) {
          attr = StyleAttr(b);
        }
      } else if (b == Tab || (fragments && IsFragmentCode(b))) {
        edge = {.Known = true,
                .Start = width,
                .Width = static_cast<int>(TextLength(b, fragments)),
                .Attr = attr,
                .TextIndex = textIndex};
        if (b != Tab) {
          edge.Text = FragmentText(b);
        }
        width += edge.Width;
      } else if (b != Header.PageBreakMarker) {
        ++width;
      }
      textIndex += TextLength(b, fragments);
      ++q;
    }
    if (width <= offset) {
      visible = false;
      column = 1;
    } else {
      p = q;
      column = width - offset + 1;
      if (edge.Known) {
        AddPiece(layout, edge.Start - offset + 1, edge.Width, edge.Attr,
                 edge.Character, edge.Text, edge.TextIndex);
      } else {
        // The margin, or the one column of a character cut by the edge.
        AddPiece(layout, 1, column - 1, attr, ' ', {}, NoTextIndex);
      }
    }
  }

  bool hiddenText = false;
  if (visible) {
    // With an offset, the left fill already stands for what is visible of
    // the margin.
    if (!coded && offset == 0) {
      const std::string_view margin =
          std::string_view(MarginText).substr(0, ScreenColumns);
      AddPiece(layout, 1, static_cast<int>(margin.size()), attr, ' ', margin,
               NoTextIndex);
    }
    while (ByteAt(p) != CarriageReturn) {
      if (coded) {
        const Run run = ReadRun(*LineStore, static_cast<uint16_t>(p), escForm);
        if (run.ByteCount == 0) {
          break;
        }
        p = run.Next;
        if (column <= LastColumn) {
          const int count = std::min<int>(run.Count, PastLastColumn - column);
          AddPiece(layout, column, count, runAttr(run), run.Character, {},
                   textIndex);
          column += count;
        }
        textIndex += run.Count;
        continue;
      }
      const uint8_t b = ByteAt(p);
      if (const GlyphEscape escape = EscapeAt(p); escape.Length > 0) {
        const uint32_t next = p + static_cast<uint32_t>(escape.Length);
        const int glyphWidth =
            escape.Glyph == NoGlyph ? 1 : GlyphWidth(escape.Glyph);
        if (column + glyphWidth - 1 > LastColumn) {
          // The mark covers what the edge cuts, half a wide glyph too.
          if (column <= LastColumn) {
            AddPiece(layout, column, 1, attr, '?', {}, textIndex);
            column = PastLastColumn;
            hiddenText = true;
          } else {
            hiddenText = ByteAt(next) != CarriageReturn;
          }
          break;
        }
        const BookGlyph* glyph = GlyphOfCell(escape.Glyph);
        AddPiece(layout, column, glyphWidth, attr,
                 escape.Glyph == NoGlyph ? escape.Character
                 : glyph != nullptr      ? glyph->StandIn[0]
                                         : '?',
                 {}, textIndex);
        if (glyph != nullptr && layout.PieceCount > 0) {
          layout.Pieces[layout.PieceCount - 1].Glyph = escape.Glyph;
        }
        column += glyphWidth;
        textIndex += static_cast<uint32_t>(glyphWidth);
        p = next;
        continue;
      }
      if (IsStyleCode(b)) {
        if (!inBlock) {
          attr = StyleAttr(b);
        }
      } else if (b == Tab) {
        AddPiece(layout, column, TabWidth, attr, ' ', {}, textIndex);
        column += TabWidth;
        textIndex += TabWidth;
      } else if (fragments && IsFragmentCode(b)) {
        const std::string_view text = FragmentText(b);
        const int length = static_cast<int>(text.size());
        AddPiece(layout, column, length, attr, ' ', text, textIndex);
        if (length > 0 && column + length - 1 > LastColumn) {
          // The line ends at the first character past column 80, exactly as
          // the same text stored without fragments would: a compressed book
          // shows the marks of its uncompressed manuscript.
          const int firstHidden = std::max(0, PastLastColumn - column);
          hiddenText =
              firstHidden + 1 < length || ByteAt(p + 1) != CarriageReturn;
          column += firstHidden;
          break;
        }
        column += length;
        textIndex += static_cast<uint32_t>(length);
      } else {
        if (column > LastColumn) {
          // A mark only when more than this one byte is hidden.
          hiddenText = ByteAt(p + 1) != CarriageReturn;
          break;
        }
        if (b != Header.PageBreakMarker) {
          AddPiece(layout, column, 1, attr, b == FormFeed ? ' ' : b, {},
                   textIndex);
          ++column;
        }
        ++textIndex;
      }
      ++p;
    }
    if (column > LastColumn && hiddenText) {
      AddPiece(layout, LastColumn, 1, attr, ContinuesRightMark, {},
               NoTextIndex);
      layout.RightMarked = true;
    }
  }

  column = std::min(column, PastLastColumn);
  AddPiece(layout, column, PastLastColumn - column, attr, ' ', {}, NoTextIndex);
  if (offset > 0) {
    AddPiece(layout, 1, 1, attr, ContinuesLeftMark, {}, NoTextIndex);
    layout.LeftMarked = true;
  }
}

int ColumnOfText(const LineLayout& layout, std::size_t index) {
  if (!layout.TextMapped) {
    return 0;
  }
  for (std::size_t i = 0; i < layout.PieceCount; ++i) {
    const LayoutPiece& piece = layout.Pieces[i];
    if (piece.TextIndex == NoTextIndex || index < piece.TextIndex ||
        index - piece.TextIndex >= piece.Width) {
      continue;
    }
    const std::size_t k = index - piece.TextIndex;
    const int column = piece.Column + static_cast<int>(k);
    const uint8_t shown = piece.Text.empty()
                              ? piece.Character
                              : static_cast<uint8_t>(piece.Text[k]);
    // The marks cover the character, unless it is the mark itself.
    if (column == 1 && layout.LeftMarked) {
      return 0;
    }
    if (column == LastColumn && layout.RightMarked &&
        shown != ContinuesRightMark) {
      return 0;
    }
    return column;
  }
  return 0;
}

}  // namespace quire
