// The bytes of a frame. Every choice between equivalent ways of reaching a
// cell is made by length; every assumption about where the cursor is or what
// the terminal shows is dropped as soon as a terminal might differ on it.

#include "platform/terminal/terminal_output.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/pc_colours.h"
#include "platform/terminal/code_page_glyphs.h"

namespace quire {
namespace {

constexpr uint8_t BlankAttr = 0x07;

bool BlankCharacter(uint8_t c) {
  return c == ' ' || c == 0 || c == 255;
}

bool HasAttributes(const CellLook& look) {
  return look.Bold || look.Reverse || look.Underline;
}

bool SeveralCodePoints(std::string_view utf8) {
  return std::count_if(utf8.begin(), utf8.end(), [](char c) {
           return (static_cast<uint8_t>(c) & 0xC0) != 0x80;
         }) > 1;
}

// An SGR sequence split out of a capability: ESC [ params m, with the
// capability's other bytes (charset shifts) around it.
struct SgrParts {
  bool Found = false;
  std::string_view Params = {};
  std::string_view Before = {};
  std::string_view After = {};
};

SgrParts SplitSgr(std::string_view code) {
  std::size_t start = code.find("\x1b[");
  if (start == std::string_view::npos) {
    return {};
  }
  std::size_t end = start + 2;
  while (end < code.size() &&
         ((code[end] >= '0' && code[end] <= '9') || code[end] == ';')) {
    ++end;
  }
  if (end >= code.size() || code[end] != 'm') {
    return {};
  }
  SgrParts parts = {.Found = true,
                    .Params = code.substr(start + 2, end - start - 2),
                    .Before = code.substr(0, start),
                    .After = code.substr(end + 1)};
  if (parts.Before.find('\x1b') != std::string_view::npos ||
      parts.After.find("\x1b[") != std::string_view::npos) {
    return {};  // More than one sequence to keep in order.
  }
  return parts;
}

struct Piece {
  std::string_view Bytes = {};
  int Times = 0;
};

// A way to move the cursor: up to three pieces, each repeated.
struct Route {
  std::array<Piece, 3> Pieces = {};
  int Cost = INT_MAX;
};

class Composer {
 public:
  Composer(const TerminalLooks* looks, TerminalCodes& codes,
           TerminalState& state, std::string& out)
      : Looks(looks), Codes(codes), State(state), Out(out) {}

  void Show(const FrameRequest& frame) {
    // A wider terminal has the screen in its middle columns.
    Left = std::max(0, (State.Columns - ScreenColumns) / 2);
    if (!frame.CursorVisible) {
      ShowCursor(false);
    }
    int rows = std::clamp(frame.Rows, 0, std::min(MaxScreenRows, State.Rows));
    if (!State.Cleared) {
      Repaint(rows);
    }
    static const PendingScrolls NoScrolls = {};
    ScrollPlan plan =
        PlanScrolls(State.Shown, *frame.Cells, rows,
                    frame.Scrolls != nullptr ? *frame.Scrolls : NoScrolls,
                    CanScroll(), Looks->Erasable);
    for (std::size_t i = 0; i < plan.StepCount; ++i) {
      Scroll(plan.Steps[i], plan.FillAttr);
    }
    for (int row = 1; row <= rows; ++row) {
      WriteRow(*frame.Cells, frame.Glyphs, row);
    }
    if (frame.CursorVisible) {
      MoveTo(std::clamp(frame.CursorRow, 1, std::max(rows, 1)),
             Left + std::clamp(frame.CursorColumn, 1, ScreenColumns));
      ShowCursor(true);
    }
    if (frame.Bell) {
      Raw(Codes.Bell);
    }
  }

  void Notice(std::span<const std::string> lines) {
    ShowCursor(false);
    ResetLook();
    Clear();
    int row = 1;
    for (const std::string& line : lines) {
      if (row > State.Rows) {
        break;
      }
      int length = std::min<int>(static_cast<int>(line.size()), State.Columns);
      if (length == State.Columns && WrapWouldScroll(row)) {
        --length;
      }
      // In the middle of the terminal, as the screen would be.
      const int first = 1 + (State.Columns - length) / 2;
      MoveTo(row, first);
      Out.append(line, 0, static_cast<std::size_t>(length));
      if (length > 0) {
        AdvancePast(row, first + length - 1);
      }
      ++row;
    }
    ForgetShownScreen(State.Shown);
    State.Cleared = false;
  }

  // Cells written over what the terminal shows, cut at its right edge.
  void Overlay(int row, int column, uint8_t attr, std::string_view text) {
    // The cursor goes back where the child left it, so that what follows on
    // that screen (the shell, after the reader ends) goes on from there.
    Raw(Codes.SaveCursor);
    ShowCursor(false);
    uint8_t cells[2 * ScreenColumns] = {};
    const int last = std::min<int>({column + static_cast<int>(text.size()) - 1,
                                    State.Columns, ScreenColumns});
    for (int c = column; c <= last; ++c) {
      cells[2 * (c - 1)] = static_cast<uint8_t>(text[c - column]);
      cells[2 * (c - 1) + 1] = attr;
      PutCell(row, c, cells);
    }
    SetAltCharset(false);
    ResetLook();
    Raw(Codes.RestoreCursor);
  }

