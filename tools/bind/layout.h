// The layout every source format shares: a reader of Markdown, HTML or
// EPUB tells it the structure it found (blocks, inline styles, links, tables)
// and it makes the lines, sections and link lists of the book, the same
// rules for each.

#ifndef QUIRE_TOOLS_BIND_LAYOUT_H_
#define QUIRE_TOOLS_BIND_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/bind/manuscript.h"
#include "tools/bind/wrapping.h"

namespace quire {

// Code page 437's », at the start of the rest of a code or table line too
// long for one stored line; in a book that holds glyphs anyway, ↪, which
// code page 437 lacks (a book of code page 437 keeps its bytes).
constexpr uint8_t ContinuationMark = 0xAF;
constexpr char32_t GlyphContinuationMark = 0x21AA;

// A wrapped line ends the styles still on at its end (the next begins
// them again), so that each line reads as it shows.
Pieces ClosedStyles(Pieces line);

// Paragraphs are wrapped to this width when the source sets no Wrap.
constexpr std::size_t LayoutWrapWidth = 76;

struct SourcePlace {
  int Line = 1;
  int Column = 1;
};

// What the whole document holds that decides its sections: a single
// level-1 heading before any text is the title, and then level-2 headings
// are the sections.
struct Outline {
  int TopH1 = 0;  // Level-1 headings outside any container.
  int TopH2 = 0;
  bool TextBeforeH1 = false;
  bool TitleMode() const { return TopH1 == 1 && !TextBeforeH1; }
};

enum class CellAlign { Default, Left, Center, Right };

enum class Style { Bold = 0, Italic = 1, Underline = 2 };

// A table as its rows of cells, laid out by TableLines. The cells' pieces lie
// one after another in one store, so that a long table costs its characters,
// not a vector for every cell.
struct TableBlock {
  Pieces CellPieces = {};
  std::vector<uint32_t> CellEnds = {};  // Of each cell, in CellPieces.
  std::vector<uint32_t> RowEnds = {};   // Of each row, in CellEnds.
  std::vector<CellAlign> Aligns = {};   // Of the columns.
  std::size_t HeadRows = 0;

  std::size_t Rows() const { return RowEnds.size(); }
  std::size_t CellsOf(std::size_t row) const {
    return RowEnds[row] - (row == 0 ? 0 : RowEnds[row - 1]);
  }
  // Cell `c` of `row` (both from 0).
  std::span<const Piece> Cell(std::size_t row, std::size_t c) const {
    const std::size_t index = (row == 0 ? 0 : RowEnds[row - 1]) + c;
    const std::size_t from = index == 0 ? 0 : CellEnds[index - 1];
    return std::span<const Piece>(CellPieces)
        .subspan(from, CellEnds[index] - from);
  }
};

struct TableLine {
  Pieces Text = {};
  int SourceLine = 0;
};

// The lines of a table in code page 437's box drawing, `prefix` columns in
// from the page's edge: one wider than the page is read sideways, one wider
// than a line can be is fitted to `page`, its widest cells wrapped. A line
// takes the source line of its row, or `lastLine` when the row has none.
// Each line goes to `emit` as it is made.
void TableLines(const TableBlock& table, std::size_t prefix, std::size_t page,
                uint8_t pageBreakMarker, std::span<const BookGlyph> glyphs,
                int lastLine,
                const std::function<void(const TableLine&)>& emit);

// `text` cut at a word to `limit` characters, with a warning that says so
// and, when given, how to choose a shorter one.
std::string Fitted(std::string text, std::size_t limit,
                   const SourcePlace& where, const char* what,
                   ParseReport* messages, const char* advice = nullptr);

// For a title cut to be the banner.
inline constexpr char BannerAdvice[] =
    "\"Banner:\" in the front matter sets a shorter one";

class Layout {
 public:
  // A paragraph or code block of more than this many pieces goes out as it
  // comes, its finished lines ahead of its end, so that memory follows a
  // few lines, never the length of a paragraph. Tests make it small.
  static inline std::size_t StreamPieces = std::size_t{1} << 14;

