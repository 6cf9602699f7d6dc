#include "tools/bind/layout.h"

#include <algorithm>
#include <utility>

#include "document/document_header.h"
#include "tools/bind/header_text.h"

namespace quire {
namespace {

// Code page 437's box drawing for rules and block quotes, and the bullet.
constexpr uint8_t BoxHorizontal = 0xC4;
constexpr uint8_t BoxVertical = 0xB3;
constexpr uint8_t Bullet = 0x07;

}  // namespace

namespace {

// `text` cut at a word to `limit` columns: a glyph is cut whole, and a
// blank is never part of one.
std::string CutAtWord(const std::string& text, std::size_t limit,
                      std::span<const BookGlyph> glyphs) {
  const std::size_t within = HeaderBytesWithin(text, limit, glyphs);
  std::size_t cut = text.rfind(' ', within);
  if (cut == std::string::npos ||
      HeaderColumns(std::string_view(text).substr(0, cut), glyphs) <
          limit / 2) {
    cut = within;
  }
  std::string kept = text.substr(0, cut);
  while (!kept.empty() && kept.back() == ' ') {
    kept.pop_back();
  }
  return kept;
}

}  // namespace

std::string Fitted(std::string text, std::size_t limit,
                   const SourcePlace& where, const char* what,
                   ParseReport* messages, const char* advice) {
  // Columns count.
  const std::span<const BookGlyph> glyphs = messages->GlyphTable();
  const std::size_t columns = HeaderColumns(text, glyphs);
  if (columns <= limit) {
    return text;
  }
  std::string kept = CutAtWord(text, limit, glyphs);
  messages->Warning(where.Line, where.Column,
                    std::string(what) + " is " + Grouped(columns) +
                        " characters long, more than " + Grouped(limit) +
                        "; it is cut to \"" + HeaderTextUtf8(kept, glyphs) +
                        "\"" +
                        (advice != nullptr ? "; " + std::string(advice) : ""));
  return kept;
}

Layout::Layout(const ManuscriptSource& source, Manuscript* out)
    : Source(source), Out(out), Report(source.FileName) {
  Report.GlyphsAllowed = source.Glyphs;
}

std::size_t Layout::PageWidth() const {
  return Out->Settings.WrapWidth == 0 ? LayoutWrapWidth
                                      : Out->Settings.WrapWidth;
}

std::size_t Layout::PrefixWidth() const {
  std::size_t width = 0;
  for (const Container& c : Containers) {
    width += (c.Used || c.Quote ? c.Rest : c.First).size() - c.Pull;
  }
  return width;
}

std::size_t Layout::Width() const {
  const std::size_t page = PageWidth();
  const std::size_t prefix = PrefixWidth();
  return page > prefix + MinWrapWidth ? page - prefix : MinWrapWidth;
}

int Layout::LineOf(const Pieces& pieces) const {
  for (const Piece& p : pieces) {
    if (p.Line != 0) {
      return p.Line;
    }
  }
  return Last.Line;
}

SourcePlace Layout::FirstPlace(const Pieces& pieces) const {
  for (const Piece& p : pieces) {
    if (p.Line != 0) {
      return {p.Line, p.Column};
    }
  }
  return Last;
}

// One line of the book: the program tag, the prefixes of the containers
// around it, and `content`.
void Layout::EmitPieces(const Pieces& content, const Pieces& tag,
                        int sourceLine) {
  if (PendingBlank && PartLines > 0) {
    PendingBlank = false;
    EmitBlank();
  }
  PendingBlank = false;
  Pieces line = tag;
  bool aboveUsed = true;  // The item around a nested list had its marker.
  for (Container& c : Containers) {
    const Pieces& prefix = c.Used ? c.Rest : c.First;
    if (aboveUsed) {
      line.resize(line.size() - std::min(c.Pull, line.size()));
    }
    aboveUsed = c.Used;
    line.insert(line.end(), prefix.begin(), prefix.end());
    c.Used = true;
  }
  line.insert(line.end(), content.begin(), content.end());
  while (!line.empty() && IsBlank(line.back()) && line.back().Line == 0) {
    line.pop_back();
  }
  BookLine book;
  book.SourceLine = sourceLine;
  int column = 1;
  std::string problem;
  if (!MakeLine(line, Out->Settings.PageBreakMarker, &book, &column,
                &problem)) {
    // A character that only the runs form can show: the line keeps its
    // characters and loses its styles, which cannot be stored with them.
    Pieces plain;
    for (const Piece& p : line) {
      if (!p.Style && !p.Tag) {
        plain.push_back(p);
      }
    }
    const Piece* first = nullptr;
    for (const Piece& p : line) {
      if (p.Line != 0 && first == nullptr) {
        first = &p;
      }
    }
    Report.Warning(first ? first->Line : sourceLine, first ? first->Column : 1,
                   "a character of this line can only be stored in a line "
                   "without bold, italic, underline or a program link: the "
                   "line is shown plain");
    MakeLine(plain, Out->Settings.PageBreakMarker, &book, &column, &problem);
  }
  if (book.Chars.size() > MaxLineLength) {
    const Piece* last = nullptr;
    for (const Piece& p : line) {
      last = p.Line != 0 ? &p : last;
    }
    Report.Error(last ? last->Line : sourceLine, last ? last->Column : 1,
                 "the line is " + Grouped(book.Chars.size()) +
                     " characters long, more than " + Grouped(MaxLineLength) +
                     (InCodeBlock || Table.Rows() > 0
                          ? "; split it (code and tables are never wrapped)"
                          : "; it holds a word that no wrapping can break: "
                            "split it"));
    return;
  }
  ++PartLines;
  StoreLine(std::move(book), false, Out);
}

void Layout::EmitBlank() {
  Pieces line;
  for (const Container& c : Containers) {
    if (c.Quote) {
      line.insert(line.end(), c.Rest.begin(), c.Rest.end());
    } else {
      line.insert(line.end(), c.Rest.size(), Piece{.Byte = ' '});
    }
  }
  while (!line.empty() && IsBlank(line.back())) {
    line.pop_back();
  }
  BookLine book;
  book.SourceLine = Last.Line;
  int column = 1;
  std::string problem;
  MakeLine(line, 0, &book, &column, &problem);
  if (book.Chars.size() <= MaxLineLength) {
    ++PartLines;
    StoreLine(std::move(book), false, Out);
  }
}

// A wrapped line ends the styles still on at its end (the next begins
// them again), so that each line reads as it shows: unbound, one line of a
// manuscript binds without a style left open.
Pieces ClosedStyles(Pieces line) {
  std::vector<int> open;  // Innermost last.
  for (const Piece& p : line) {
    for (int s = 0; p.Style && s < 3; ++s) {
      if (p.Byte == StyleOnCodes[s]) {
        open.push_back(s);
      } else if (p.Byte == StyleOffCodes[s]) {
        const auto at = std::find(open.rbegin(), open.rend(), s);
        if (at != open.rend()) {
          open.erase(std::next(at).base());
        }
      }
    }
  }
  for (auto s = open.rbegin(); s != open.rend(); ++s) {
    line.push_back({.Byte = StyleOffCodes[*s], .Style = true});
  }
  return line;
}

void Layout::EmitParagraph(Pieces content,
                           const std::vector<std::size_t>& breaks) {
  std::size_t from = 0;
  bool first = !ParagraphStreamed;
  for (std::size_t k = 0; k <= breaks.size(); ++k) {
    const std::size_t to = k < breaks.size() ? breaks[k] : content.size();
    std::size_t begin = from;
    std::size_t end = to;
    from = to;
    while (begin < end && IsBlank(content[begin])) {
      ++begin;
    }
    while (end > begin && IsBlank(content[end - 1])) {
      --end;
    }
    const Pieces part(content.begin() + static_cast<std::ptrdiff_t>(begin),
                      content.begin() + static_cast<std::ptrdiff_t>(end));
    const std::vector<Pieces> lines =
        WrapOff ? std::vector<Pieces>{part}
                : WrapPieces(part, Width(), Out->Settings.PageBreakMarker,
                             Report.GlyphTable());
    for (const Pieces& line : lines) {
      EmitPieces(ClosedStyles(line), first ? Tag : Pieces{}, LineOf(line));
      first = false;
    }
  }
}

// The finished lines of a long paragraph, out ahead of its end: the parts
// before its last hard break whole, and of the last part every line but the
// last two, which words still to come may change. What stays begins with
// the styles in force there, as the line would begin in the whole.
void Layout::StreamParagraph() {
  if (Inline.size() < std::max(NextStreamAt, StreamPieces)) {
    return;
  }
  // Where it cannot go out yet, it is looked at again once it has doubled.
  NextStreamAt = 2 * Inline.size();
  if (!InLeaf || InHeading || InTable || WrapOff || !Links.empty() ||
      ImageDepth > 0 || Inline.front().Tag ||
      BeginsWith(Inline, 0, ScreenOnlyPrefix)) {
    return;
  }
  const std::size_t open = Breaks.empty() ? 0 : Breaks.back();
  std::size_t begin = open;
  while (begin < Inline.size() && IsBlank(Inline[begin])) {
    ++begin;
  }
  const Pieces part(Inline.begin() + static_cast<std::ptrdiff_t>(begin),
                    Inline.end());
  const std::vector<std::size_t> starts = WrapStarts(
      part, Width(), Out->Settings.PageBreakMarker, Report.GlyphTable());
  const std::size_t cut = starts.size() >= 3 ? starts[starts.size() - 2] : 0;
  // A line that begins with a mark has moved a word of the line before.
  if (cut != 0 && (BeginsWith(part, cut, ScreenOnlyPrefix) ||
                   BeginsWith(part, cut, ProgramTagPrefix))) {
    return;
  }
  if (cut == 0) {
    // Only the parts before the last hard break are finished.
    if (Breaks.empty()) {
      return;
    }
    Pieces done(Inline.begin(),
                Inline.begin() + static_cast<std::ptrdiff_t>(open));
    Breaks.pop_back();
    EmitParagraph(std::move(done), Breaks);
    ParagraphStreamed = true;
    Inline.erase(Inline.begin(),
                 Inline.begin() + static_cast<std::ptrdiff_t>(open));
    Breaks.clear();
    Decorations.clear();
    NextStreamAt = 0;
    return;
  }
  Pieces done(Inline.begin(),
              Inline.begin() + static_cast<std::ptrdiff_t>(begin + cut));
  std::vector<std::size_t> breaks = Breaks;
  Pieces rest;
  bool on[3] = {false, false, false};
  int onColumn[3] = {0, 0, 0};
  for (std::size_t i = open; i < begin + cut; ++i) {
    for (int s = 0; s < 3; ++s) {
      if (Inline[i].Style && (Inline[i].Byte == StyleOnCodes[s] ||
                              Inline[i].Byte == StyleOffCodes[s])) {
        on[s] = Inline[i].Byte == StyleOnCodes[s];
        onColumn[s] = Inline[i].Column;
      }
    }
  }
  for (int s = 0; s < 3; ++s) {
    const bool endsAtOnce = cut < part.size() && part[cut].Style &&
                            part[cut].Byte == StyleOffCodes[s];
    if (on[s] && !endsAtOnce) {
      rest.push_back(
          {.Byte = StyleOnCodes[s], .Style = true, .Column = onColumn[s]});
    }
  }
  rest.insert(rest.end(), part.begin() + static_cast<std::ptrdiff_t>(cut),
              part.end());
  EmitParagraph(std::move(done), breaks);
  ParagraphStreamed = true;
  Inline = std::move(rest);
  Breaks.clear();
  // Only a heading's are read, and a heading is never streamed.
  Decorations.clear();
  NextStreamAt = 0;
}

void Layout::BeginLeaf() {
  InLeaf = true;
  ParagraphStreamed = false;
  NextStreamAt = 0;
  Inline.clear();
  Decorations.clear();
  Breaks.clear();
  Links.clear();
  Tag.clear();
}

void Layout::EndLeaf(bool spaced) {
  if (!InLeaf) {
    return;
  }
  InLeaf = false;
  ImplicitLeaf = false;
  // A paragraph of nothing (an image left out, say) is no line.
  const bool empty =
      !ParagraphStreamed && Breaks.empty() && Tag.empty() &&
      std::all_of(Inline.begin(), Inline.end(),
                  [](const Piece& p) { return p.Style || IsBlank(p); });
  if (empty) {
    Inline.clear();
    return;
  }
  EmitParagraph(std::move(Inline), Breaks);
  Inline.clear();
  PendingBlank = spaced;
}

void Layout::Boundary() {
  if (ImplicitLeaf) {
    EndLeaf(false);
  }
}

void Layout::BeginQuote() {
  Boundary();
  // The blank before a quote is outside it, without its bar.
  if (PendingBlank && PartLines > 0) {
    EmitBlank();
  }
  PendingBlank = false;
  Container c;
  c.Quote = true;
  c.Rest = {Piece{.Byte = BoxVertical}, Piece{.Byte = ' '}};
  c.First = c.Rest;
  Containers.push_back(std::move(c));
}

void Layout::EndQuote() {
  Boundary();
  Containers.pop_back();
  PendingBlank = true;
}

void Layout::BeginList(bool ordered, unsigned start, bool tight) {
  Boundary();
  List list;
  list.Ordered = ordered;
  list.Next = ordered ? start : 1;
  list.Tight = tight;
  Lists.push_back(list);
}

void Layout::EndList() {
  Boundary();
  Lists.pop_back();
  PendingBlank = true;
}

void Layout::BeginItem(char task) {
  Boundary();
  if (Lists.empty()) {
    Lists.emplace_back();
  }
  List& list = Lists.back();
  if (list.Tight && list.Items > 0) {
    PendingBlank = false;
  }
  ++list.Items;
  std::string marker = list.Ordered ? std::to_string(list.Next++) + ". "
                                    : std::string(1, char{Bullet}) + " ";
  if (task != 0) {
    marker += task == ' ' ? "[ ] " : "[x] ";
  }
  Container c;
  for (char m : marker) {
    c.First.push_back({.Byte = static_cast<uint8_t>(m)});
  }
  c.Rest.assign(marker.size(), Piece{.Byte = ' '});
  if (!Containers.empty() && !Containers.back().Quote) {
    c.Pull = Containers.back().Rest.size() - 2;
  }
  Containers.push_back(std::move(c));
}

void Layout::EndItem() {
  Boundary();
  Containers.pop_back();
}

void Layout::Rule() {
  Boundary();
  const std::size_t page = PageWidth();
  const std::size_t prefix = PrefixWidth();
  Pieces rule(page > prefix ? page - prefix : 1, Piece{.Byte = BoxHorizontal});
  EmitPieces(rule, {}, Last.Line);
  PendingBlank = true;
}

void Layout::BeginParagraph() {
  Boundary();
  BeginLeaf();
}

void Layout::EndParagraph() {
  Boundary();
  EndLeaf(true);
}

void Layout::BeginCode() {
  Boundary();
  InCodeBlock = true;
  CodeLines.assign(1, Pieces{});
}

void Layout::CodeText(std::string_view utf8, const SourcePlace& start) {
  Append(&CodeLines.back(), utf8, start, true);
}

void Layout::EmitCodeLine(const Pieces& line) {
  Pieces content(4, Piece{.Byte = ' '});
  content.insert(content.end(), line.begin(), line.end());
  EmitUnwrapped(line.empty() ? Pieces{} : content, LineOf(line));
}

// A line of code or of a table is never wrapped: one longer than a stored
// line goes on in the next, the continuation marked at its start.
std::size_t Layout::UnwrappedRoom() const {
  return MaxLineLength > PrefixWidth() + 8 ? MaxLineLength - PrefixWidth() : 8;
}

void Layout::EmitUnwrapped(const Pieces& content, int sourceLine) {
  const std::size_t room = UnwrappedRoom();
  std::size_t visible = 0;
  for (const Piece& p : content) {
    visible += p.Style ? 0 : 1;
  }
  if (visible <= room) {
    EmitPieces(content, {}, sourceLine);
    return;
  }
  if (Continued.Count++ == 0) {
    Continued.First = FirstPlace(content);
  }
  std::vector<int> open;  // The styles on where a piece ends.
  Pieces part;
  std::size_t shown = 0;
  bool marked = false;
  const auto emit = [&] {
    const std::size_t lines = Out->Lines.size();
    EmitPieces(ClosedStyles(part), {}, sourceLine);
    if (marked && Out->Lines.size() > lines) {
      ContinuedLines.push_back(lines);
    }
  };
  for (std::size_t i = 0; i < content.size(); ++i) {
    const Piece& p = content[i];
    // A wide character goes on whole in the next line.
    const bool wide = p.Glyph != 0 && i + 1 < content.size() &&
                      content[i + 1].Glyph == (p.Glyph | SecondHalfOfGlyph);
    if (!p.Style && (shown == room || (wide && shown + 1 == room))) {
      emit();
      marked = true;
      part.assign(1, ContinuationPiece(p));
      for (int s : open) {
        part.push_back({.Byte = StyleOnCodes[s], .Style = true});
      }
      shown = 1;
    }
    for (int s = 0; p.Style && s < 3; ++s) {
      if (p.Byte == StyleOnCodes[s]) {
        open.push_back(s);
      } else if (p.Byte == StyleOffCodes[s]) {
        std::erase(open, s);
      }
    }
    part.push_back(p);
    shown += p.Style ? 0 : 1;
  }
  emit();
}

// The mark in front of the rest of a line, at `at`: where glyphs may be,
// the glyph ↪, numbered where it is first used as any glyph is, so that
// the manuscript --unbind writes numbers it the same.
Piece Layout::ContinuationPiece(const Piece& at) {
  Piece mark{.Byte = ContinuationMark,
             .Escaped = true,
             .Column = at.Column,
             .Line = at.Line};
  if (Report.GlyphsAllowed && Arrow.Glyph == 0) {
    const std::size_t before = Report.GlyphTable().size();
    Pieces arrow;
    Report.AppendCell(GlyphContinuationMark, at.Line, at.Column, Piece{},
                      &arrow);
    Arrow.Glyph = arrow.front().Glyph;
    Arrow.Byte = arrow.front().Byte;
    Arrow.Added = Report.GlyphTable().size() > before;
  }
  if (Arrow.Glyph != 0) {
    mark.Byte = Arrow.Byte;
    mark.Glyph = Arrow.Glyph;
  }
  return mark;
}

// Called once the whole text is read: a book whose only glyph is the mark
// is a book of code page 437, which keeps » and its bytes.
void Layout::MarkContinuations() {
  if (Arrow.Glyph == 0 || !Arrow.Added || Report.GlyphTable().size() != 1) {
    return;
  }
  // Unless the text has ↪ of its own.
  std::size_t uses = 0;
  for (const std::vector<BookLine>* lines : {&Out->Lines, &Out->PictureLines}) {
    for (const BookLine& line : *lines) {
      uses += static_cast<std::size_t>(
          std::count(line.Glyphs.begin(), line.Glyphs.end(), Arrow.Glyph));
    }
  }
  std::string mark;
  AppendGlyphMark(Arrow.Glyph, &mark);
  const BookSettings& s = Out->Settings;
  bool inStrings = s.Banner.find(mark) != std::string::npos;
  for (const std::vector<std::string>* strings :
       {&s.TitleLines, &s.InfoLines}) {
    for (const std::string& text : *strings) {
      inStrings = inStrings || text.find(mark) != std::string::npos;
    }
  }
  for (const BookSection& section : Out->Sections) {
    inStrings = inStrings || section.Title.find(mark) != std::string::npos;
  }
  std::size_t marks = 0;
  for (const std::size_t index : ContinuedLines) {
    marks += Out->Lines[index].Kind == LineKind::Text ? 1 : 0;
  }
  if (inStrings || uses != marks) {
    return;
  }
  for (const std::size_t index : ContinuedLines) {
    BookLine& line = Out->Lines[index];
    const auto at =
        std::find(line.Glyphs.begin(), line.Glyphs.end(), Arrow.Glyph);
    if (at != line.Glyphs.end()) {
      line.Chars[static_cast<std::size_t>(at - line.Glyphs.begin())] =
          static_cast<char>(ContinuationMark);
      *at = 0;
    }
    if (std::all_of(line.Glyphs.begin(), line.Glyphs.end(),
                    [](uint16_t g) { return g == 0; })) {
      line.Glyphs.clear();
    }
  }
  Report.ForgetLastGlyph();
  Arrow = {};
}

void Layout::EndCodeLine() {
  // The mark of a line too long is numbered where the line ends, before the
  // glyphs of the lines after it, as a manuscript of the book numbers it.
  if (!CodeLines.empty() && Report.GlyphsAllowed && Arrow.Glyph == 0) {
    const Pieces& line = CodeLines.back();
    const auto shown = static_cast<std::size_t>(std::count_if(
        line.begin(), line.end(), [](const Piece& p) { return !p.Style; }));
    if (shown + 4 > UnwrappedRoom()) {
      ContinuationPiece(Piece{});
    }
  }
  // Every line but the one now ended is out: only the last of the block
  // can be the empty one its end leaves.
  if (CodeLines.size() > 1) {
    for (std::size_t i = 0; i + 1 < CodeLines.size(); ++i) {
      EmitCodeLine(CodeLines[i]);
    }
    CodeLines.erase(CodeLines.begin(), CodeLines.end() - 1);
  }
  CodeLines.emplace_back();
}

void Layout::EndCode() {
  Boundary();
  // The last line ends the block: its end is not an empty line.
  if (!CodeLines.empty() && CodeLines.back().empty()) {
    CodeLines.pop_back();
  }
  for (const Pieces& line : CodeLines) {
    EmitCodeLine(line);
  }
  CodeLines.clear();
  PendingBlank = true;
  InCodeBlock = false;
}

void Layout::BeginTable() {
  Boundary();
  Table = {};
  InTable = true;
}

void Layout::BeginRow() {
  Boundary();
  Table.RowEnds.push_back(static_cast<uint32_t>(Table.CellEnds.size()));
  Table.HeadRows += InTableHead;
}

void Layout::BeginCell(bool header, CellAlign align) {
  Boundary();
  if (Table.Rows() == 0) {
    BeginRow();
  }
  // A column takes the first alignment one of its cells gives.
  const std::size_t column = Table.CellsOf(Table.Rows() - 1);
  if (Table.Aligns.size() <= column) {
    Table.Aligns.resize(column + 1, CellAlign::Default);
  }
  if (Table.Aligns[column] == CellAlign::Default) {
    Table.Aligns[column] = align;
  }
  BeginLeaf();
  InHeaderCell = header;
  if (header) {
    Depth[0] = 1;
    AppendStyle(BoldOn);
  }
}

void Layout::EndCell() {
  Boundary();
  TrimTrailingBlanks();
  if (InHeaderCell) {
    InHeaderCell = false;
    AppendStyle(BoldOff);
    Depth[0] = 0;
  }
  // An empty header cell has nothing to make bold.
  if (Inline.size() == 2 && Inline[0].Style && Inline[1].Style) {
    Inline.clear();
  }
  Table.CellPieces.insert(Table.CellPieces.end(), Inline.begin(), Inline.end());
  Table.CellEnds.push_back(static_cast<uint32_t>(Table.CellPieces.size()));
  Table.RowEnds.back() = static_cast<uint32_t>(Table.CellEnds.size());
  Inline.clear();
  InLeaf = false;
}

void Layout::EndTable() {
  Boundary();
  TableLines(Table, PrefixWidth(), PageWidth(), Out->Settings.PageBreakMarker,
             Report.GlyphTable(), Last.Line, [this](const TableLine& line) {
               EmitUnwrapped(line.Text, line.SourceLine);
             });
  Table = {};
  InTable = false;
  PendingBlank = true;
}

void Layout::EndDocument() {
  Boundary();
  EmitAddresses();
  MarkContinuations();
  const bool arrow = Arrow.Glyph != 0;
  if (Continued.Count > 0) {
    Report.Warning(Continued.First.Line, Continued.First.Column,
                   "a line of code or of a table is longer than the " +
                       Grouped(MaxLineLength) +
                       " characters a line holds: it goes on in the next, "
                       "marked " +
                       std::string(arrow ? "\u21AA" : "\u00BB") +
                       " at its start (" + Grouped(Continued.Count) +
                       (Continued.Count == 1 ? " time)" : " times)"));
  }
  if (CutTitles.Count > 0) {
    const bool one = CutTitles.Count == 1;
    const std::string part = std::exchange(Report.Part, CutTitles.Part);
    Report.Warning(CutTitles.First.Line, CutTitles.First.Column,
                   Grouped(CutTitles.Count) +
                       (one ? " title of the table of contents is"
                            : " titles of the table of contents are") +
                       " longer than the menu's " + Grouped(TitleLength) +
                       " characters with " + (one ? "its" : "their") +
                       " indent: cut at a word");
    Report.Part = part;
  }
}

bool Layout::HeadingIsTitle() const {
  return !SectionsGiven && Shape.TitleMode() && HeadingLevel == 1 &&
         Containers.empty();
}

void Layout::BeginHeading(int level) {
  Boundary();
  HeadingLevel = level;
  InHeading = true;
  HeadingIsSection = !SectionsGiven && Containers.empty() &&
                     (Shape.TitleMode() ? level == 2 : level <= 2);
  if (HeadingIsSection || HeadingIsTitle()) {
    EmitAddresses();
  }
  PendingBlank = true;
  BeginLeaf();
  Depth[0] = 1;  // The heading is bold already.
  AppendStyle(BoldOn);
}

// Blanks before the end of a bold line would show inside its bold.
void Layout::TrimTrailingBlanks() {
  while (!Inline.empty() && IsBlank(Inline.back())) {
    Inline.pop_back();
  }
}

// The words of the heading for the menu and banner: images, link numbers
// and note marks are the page's, not the title's.
std::string Layout::HeadingTitle() const {
  std::string title;
  for (std::size_t i = 0; i < Inline.size(); ++i) {
    const bool decoration = std::any_of(
        Decorations.begin(), Decorations.end(),
        [i](const auto& d) { return i >= d.first && i < d.second; });
    const Piece& p = Inline[i];
    if (p.Style || decoration || (p.Glyph & SecondHalfOfGlyph) != 0 ||
        (IsBlank(p) && (title.empty() || title.back() == ' '))) {
      continue;
    }
    if (p.Glyph != 0) {
      AppendGlyphMark(p.Glyph, &title);
    } else {
      AppendHeaderByte(p.Byte, Report.GlyphsAllowed, &title);
    }
  }
  while (!title.empty() && title.back() == ' ') {
    title.pop_back();
  }
  return title;
}

void Layout::EndHeading() {
  Boundary();
  InHeading = false;
  TrimTrailingBlanks();
  AppendStyle(BoldOff);
  Depth[0] = 0;
  const SourcePlace where = FirstPlace(Inline);
  const std::string title = HeadingTitle();
  const bool named = !title.empty();
  if ((HeadingIsTitle() || HeadingIsSection) && !named) {
    Report.Warning(where.Line, where.Column,
                   "a heading without words makes no section; it is left "
                   "out of the menu");
  } else if (HeadingIsTitle()) {
    BookSettings& s = Out->Settings;
    if (s.Banner.empty()) {
      s.Banner = Fitted(title, BannerLength, where, "the title, as banner,",
                        &Report, BannerAdvice);
    }
    if (s.TitleLines.size() < MaxTitleLines &&
        std::find(s.TitleLines.begin(), s.TitleLines.end(), title) ==
            s.TitleLines.end()) {
      s.TitleLines.insert(
          s.TitleLines.begin(),
          Fitted(title, TitleLength, where, "the title", &Report));
    }
  } else if (HeadingIsSection) {
    StartSection(title, !Shape.TitleMode() && HeadingLevel == 2, where);
  }
  EndLeaf(named && (HeadingIsSection || HeadingIsTitle()));
}

void Layout::StartSection(const std::string& title, bool sub,
                          const SourcePlace& where) {
  OpenSection(title, sub ? 2 : 0, where, false);
}

// `title` is code page 437 already.
void Layout::OpenSection(const std::string& title, std::size_t indent,
                         const SourcePlace& where, bool given) {
  // The text before ends with an empty line, as the page scrolls on.
  if (!Out->Lines.empty()) {
    EmitBlank();
  }
  BookSection section;
  const std::size_t room = TitleLength - indent;
  section.Title = std::string(indent, ' ');
  const std::span<const BookGlyph> glyphs = Report.GlyphTable();
  if (given && HeaderColumns(title, glyphs) > room) {
    // A book's own table of contents: one warning for all its long titles.
    if (CutTitles.Count++ == 0) {
      CutTitles.First = where;
      CutTitles.Part = Report.Part;
    }
    section.Title += CutAtWord(title, room, glyphs);
  } else {
    section.Title += Fitted(title, room, where, "the section title", &Report);
  }
  section.FirstLine = Out->Lines.size();
  section.SourceLine = where.Line;
  Out->Sections.push_back(std::move(section));
  PartLines = 0;
  PendingBlank = false;
}

void Layout::Section(const std::string& title, int level,
                     const SourcePlace& where) {
  Boundary();
  EndLeaf(true);
  EmitAddresses();
  const std::string text = Cp437Text(title, where);
  const std::size_t indent = std::min<std::size_t>(
      2 * static_cast<std::size_t>(std::max(level, 0)), TitleLength / 2);
  OpenSection(text, indent, where, true);
}

void Layout::BeginIndent() {
  Boundary();
  Container c;
  c.Rest.assign(4, Piece{.Byte = ' '});
  c.First = c.Rest;
  Containers.push_back(std::move(c));
}

void Layout::EndIndent() {
  Boundary();
  Containers.pop_back();
  PendingBlank = true;
}

void Layout::BeginTerm() {
  Boundary();
  if (PendingBlank && PartLines > 0) {
    EmitBlank();
  }
  PendingBlank = false;
  BeginLeaf();
  Depth[0] = 1;
  AppendStyle(BoldOn);
}

void Layout::EndTerm() {
  TrimTrailingBlanks();
  AppendStyle(BoldOff);
  Depth[0] = 0;
  EndLeaf(false);
}

}  // namespace quire