  // A cleared screen with `text` on its first row in the terminal's own
  // look, the normal cursor at the start of the next.
  void ConsoleStart(std::string_view text) {
    ResetLook();
    Clear();
    const std::size_t length = std::min<std::size_t>(
        text.size(), static_cast<std::size_t>(State.Columns - 1));
    for (std::size_t i = 0; i < length; ++i) {
      const Glyph& glyph = Looks->Glyphs[static_cast<uint8_t>(text[i])];
      SetAltCharset(glyph.AltCharset);
      Out.append(glyph.Bytes, glyph.Length);
    }
    SetAltCharset(false);
    Raw("\r\n");
    ShowCursor(true);
  }

  void Leave() {
    if (!Codes.ScrollRegion.empty()) {
      Raw(Codes.Expand(Codes.ScrollRegion, 0, State.Rows - 1));
    }
    Raw(Codes.ResetAttributes);
    Raw(Codes.CursorNormal);
    if (!Codes.CursorAddress.empty()) {
      Raw(Codes.Expand(Codes.CursorAddress, State.Rows - 1, 0));
    }
  }

 private:
  void Raw(std::string_view bytes) { Out.append(bytes); }

  // Empty when the terminal lacks the capability or `value` is out of range.
  std::string_view Parm(ParmCode& code, int value) {
    if (code.Capability.empty() || value < 0 || value >= ParmCode::Values) {
      return {};
    }
    if (code.Expanded == nullptr) {
      code.Expanded =
          std::make_unique<std::array<ParmCode::Expansion, ParmCode::Values>>();
    }
    ParmCode::Expansion& entry = (*code.Expanded)[value];
    if (entry.Length == 0) {
      std::string expanded = Codes.Expand(code.Capability, value, 0);
      if (expanded.size() <= sizeof entry.Bytes) {
        std::memcpy(entry.Bytes, expanded.data(), expanded.size());
        entry.Length = static_cast<uint8_t>(expanded.size());
      } else {
        if (code.Long == nullptr) {
          code.Long =
              std::make_unique<std::array<std::string, ParmCode::Values>>();
        }
        (*code.Long)[value] = std::move(expanded);
        entry.Length = UINT8_MAX;
      }
    }
    if (entry.Length == UINT8_MAX) {
      return (*code.Long)[value];
    }
    return {entry.Bytes, entry.Length};
  }

  // SGR sequences in a row become one.
  void Sgr(std::string_view code) {
    SgrParts parts = SplitSgr(code);
    if (!parts.Found) {
      Raw(code);
      return;
    }
    std::string_view params = parts.Params;
    if (SgrEnd == Out.size() && SgrEnd > 0) {
      if (!parts.Before.empty() || !parts.After.empty()) {
        Out.insert(SgrStart, parts.After);
        Out.insert(SgrStart, parts.Before);
        SgrStart += parts.Before.size() + parts.After.size();
      }
      Out.pop_back();
      if (Out.back() == '[') {
        Out += '0';
      }
      Out += ';';
      Out += params.empty() ? std::string_view("0") : params;
      Out += 'm';
    } else {
      Raw(parts.Before);
      Raw(parts.After);
      SgrStart = Out.size();
      Out += "\x1b[";
      Out += params;
      Out += 'm';
    }
    SgrEnd = Out.size();
  }

  void ResetLook() {
    Sgr(Codes.ResetAttributes);
    State.Look = {};
    State.LookKnown = true;
    if (Codes.AltCharsetOn.empty()) {
      State.AltCharsetKnown = true;
      State.AltCharsetOn = false;
    } else if (!Codes.AltCharsetOff.empty() &&
               Codes.ResetAttributes.find(Codes.AltCharsetOff) !=
                   std::string::npos) {
      State.AltCharsetKnown = true;
      State.AltCharsetOn = false;
    } else {
      State.AltCharsetKnown = false;
    }
  }

  void SetLook(const CellLook& look) {
    if (State.LookKnown && State.Look == look) {
      return;
    }
    const CellLook& now = State.Look;
    if (!State.LookKnown || (now.Bold && !look.Bold) ||
        (now.Reverse && !look.Reverse) || (now.Underline && !look.Underline) ||
        (now.Fore >= 0 && look.Fore < 0) || (now.Back >= 0 && look.Back < 0)) {
      ResetLook();
    }
    if (look.Bold && !State.Look.Bold) {
      Sgr(Codes.Bold);
    }
    if (look.Reverse && !State.Look.Reverse) {
      Sgr(Codes.Reverse);
    }
    if (look.Underline && !State.Look.Underline) {
      Sgr(Codes.Underline);
    }
    if (look.Fore >= 0 && look.Fore != State.Look.Fore) {
      Sgr(Parm(Codes.Foreground, TerminalColour(look.Fore)));
    }
    if (look.Back >= 0 && look.Back != State.Look.Back) {
      Sgr(Parm(Codes.Background, TerminalColour(look.Back)));
    }
    State.Look = look;
  }