  Layout(const ManuscriptSource& source, Manuscript* out);

  ParseReport& Messages() { return Report; }
  bool Stopped() const { return Report.Stopped(); }

  void SetOutline(const Outline& shape) { Shape = shape; }
  // Sections come from Section calls (a table of contents), not headings.
  void SetSectionsGiven() { SectionsGiven = true; }
  void SetWrapOff(bool off) { WrapOff = off; }
  // The place of what the source reads now, for what has none of its own.
  void Locate(const SourcePlace& place) { Last = place; }
  const SourcePlace& LastPlace() const { return Last; }

  // Blocks.
  void BeginQuote();
  void EndQuote();
  void BeginList(bool ordered, unsigned start, bool tight);
  void EndList();
  // `task` is 0 for an item that is no task, else ' ' or 'x'.
  void BeginItem(char task);
  void EndItem();
  void Rule();
  void BeginHeading(int level);
  void EndHeading();
  void BeginParagraph();
  void EndParagraph();
  void BeginCode();
  void CodeText(std::string_view utf8, const SourcePlace& start);
  void EndCodeLine();
  void EndCode();
  bool InCode() const { return InCodeBlock; }
  void BeginTable();
  void BeginTableHead() { InTableHead = true; }
  void EndTableHead() { InTableHead = false; }
  void BeginRow();
  void BeginCell(bool header, CellAlign align);
  void EndCell();
  void EndTable();
  void EndDocument();
  // A section of a table of contents, `level` deep (0 at the top).
  void Section(const std::string& title, int level, const SourcePlace& where);
  std::size_t SectionCount() const { return Out->Sections.size(); }
  // A block indented by four blanks (a definition), and a bold line over
  // it (its term).
  void BeginIndent();
  void EndIndent();
  void BeginTerm();
  void EndTerm();
  // Whether text is being gathered into a paragraph, heading or cell.
  bool InText() const { return InLeaf; }
  // Any block boundary: the text of a tight list item ends there.
  void Boundary();
  // An empty line before what comes next, as after a paragraph.
  void SpaceAfter() { PendingBlank = true; }

  // `utf8` in code page 437 bytes, its stand-ins put in: for titles and
  // names. A glyph book's glyphs are marked in it (header_text.h).
  std::string Cp437Text(std::string_view utf8, const SourcePlace& where);

  // Inlines.
  void BeginStyle(Style style);
  void EndStyle(Style style);
  void BeginLink(std::string_view utf8Address);
  void EndLink();
  void BeginImage();
  void EndImage();
  // A span that shows its text as it is (strikethrough, say).
  void PlainSpan();
  void Text(std::string_view utf8, const SourcePlace& start, bool code);
  void Character(char32_t code, const SourcePlace& where);
  void HardBreak();
  void SoftBreak();
  // A note's mark, numbered as links are, its text listed with them.
  void NoteRef(std::string_view utf8Note, const SourcePlace& where);

 private:
  // A block quote or list item: what its lines begin with.
  struct Container {
    bool Quote = false;
    Pieces First = {};  // An item's marker, on its first line only.
    Pieces Rest = {};
    bool Used = false;
    // A list in a list item starts two blanks in from the item's marker,
    // not under its text: the columns it takes back from the hanging indent.
    std::size_t Pull = 0;
  };

  struct List {
    bool Ordered = false;
    unsigned Next = 1;
    bool Tight = true;
    std::size_t Items = 0;
  };

  struct OpenLink {
    std::size_t Start = 0;  // In Inline.
    std::string Address = {};
    bool Program = false;
    SourcePlace Where = {};
  };

  void Append(Pieces* to, std::string_view utf8, const SourcePlace& start,
              bool code);
  void AppendByte(Pieces* to, uint8_t byte, const SourcePlace& where);
  void AppendStyle(uint8_t code);
  void StartInline();
  Pieces* InlineTarget() { return ImageDepth > 0 ? &Alt : &Inline; }