  int TerminalColour(int pc) const {
    return Codes.PcColourOrder ? pc : AnsiColourOfPc(static_cast<uint8_t>(pc));
  }

  void SetAltCharset(bool on) {
    if (State.AltCharsetKnown && State.AltCharsetOn == on) {
      return;
    }
    Raw(on ? Codes.AltCharsetOn : Codes.AltCharsetOff);
    State.AltCharsetKnown = true;
    State.AltCharsetOn = on;
  }

  void ShowCursor(bool visible) {
    if (State.CursorShown == (visible ? 1 : 0)) {
      return;
    }
    Raw(visible ? Codes.CursorNormal : Codes.CursorInvisible);
    State.CursorShown = visible ? 1 : 0;
  }

  void Clear() {
    if (Codes.ClearScreen.empty()) {
      State.RowKnown = State.ColumnKnown = false;
      return;
    }
    Raw(Codes.ClearScreen);
    State.RowKnown = State.ColumnKnown = true;
    State.CursorRow = State.CursorColumn = 1;
  }

  void Repaint(int rows) {
    if (!Codes.ScrollRegion.empty()) {
      Raw(Codes.Expand(Codes.ScrollRegion, 0, State.Rows - 1));
      State.RowKnown = State.ColumnKnown = false;
    }
    State.RegionKnown = true;
    State.RegionTop = 1;
    State.RegionBottom = State.Rows;
    SetLook(Looks->Looks[BlankAttr]);
    Clear();
    bool blank = Looks->Erasable[BlankAttr] && !Codes.ClearScreen.empty();
    for (int row = 1; row <= MaxScreenRows; ++row) {
      uint8_t* cells = &State.Shown.Cells[CellOffset(1, row)];
      for (int i = 0; i < RowBytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = BlankAttr;
      }
      State.Shown.RowKnown[row - 1] = blank;
    }
    State.Shown.Glyphs.fill(0);
    if (!blank) {
      FillMargins(rows);
    }
    State.Cleared = true;
  }

  // Outside the screen's cells the terminal is blank in light grey on black
  // too, written out where erasing cannot make it.
  void FillMargins(int rows) {
    for (int row = 1; row <= State.Rows; ++row) {
      if (row > rows) {
        FillMargin(row, 1);
      } else {
        FillSides(row);
      }
    }
  }

  // The columns left and right of the screen's on `row`.
  void FillSides(int row) {
    FillMargin(row, 1, Left);
    FillMargin(row, Left + ScreenColumns + 1);
  }

  void FillMargin(int row, int first, int last = INT_MAX) {
    last = std::min(last, State.Columns);
    if (WrapWouldScroll(row)) {
      --last;
    }
    if (last < first) {
      return;
    }
    MoveTo(row, first);
    SetLook(Looks->Looks[BlankAttr]);
    SetAltCharset(false);
    Out.append(static_cast<std::size_t>(last - first + 1), ' ');
    AdvancePast(row, last);
  }

  bool CanScroll() const {
    return !Codes.ScrollRegion.empty() &&
           (!Codes.Index.empty() || !Codes.ParmIndex.Capability.empty()) &&
           (!Codes.ReverseIndex.empty() ||
            !Codes.ParmReverseIndex.Capability.empty());
  }

  void Scroll(const ScrollStep& step, int fillAttr) {
    const RowScroll& scroll = step.Scroll;
    if (!State.RegionKnown || State.RegionTop != scroll.Top ||
        State.RegionBottom != scroll.Bottom) {
      Raw(Codes.Expand(Codes.ScrollRegion, scroll.Top - 1, scroll.Bottom - 1));
      State.RegionKnown = true;
      State.RegionTop = scroll.Top;
      State.RegionBottom = scroll.Bottom;
      State.RowKnown = State.ColumnKnown = false;
    }
    // The rows that come in are erased to the terminal's right edge, past
    // the screen's columns too, which must stay light grey on black.
    bool margin = State.Columns > ScreenColumns;
    if (margin) {
      fillAttr = Looks->Erasable[BlankAttr] ? BlankAttr : -1;
      SetLook(Looks->Looks[BlankAttr]);
    } else if (fillAttr >= 0) {
      SetLook(Looks->Looks[fillAttr]);
    }
    MoveTo(scroll.Up ? scroll.Bottom : scroll.Top, 1);
    const std::string& single = scroll.Up ? Codes.Index : Codes.ReverseIndex;
    std::string_view counted =
        Parm(scroll.Up ? Codes.ParmIndex : Codes.ParmReverseIndex, step.Count);
    if (!counted.empty() &&
        (single.empty() ||
         counted.size() <
             single.size() * static_cast<std::size_t>(step.Count))) {
      Raw(counted);
    } else {
      for (int i = 0; i < step.Count; ++i) {
        Raw(single);
      }
    }
    for (int i = 0; i < step.Count; ++i) {
      ApplyScroll(State.Shown, scroll, fillAttr);
    }
    if (margin && fillAttr < 0) {
      int incoming = std::min<int>(step.Count, scroll.Bottom - scroll.Top + 1);
      for (int i = 0; i < incoming; ++i) {
        FillSides(scroll.Up ? scroll.Bottom - i : scroll.Top + i);
      }
    }
  }

  // Writing the last column of `row` would scroll the terminal: it wraps at
  // once instead of waiting for the next glyph, and `row` ends the window.
  bool WrapWouldScroll(int row) const {
    return Codes.AutoMargins && !Codes.EatNewlineGlitch &&
           (row == State.Rows || !State.RegionKnown ||
            row == State.RegionBottom);
  }

  // The cursor after glyphs were written on `row` up to `column`.
  void AdvancePast(int row, int column) {
    if (column < State.Columns) {
      State.CursorColumn = column + 1;
    } else if (!Codes.AutoMargins) {
      State.CursorColumn = State.Columns;
    } else if (Codes.EatNewlineGlitch) {
      // Terminals differ in where a wrap that waits leaves the cursor.
      State.ColumnKnown = false;
    } else {
      State.CursorRow = row + 1;
      State.CursorColumn = 1;
    }
  }

  // Relative moves up and down stop at the scroll region's edges when they
  // start inside it (and terminals differ at the edge itself), and a line
  // feed at its bottom scrolls.
  bool CanMoveDown(int from, int to) const {
    return State.RegionKnown &&
           (to <= State.RegionBottom || from > State.RegionBottom);
  }
  bool CanLineFeed(int from, int to) const {
    return State.RegionKnown && to <= State.Rows &&
           !(from <= State.RegionBottom && to > State.RegionBottom);
  }
  bool CanMoveUp(int from, int to) const {
    return State.RegionKnown &&
           (to >= State.RegionTop || from < State.RegionTop);
  }

  static void Consider(Route& best, Piece a, Piece b = {}, Piece c = {}) {
    int cost = 0;
    for (const Piece& piece : {a, b, c}) {
      if (piece.Times > 0) {
        if (piece.Bytes.empty()) {
          return;
        }
        cost += static_cast<int>(piece.Bytes.size()) * piece.Times;
      }
    }
    if (cost < best.Cost) {
      best.Pieces = {a, b, c};
      best.Cost = cost;
    }
  }

  // The cheapest way from the cursor to (row, column), with `cup` holding
  // the absolute move when it was worth expanding.
  Route BestRoute(int row, int column, std::string& cup) {
    Route best;
    if (State.RowKnown && State.ColumnKnown && row == State.CursorRow &&
        column == State.CursorColumn) {
      best.Cost = 0;
      return best;
    }
    if (row == 1 && column == 1) {
      Consider(best, {Codes.CursorHome, 1});
    }
    std::array<Piece, 8> vertical = {};
    std::size_t verticalCount = 0;
    if (State.RowKnown && row == State.CursorRow) {
      vertical[verticalCount++] = {{}, 0};
    } else {
      vertical[verticalCount++] = {Parm(Codes.RowAddress, row - 1), 1};
      if (State.RowKnown && row > State.CursorRow) {
        int n = row - State.CursorRow;
        if (n <= 4 && CanLineFeed(State.CursorRow, row)) {
          vertical[verticalCount++] = {"\n", n};
        }
        if (CanMoveDown(State.CursorRow, row)) {
          vertical[verticalCount++] = {Parm(Codes.ParmDown, n), 1};
        }
      } else if (State.RowKnown && CanMoveUp(State.CursorRow, row)) {
        int n = State.CursorRow - row;
        if (n <= 4) {
          vertical[verticalCount++] = {Codes.CursorUp, n};
        }
        vertical[verticalCount++] = {Parm(Codes.ParmUp, n), 1};
      }
    }
    std::string_view cr = Codes.CarriageReturn.empty()
                              ? std::string_view("\r")
                              : std::string_view(Codes.CarriageReturn);
    for (std::size_t i = 0; i < verticalCount; ++i) {
      const Piece& v = vertical[i];
      if (State.ColumnKnown && column == State.CursorColumn) {
        Consider(best, v);
        continue;
      }
      if (column == 1) {
        Consider(best, v, {cr, 1});
      } else if (column == 2) {
        Consider(best, v, {cr, 1}, {Codes.CursorRight, 1});
      } else {
        Consider(best, v, {cr, 1}, {Parm(Codes.ParmRight, column - 1), 1});
      }
      Consider(best, v, {Parm(Codes.ColumnAddress, column - 1), 1});
      if (State.ColumnKnown && column > State.CursorColumn) {
        int n = column - State.CursorColumn;
        Consider(best, v, {Parm(Codes.ParmRight, n), 1});
        if (n <= 2) {
          Consider(best, v, {Codes.CursorRight, n});
        }
      } else if (State.ColumnKnown) {
        int n = State.CursorColumn - column;
        Consider(best, v, {Parm(Codes.ParmLeft, n), 1});
        if (n <= 4) {
          Consider(best, v, {Codes.CursorLeft, n});
        }
      }
    }
    if (!Codes.CursorAddress.empty() && best.Cost > CupLeast()) {
      cup = Codes.Expand(Codes.CursorAddress, row - 1, column - 1);
      Consider(best, {cup, 1});
    }
    return best;
  }