  void BeginLeaf();
  void EndLeaf(bool spaced);
  void StreamParagraph();
  void EmitCodeLine(const Pieces& line);
  void TrimTrailingBlanks();
  void EmitPieces(const Pieces& content, const Pieces& tag, int sourceLine);
  void EmitUnwrapped(const Pieces& content, int sourceLine);
  Piece ContinuationPiece(const Piece& at);
  std::size_t UnwrappedRoom() const;  // Columns of a line of code or table.
  void MarkContinuations();
  void EmitBlank();
  void EmitParagraph(Pieces content, const std::vector<std::size_t>& breaks);
  void EmitAddresses();
  void ProgramLink(const OpenLink& link);
  void StartSection(const std::string& title, bool sub,
                    const SourcePlace& where);
  std::string HeadingTitle() const;
  // `given`: from a table of contents, whose long titles are counted.
  void OpenSection(const std::string& title, std::size_t indent,
                   const SourcePlace& where, bool given);
  bool HeadingIsTitle() const;
  std::size_t PageWidth() const;
  std::size_t PrefixWidth() const;
  std::size_t Width() const;
  int LineOf(const Pieces& pieces) const;
  SourcePlace FirstPlace(const Pieces& pieces) const;

  const ManuscriptSource& Source;
  Manuscript* Out;
  ParseReport Report;
  SourcePlace Last = {};

  bool WrapOff = false;
  Outline Shape;

  std::vector<Container> Containers;
  std::vector<List> Lists;
  bool PendingBlank = false;
  std::size_t PartLines = 0;  // Lines since the section began.

  bool InLeaf = false;
  bool ImplicitLeaf = false;  // The text of a tight list item.
  Pieces Inline;
  std::vector<std::size_t> Breaks;
  std::vector<OpenLink> Links;
  Pieces Tag;  // The program tag of the paragraph, if a link made one.
  // Ranges of Inline the source did not write: images, numbers, marks.
  std::vector<std::pair<std::size_t, std::size_t>> Decorations;
  int Depth[3] = {0, 0, 0};  // Bold, italic, underline.
  int ImageDepth = 0;
  Pieces Alt;

  int HeadingLevel = 0;
  bool InHeading = false;
  bool HeadingIsSection = false;
  bool ParagraphStreamed = false;  // Its first lines, tag and all, are out.
  std::size_t NextStreamAt = 0;    // Pieces before the next try.
  bool InCodeBlock = false;
  std::vector<Pieces> CodeLines;

  TableBlock Table;
  bool InTable = false;
  bool InTableHead = false;
  bool InHeaderCell = false;

  bool SectionsGiven = false;
  struct {
    std::size_t Count = 0;
    SourcePlace First = {};
  } Continued;  // Lines of code and tables that go on in the next.
  // The lines of Out that begin, after their prefix, with the mark.
  std::vector<std::size_t> ContinuedLines;
  struct {
    uint16_t Glyph = 0;  // ↪'s, once a mark has taken it.
    uint8_t Byte = 0;    // Its stand-in.
    bool Added = false;  // It came into the table as the mark.
  } Arrow;
  struct {
    std::size_t Count = 0;
    SourcePlace First = {};
    std::string Part = {};
  } CutTitles;  // Of a table of contents, longer than the menu shows.
  // Of this section's links, numbered: an address, or a note's text; a
  // deque, whose strings stay where they are for the map's keys to name
  // them.
  // An address, or a note: its text is then in Notes, apart, so that the
  // many addresses of a long section stay small.
  struct Listed {
    std::string Address = {};
    std::size_t Note = 0;  // 1 + its index in Notes; 0 for an address.
  };
  std::deque<Listed> Addresses;
  std::deque<Pieces> Notes;
  std::unordered_map<std::string_view, std::size_t> AddressNumbers;
};

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_LAYOUT_H_