  // The shortest absolute move there can be: nothing shorter can lose to it.
  int CupLeast() {
    if (CupLeastLength < 0) {
      CupLeastLength =
          static_cast<int>(Codes.Expand(Codes.CursorAddress, 0, 0).size());
    }
    return CupLeastLength;
  }

  int MoveCost(int row, int column) {
    std::string cup;
    return BestRoute(row, column, cup).Cost;
  }

  void MoveTo(int row, int column) {
    if (State.RowKnown && State.ColumnKnown && row == State.CursorRow &&
        column == State.CursorColumn) {
      return;
    }
    if (!Codes.MoveInStandout && State.LookKnown && HasAttributes(State.Look)) {
      ResetLook();
    }
    std::string cup;
    Route route = BestRoute(row, column, cup);
    if (route.Cost == INT_MAX) {
      return;  // No way to move: the terminal cannot be used (checked at open).
    }
    for (const Piece& piece : route.Pieces) {
      for (int i = 0; i < piece.Times; ++i) {
        Raw(piece.Bytes);
      }
    }
    State.RowKnown = State.ColumnKnown = true;
    State.CursorRow = row;
    State.CursorColumn = column;
  }

  const Glyph& GlyphOf(const uint8_t* cell) const {
    static const Glyph Blank = PlainGlyph(' ');
    return Looks->Invisible[cell[1]] ? Blank : Looks->Glyphs[cell[0]];
  }

  // A blank that erasing in its attribute makes.
  bool ErasableBlank(const uint8_t* cell) const {
    return Looks->Erasable[cell[1]] &&
           (BlankCharacter(cell[0]) || Looks->Invisible[cell[1]]);
  }

  bool CursorAt(int row, int column) const {
    return State.RowKnown && State.ColumnKnown && row == State.CursorRow &&
           column == State.CursorColumn;
  }

  // Called for every cell written: the common case (cursor there, look and
  // character set unchanged) stays out of the slower paths. `cells` is the
  // row's first cell.
  void PutCell(int row, int column, const uint8_t* cells) {
    if (Left + column == State.Columns && WrapWouldScroll(row)) {
      PutCornerCell(row, cells);
      return;
    }
    PutGlyph(row, column, cells + 2 * (column - 1));
  }

  // `column` is the screen's; the terminal's is Left more.
  void PutGlyph(int row, int column, const uint8_t* cell) {
    column += Left;
    if (!CursorAt(row, column)) {
      MoveTo(row, column);
    }
    const Glyph& glyph = GlyphOf(cell);
    const CellLook& look = Looks->Looks[cell[1]];
    if (!State.LookKnown || !(State.Look == look)) {
      SetLook(look);
    }
    if (!State.AltCharsetKnown || State.AltCharsetOn != glyph.AltCharset) {
      SetAltCharset(glyph.AltCharset);
    }
    Out.append(glyph.Bytes, glyph.Length);
    if (column < State.Columns) {
      State.CursorColumn = column + 1;
    } else {
      AdvancePast(row, column);
    }
  }

  // The cells from `column` on, before `end`, that PutCell would write as
  // they are, with the cursor already there, the look and character set
  // unchanged and no erase to weigh; a full repaint is mostly such runs.
  // Returns the first column not written.
  int PutPlainRun(int row, int column, int end, const uint8_t* cells,
                  bool known, const uint8_t* shown) {
    if (!State.LookKnown || !State.AltCharsetKnown ||
        !CursorAt(row, Left + column)) {
      return column;
    }
    const bool mayErase = !Codes.EraseChars.Capability.empty();
    char bytes[sizeof(Glyph::Bytes) * ScreenColumns];
    std::size_t length = 0;
    for (; column < end && column <= ScreenColumns; ++column) {
      const uint8_t* cell = cells + 2 * (column - 1);
      const uint8_t* was = shown + 2 * (column - 1);
      if (known && cell[0] == was[0] && cell[1] == was[1]) {
        break;
      }
      const Glyph& glyph = GlyphOf(cell);
      if ((mayErase && ErasableBlank(cell)) ||
          !(State.Look == Looks->Looks[cell[1]]) ||
          State.AltCharsetOn != glyph.AltCharset) {
        break;
      }
      std::memcpy(bytes + length, glyph.Bytes, sizeof glyph.Bytes);
      length += glyph.Length;
    }
    Out.append(bytes, length);
    State.CursorColumn = Left + column;
    return column;
  }

  // The last cell of a row where the terminal would wrap and scroll at once:
  // written one column early, then pushed into place by inserting the cell
  // before it. Left out on a terminal that cannot insert.
  void PutCornerCell(int row, const uint8_t* cells) {
    int last = State.Columns;
    std::string_view insert = Codes.InsertChar;
    if (insert.empty()) {
      insert = Parm(Codes.ParmInsertChars, 1);
    }
    bool insertMode = insert.empty() && !Codes.EnterInsert.empty() &&
                      !Codes.ExitInsert.empty();
    if (last < 2 || (insert.empty() && !insertMode)) {
      return;
    }
    PutGlyph(row, last - 1, cells + 2 * (last - 1));
    MoveTo(row, last - 1);
    Raw(insertMode ? std::string_view(Codes.EnterInsert) : insert);
    PutGlyph(row, last - 1, cells + 2 * (last - 2));
    if (insertMode) {
      Raw(Codes.ExitInsert);
    }
  }

  // Rewrites the unchanged cells first .. last when that is shorter than
  // moving over them: they must need no change of look or character set.
  bool RewriteGap(int row, int first, int last, const uint8_t* cells) {
    if (!State.RowKnown || !State.ColumnKnown || State.CursorRow != row ||
        State.CursorColumn != Left + first || Left + last >= State.Columns ||
        !State.AltCharsetKnown) {
      return false;
    }
    int cost = 0;
    for (int column = first; column <= last; ++column) {
      const uint8_t* cell = cells + 2 * (column - 1);
      if (!(Looks->Looks[cell[1]] == State.Look) ||
          GlyphOf(cell).AltCharset != State.AltCharsetOn) {
        return false;
      }
      cost += GlyphOf(cell).Length;
    }
    // Most gaps are a blank between words: shorter than any move.
    if (cost >= ShortestMoveRight() && cost >= MoveCost(row, Left + last + 1)) {
      return false;
    }
    for (int column = first; column <= last; ++column) {
      const Glyph& glyph = GlyphOf(cells + 2 * (column - 1));
      Out.append(glyph.Bytes, glyph.Length);
    }
    State.CursorColumn = Left + last + 1;
    return true;
  }

  int ShortestMoveRight() {
    if (ShortestMoveRightLength < 0) {
      std::size_t shortest =
          Codes.CursorRight.empty() ? SIZE_MAX : Codes.CursorRight.size();
      for (std::string_view move :
           {Parm(Codes.ParmRight, 2), Parm(Codes.ColumnAddress, 2)}) {
        if (!move.empty()) {
          shortest = std::min(shortest, move.size());
        }
      }
      ShortestMoveRightLength =
          static_cast<int>(std::min<std::size_t>(shortest, 64));
    }
    return ShortestMoveRightLength;
  }

  // Clear to end of line shows its cells in the terminal's columns past the
  // screen too, which must stay blank in light grey on black.
  bool CanEraseToEnd(uint8_t attr) const {
    return !Codes.ClearToEndOfLine.empty() &&
           (State.Columns == ScreenColumns ||
            Looks->Looks[attr] == Looks->Looks[BlankAttr]);
  }

  // A glyph of the book's table over its columns, as the terminal can show
  // it: its text, or on a terminal without UTF-8 its stand-in's
  // look-alikes, as wide as the glyph.
  void PutTableGlyph(int row, int column, const uint8_t* cell,
                     const ScreenGlyphShape& shape) {
    column += Left;  // The screen's column, as in PutGlyph.
    if (!CursorAt(row, column)) {
      MoveTo(row, column);
    }
    const CellLook& look = Looks->Looks[cell[1]];
    if (!State.LookKnown || !(State.Look == look)) {
      SetLook(look);
    }
    if (!State.AltCharsetKnown || State.AltCharsetOn) {
      SetAltCharset(false);
    }
    const int last = column + shape.Width - 1;
    if (Looks->Invisible[cell[1]]) {
      Out.append(shape.Width, ' ');
    } else if (Looks->Utf8 && SeveralCodePoints(shape.Text)) {
      // Terminals measure a sequence (an emoji with U+FE0F or a skin tone,
      // a letter with a spacing mark) each their own way: blanks hold the
      // glyph's columns, and the cursor is placed again after it, so the
      // rest of the row keeps its columns whatever width the terminal took.
      Out.append(shape.Width, ' ');
      AdvancePast(row, last);
      MoveTo(row, column);
      if (!State.LookKnown || !(State.Look == look)) {
        SetLook(look);
      }
      Out += shape.Text;
      State.ColumnKnown = false;
      State.RowKnown = State.RowKnown && last < State.Columns;
      return;
    } else if (Looks->Utf8) {
      Out += shape.Text;
    } else {
      for (int k = 0; k < shape.Width; ++k) {
        const auto byte = static_cast<uint8_t>(
            k < static_cast<int>(shape.StandIn.size()) ? shape.StandIn[k]
                                                       : ' ');
        const Glyph& plain = Looks->Glyphs[byte];
        Out.append(plain.AltCharset
                       ? "?"
                       : std::string_view(plain.Bytes, plain.Length));
      }
    }
    if (last < State.Columns) {
      State.CursorColumn = last + 1;
    } else {
      AdvancePast(row, last);
    }
  }

  // A row that shows a glyph of the book's table, or did: every cell
  // written, a glyph over its columns. Half of a wide glyph without the
  // other half (cut by the edge, or by what was drawn over it) shows as
  // "?" where its left half is and as a blank where its right half is.
  void WriteGlyphRow(const uint8_t* cells, const uint16_t* glyphs, int row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const uint8_t* cell = cells + 2 * (column - 1);
      const uint16_t glyph = glyphs[column - 1];
      const ScreenGlyphShape* shape = ShapeOfGlyph(glyph);
      const bool corner = shape != nullptr && WrapWouldScroll(row) &&
                          Left + column + shape->Width - 1 >= State.Columns;
      if (shape == nullptr || corner || Left + column > State.Columns) {
        PutCell(row, column, cells);
        continue;
      }
      // A right half met here has lost its left half.
      uint8_t substitute[2] = {' ', cell[1]};
      if ((glyph & ScreenSecondHalf) == 0) {
        if (shape->Width == 1 ||
            (column < ScreenColumns &&
             glyphs[column] == (glyph | ScreenSecondHalf))) {
          PutTableGlyph(row, column, cell, *shape);
          column += shape->Width - 1;
          continue;
        }
        substitute[0] = '?';
      }
      PutGlyph(row, column, substitute);
    }
  }

  void WriteRow(const Frame& now, const GlyphPlane* glyphPlane, int row) {
    const uint8_t* cells = &now[CellOffset(1, row)];
    uint8_t* shown = &State.Shown.Cells[CellOffset(1, row)];
    bool known = State.Shown.RowKnown[row - 1];
    uint16_t* shownGlyphs = &State.Shown.Glyphs[GlyphOffset(1, row)];
    const uint16_t* glyphs =
        glyphPlane != nullptr ? &(*glyphPlane)[GlyphOffset(1, row)] : nullptr;
    const bool hasGlyphs =
        glyphs != nullptr && std::any_of(glyphs, glyphs + ScreenColumns,
                                         [](uint16_t g) { return g != 0; });
    const bool hadGlyphs = std::any_of(shownGlyphs, shownGlyphs + ScreenColumns,
                                       [](uint16_t g) { return g != 0; });
    if (hasGlyphs || hadGlyphs) {
      if (known && std::memcmp(cells, shown, RowBytes) == 0 && hasGlyphs &&
          std::equal(glyphs, glyphs + ScreenColumns, shownGlyphs)) {
        return;
      }
      static const uint16_t NoGlyphs[ScreenColumns] = {};
      const uint16_t* plane = hasGlyphs ? glyphs : NoGlyphs;
      WriteGlyphRow(cells, plane, row);
      std::memcpy(shown, cells, RowBytes);
      std::copy_n(plane, ScreenColumns, shownGlyphs);
      State.Shown.RowKnown[row - 1] = true;
      return;
    }
    if (known && std::memcmp(cells, shown, RowBytes) == 0) {
      return;
    }
    auto differs = [&](int column) {
      const uint8_t* a = cells + 2 * (column - 1);
      const uint8_t* b = shown + 2 * (column - 1);
      return !known || a[0] != b[0] || a[1] != b[1];
    };
    auto nextDiffering = [&](int column) {
      while (column <= ScreenColumns && !differs(column)) {
        ++column;
      }
      return column;
    };
    // The blanks of one attribute that end the row, from `trail` on.
    int trail = ScreenColumns + 1;
    const uint8_t* lastCell = cells + 2 * (ScreenColumns - 1);
    if (ErasableBlank(lastCell) && CanEraseToEnd(lastCell[1])) {
      trail = ScreenColumns;
      while (trail > 1 && ErasableBlank(cells + 2 * (trail - 2)) &&
             cells[2 * (trail - 2) + 1] == lastCell[1]) {
        --trail;
      }
    }
    int column = nextDiffering(1);
    while (column <= ScreenColumns) {
      if (column >= trail) {
        int differing = 0;
        for (int c = column; c <= ScreenColumns; ++c) {
          differing += differs(c) ? 1 : 0;
        }
        if (differing > static_cast<int>(Codes.ClearToEndOfLine.size())) {
          MoveTo(row, Left + column);
          SetLook(Looks->Looks[lastCell[1]]);
          Raw(Codes.ClearToEndOfLine);
          break;
        }
      }
      const uint8_t* cell = cells + 2 * (column - 1);
      if (column < trail && ErasableBlank(cell) &&
          !Codes.EraseChars.Capability.empty()) {
        int run = 1;
        int differing = 1;
        while (column + run < trail &&
               ErasableBlank(cells + 2 * (column + run - 1)) &&
               cells[2 * (column + run - 1) + 1] == cell[1]) {
          differing += differs(column + run) ? 1 : 0;
          ++run;
        }
        std::string_view erase = Parm(Codes.EraseChars, run);
        // Erasing leaves the cursor where it was: a move past the run follows.
        if (!erase.empty() && static_cast<int>(erase.size()) + 4 < differing) {
          MoveTo(row, Left + column);
          SetLook(Looks->Looks[cell[1]]);
          Raw(erase);
          column = nextDiffering(column + run);
          continue;
        }
      }
      PutCell(row, column, cells);
      column =
          PutPlainRun(row, column + 1, std::min(trail, State.Columns - Left),
                      cells, known, shown) -
          1;
      int next = nextDiffering(column + 1);
      if (next <= ScreenColumns && next > column + 1) {
        RewriteGap(row, column + 1, next - 1, cells);
      }
      column = next;
    }
    std::memcpy(shown, cells, RowBytes);
    State.Shown.RowKnown[row - 1] = true;
  }

  const TerminalLooks* Looks;
  TerminalCodes& Codes;
  TerminalState& State;
  std::string& Out;
  std::size_t SgrStart = 0;  // The last SGR written, while nothing follows it.
  std::size_t SgrEnd = 0;
  int CupLeastLength = -1;
  int ShortestMoveRightLength = -1;
  // Terminal columns left of the screen's first: only a frame is centred,
  // not what is written over a child's screen.
  int Left = 0;
};

}  // namespace

TerminalLooks MakeTerminalLooks(ColourDepth depth, bool utf8,
                                std::span<const char32_t, 256> unicode,
                                const TerminalCodes& codes,
                                std::string_view acsc) {
  TerminalLooks looks;
  looks.Utf8 = utf8;
  for (int attr = 0; attr < 256; ++attr) {
    CellLook look = LookOf(depth, static_cast<uint8_t>(attr));
    looks.Looks[attr] = look;
    int fore = attr & 15;
    int back = attr >> 4;
    looks.Invisible[attr] = depth == ColourDepth::Monochrome && fore == back &&
                            (fore == 0 || fore == 8);
    // Erasing shows the background only: no bold, reverse or underline, and
    // a colour only where the terminal erases in the current one.
    looks.Erasable[attr] =
        !HasAttributes(look) && (look.Back < 0 || codes.BackColourErase);
  }
  bool altCharset = !codes.AltCharsetOn.empty() && !codes.AltCharsetOff.empty();
  for (int byte = 0; byte < 256; ++byte) {
    looks.Glyphs[byte] = CodePageGlyph(static_cast<uint8_t>(byte), utf8,
                                       unicode[byte], altCharset, acsc);
  }
  return looks;
}

void ForgetTerminalState(TerminalState& state) {
  int rows = state.Rows;
  int columns = state.Columns;
  state = {};
  state.Rows = rows;
  state.Columns = columns;
  ForgetShownScreen(state.Shown);
}

void ComposeFrame(const TerminalLooks& looks, TerminalCodes& codes,
                  TerminalState& state, const FrameRequest& frame,
                  std::string& out) {
  Composer(&looks, codes, state, out).Show(frame);
}

void ComposeNotice(TerminalCodes& codes, TerminalState& state,
                   std::span<const std::string> lines, std::string& out) {
  Composer(nullptr, codes, state, out).Notice(lines);
}

void ComposeOverlay(const TerminalLooks& looks, TerminalCodes& codes,
                    TerminalState& state, int row, int column, uint8_t attr,
                    std::string_view text, std::string& out) {
  ForgetTerminalState(state);
  Composer(&looks, codes, state, out).Overlay(row, column, attr, text);
  ForgetTerminalState(state);
}

void ComposeConsoleStart(const TerminalLooks& looks, TerminalCodes& codes,
                         TerminalState& state, std::string_view text,
                         std::string& out) {
  ForgetTerminalState(state);
  Composer(&looks, codes, state, out).ConsoleStart(text);
  ForgetTerminalState(state);
}

std::string LeavingSequence(TerminalCodes& codes, int rows) {
  TerminalState state;
  state.Rows = rows;
  std::string out;
  Composer(nullptr, codes, state, out).Leave();
  return out;
}

}  // namespace quire
