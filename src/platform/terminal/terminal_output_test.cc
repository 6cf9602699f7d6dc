#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/pc_colours.h"
#include "platform/screen_memory.h"

namespace quire {
namespace {

const std::string Esc = "\x1b";

constexpr const auto& AnsiOfPc = PcAnsiColourSwap;

// The parameterised capabilities of the test terminals are their names; this
// stands in for tiparm and writes the ANSI form of each.
std::string ExpandByName(const std::string& name, int first, int second) {
  char buffer[32] = {};
  auto put = [&buffer](const char* format, int a, int b = 0) {
    std::snprintf(buffer, sizeof buffer, format, a, b);
  };
  if (name == "cup") {
    put("\x1b[%d;%dH", first + 1, second + 1);
  } else if (name == "csr") {
    put("\x1b[%d;%dr", first + 1, second + 1);
  } else if (name == "hpa") {
    put("\x1b[%dG", first + 1);
  } else if (name == "vpa") {
    put("\x1b[%dd", first + 1);
  } else if (name == "cuu" || name == "cud" || name == "cuf" || name == "cub" ||
             name == "ech" || name == "indn" || name == "rin" ||
             name == "ich") {
    const char* finals = "ABCDXST@";
    const char* names[] = {"cuu", "cud",  "cuf", "cub",
                           "ech", "indn", "rin", "ich"};
    for (int i = 0; i < 8; ++i) {
      if (name == names[i]) {
        std::snprintf(buffer, sizeof buffer, "\x1b[%d%c", first, finals[i]);
      }
    }
  } else if (name == "setaf" || name == "setab") {
    int base = name == "setaf" ? (first < 8 ? 30 : 90) : (first < 8 ? 40 : 100);
    put("\x1b[%dm", base + first % 8);
  } else if (name == "long setaf") {
    // As long as some terminals make theirs, and just as valid.
    put("\x1b[39;39;39;39;%dm", (first < 8 ? 30 : 90) + first % 8);
  } else if (name == "setf" || name == "setb") {
    // Numbered as the PC numbers colours.
    put("\x1b[%dm", (name == "setf" ? 30 : 40) + AnsiOfPc[first & 7]);
  }
  return buffer;
}

// What sets one test terminal apart from another.
struct TerminalKind {
  const char* Name;
  bool Xterm;   // Every capability, bce, ECMA-48 charset switching.
  bool Tmux;    // No bce, no ech, cuu1 is reverse index, SO/SI charsets.
  bool Sparse;  // Only absolute moves, no parameterised scrolls, no margins.
  bool WrapsAtOnce = false;  // Xterm's, but the last column wraps at once
  bool InsertMode = false;   // and the corner is filled by insert mode.
};

TerminalCodes CodesFor(const TerminalKind& kind) {
  TerminalCodes codes;
  codes.Expand = ExpandByName;
  codes.CursorAddress = "cup";
  codes.CarriageReturn = "\r";
  codes.ClearScreen = Esc + "[H" + Esc + "[2J";
  codes.ClearToEndOfLine = Esc + "[K";
  codes.ScrollRegion = "csr";
  codes.Index = "\n";
  codes.ReverseIndex = Esc + "M";
  codes.ResetAttributes = Esc + "[m";
  codes.Bold = Esc + "[1m";
  codes.Reverse = Esc + "[7m";
  codes.Underline = Esc + "[4m";
  codes.Foreground.Capability = "setaf";
  codes.Background.Capability = "setab";
  codes.SaveCursor = Esc + "7";
  codes.RestoreCursor = Esc + "8";
  codes.CursorNormal = Esc + "[?25h";
  codes.CursorInvisible = Esc + "[?25l";
  codes.Bell = "\a";
  codes.AutoMargins = true;
  codes.EatNewlineGlitch = true;
  codes.MoveInStandout = true;
  if (kind.Sparse) {
    codes.AutoMargins = false;
    codes.MoveInStandout = false;
    codes.Foreground.Capability = "setf";
    codes.Background.Capability = "setb";
    codes.PcColourOrder = true;
    codes.AltCharsetOn = Esc + "(0";
    codes.AltCharsetOff = Esc + "(B";
    return codes;
  }
  codes.CursorHome = Esc + "[H";
  codes.CursorLeft = "\b";
  codes.CursorRight = Esc + "[C";
  codes.ColumnAddress.Capability = "hpa";
  codes.RowAddress.Capability = "vpa";
  codes.ParmUp.Capability = "cuu";
  codes.ParmDown.Capability = "cud";
  codes.ParmLeft.Capability = "cub";
  codes.ParmRight.Capability = "cuf";
  codes.ParmIndex.Capability = "indn";
  codes.ParmReverseIndex.Capability = "rin";
  if (kind.WrapsAtOnce) {
    codes.EatNewlineGlitch = false;
    if (kind.InsertMode) {
      codes.EnterInsert = Esc + "[4h";
      codes.ExitInsert = Esc + "[4l";
    } else {
      codes.ParmInsertChars.Capability = "ich";
    }
  }
  if (kind.Tmux) {
    codes.CursorUp = Esc + "M";
    codes.ResetAttributes = Esc + "[m\x0f";
    codes.AltCharsetOn = "\x0e";
    codes.AltCharsetOff = "\x0f";
  } else {
    codes.CursorUp = Esc + "[A";
    codes.EraseChars.Capability = "ech";
    codes.BackColourErase = true;
    codes.ResetAttributes = Esc + "(B" + Esc + "[m";
    codes.AltCharsetOn = Esc + "(0";
    codes.AltCharsetOff = Esc + "(B";
  }
  return codes;
}

// The cell that a wide character's right half covers on the model terminal.
constexpr char32_t WideRightHalf = 0xFFFFFFFF;

// The wide characters the tests use.
bool IsWide(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x1F300 && c <= 0x1FAFF);
}

// Marks the model puts on the character before them, as terminals do.
bool IsZeroWidth(char32_t c) {
  return (c >= 0x300 && c <= 0x36F) || c == 0x200D || c == 0xFE0F;
}

struct ModelCell {
  char32_t Glyph = ' ';
  int Fore = -1;  // ANSI colour numbers; -1 the default.
  int Back = -1;
  bool Bold = false;
  bool Reverse = false;
  bool Underline = false;
  bool Alt = false;
};

// A terminal that runs the bytes the way ECMA-48 terminals do, and records
// every byte it does not know and every move whose result terminals differ
// on, so that a test can fail on them.
class ModelTerminal {
 public:
  ModelTerminal(int rows, int columns, const TerminalCodes& codes)
      : Rows(rows),
        Columns(columns),
        Bottom(rows - 1),
        Bce(codes.BackColourErase),
        AutoMargins(codes.AutoMargins),
        WrapWaits(codes.EatNewlineGlitch),
        Cells(static_cast<std::size_t>(rows * columns)) {
    for (ModelCell& cell : Cells) {
      cell.Glyph = U'?';  // Whatever the shell left.
    }
  }

  const ModelCell& At(int row, int column) const {
    return Cells[static_cast<std::size_t>((row - 1) * Columns + column - 1)];
  }

  void Run(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      i = Step(bytes, i);
    }
  }

  int Rows;
  int Columns;
  int Row = 0;  // From 0.
  int Column = 0;
  bool WrapPending = false;
  int Top = 0;
  int Bottom;
  bool CursorVisible = true;
  int ScrolledRows = 0;
  int Bells = 0;
  int SavedRow = 0;  // Where ESC 7 left the cursor.
  int SavedColumn = 0;
  std::vector<std::string> Problems;

 private:
  ModelCell& Cell(int row, int column) {
    return Cells[static_cast<std::size_t>(row * Columns + column)];
  }

  ModelCell Erased() const {
    ModelCell cell;
    cell.Back = Bce ? Pen.Back : -1;
    return cell;
  }

  void ScrollUp(int count) {
    for (int n = 0; n < count; ++n) {
      for (int row = Top; row < Bottom; ++row) {
        for (int column = 0; column < Columns; ++column) {
          Cell(row, column) = Cell(row + 1, column);
        }
      }
      for (int column = 0; column < Columns; ++column) {
        Cell(Bottom, column) = Erased();
      }
      ++ScrolledRows;
    }
  }

  void ScrollDown(int count) {
    for (int n = 0; n < count; ++n) {
      for (int row = Bottom; row > Top; --row) {
        for (int column = 0; column < Columns; ++column) {
          Cell(row, column) = Cell(row - 1, column);
        }
      }
      for (int column = 0; column < Columns; ++column) {
        Cell(Top, column) = Erased();
      }
      ++ScrolledRows;
    }
  }

  void LineFeed() {
    WrapPending = false;
    if (Row == Bottom) {
      ScrollUp(1);
    } else if (Row < Rows - 1) {
      ++Row;
    }
  }

  void Problem(const std::string& what) { Problems.push_back(what); }

  void Print(char32_t glyph) {
    if (IsZeroWidth(glyph)) {
      return;
    }
    if (WrapPending) {
      Column = 0;
      LineFeed();
    }
    if (InsertMode) {
      InsertBlanks(1);
    }
    ModelCell cell = Pen;
    cell.Glyph = glyph;
    cell.Alt = ShiftedOut || G0Graphics;
    Cell(Row, Column) = cell;
    if (IsWide(glyph)) {
      if (Column + 1 >= Columns) {
        Problem("a wide character in the last column");
        return;
      }
      cell.Glyph = WideRightHalf;
      Cell(Row, ++Column) = cell;
    }
    if (Column < Columns - 1) {
      ++Column;
    } else if (AutoMargins && WrapWaits) {
      WrapPending = true;
    } else if (AutoMargins) {
      Column = 0;
      LineFeed();
    }
  }

  void InsertBlanks(int count) {
    for (int n = 0; n < count; ++n) {
      for (int column = Columns - 1; column > Column; --column) {
        Cell(Row, column) = Cell(Row, column - 1);
      }
      Cell(Row, Column) = Erased();
    }
  }

  void Sgr(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      int p = params[i];
      if (p == 0) {
        Pen = {};
      } else if (p == 1) {
        Pen.Bold = true;
      } else if (p == 4) {
        Pen.Underline = true;
      } else if (p == 7) {
        Pen.Reverse = true;
      } else if (p == 39) {
        Pen.Fore = -1;
      } else if (p >= 30 && p <= 37) {
        Pen.Fore = p - 30;
      } else if (p >= 40 && p <= 47) {
        Pen.Back = p - 40;
      } else if (p >= 90 && p <= 97) {
        Pen.Fore = p - 90 + 8;
      } else if (p >= 100 && p <= 107) {
        Pen.Back = p - 100 + 8;
      } else {
        Problem("SGR " + std::to_string(p));
      }
    }
  }

  void RelativeAcross() {
    if (WrapPending) {
      Problem("a sideways move while a wrap is pending");
    }
    WrapPending = false;
  }

  void Csi(char final, bool privateMode, const std::vector<int>& params) {
    auto param = [&params](std::size_t i, int fallback) {
      return i < params.size() && params[i] > 0 ? params[i] : fallback;
    };
    int n = param(0, 1);
    if (!privateMode && params.size() == 1 && params[0] == 4 &&
        (final == 'h' || final == 'l')) {
      InsertMode = final == 'h';
      return;
    }
    if (privateMode) {
      if (params.size() == 1 && params[0] == 25 &&
          (final == 'h' || final == 'l')) {
        CursorVisible = final == 'h';
      } else {
        Problem("private mode");
      }
      return;
    }
    switch (final) {
      case 'H':
        Row = std::min(param(0, 1), Rows) - 1;
        Column = std::min(param(1, 1), Columns) - 1;
        WrapPending = false;
        break;
      case 'G':
        Column = std::min(n, Columns) - 1;
        WrapPending = false;
        break;
      case 'd':
        Row = std::min(n, Rows) - 1;
        WrapPending = false;
        break;
      case 'A':
        if (Row == Top && n > 0) {
          Problem("up from the top of the scroll region");
        }
        Row = Row >= Top ? std::max(Row - n, Top) : std::max(Row - n, 0);
        WrapPending = false;
        break;
      case 'B':
        if (Row == Bottom && n > 0) {
          Problem("down from the bottom of the scroll region");
        }
        Row = Row <= Bottom ? std::min(Row + n, Bottom)
                            : std::min(Row + n, Rows - 1);
        WrapPending = false;
        break;
      case 'C':
        RelativeAcross();
        Column = std::min(Column + n, Columns - 1);
        break;
      case 'D':
        RelativeAcross();
        Column = std::max(Column - n, 0);
        break;
      case 'K':
        RelativeAcross();
        for (int column = Column; column < Columns; ++column) {
          Cell(Row, column) = Erased();
        }
        break;
      case 'X':
        RelativeAcross();
        for (int column = Column; column < std::min(Column + n, Columns);
             ++column) {
          Cell(Row, column) = Erased();
        }
        break;
      case 'J':
        if (param(0, 0) != 2) {
          Problem("partial erase");
        }
        for (ModelCell& cell : Cells) {
          cell = Erased();
        }
        break;
      case 'r':
        Top = param(0, 1) - 1;
        Bottom = std::min(param(1, Rows), Rows) - 1;
        Row = Column = 0;
        WrapPending = false;
        break;
      case '@':
        RelativeAcross();
        InsertBlanks(n);
        break;
      case 'S':
        ScrollUp(n);
        break;
      case 'T':
        ScrollDown(n);
        break;
      case 'm':
        Sgr(params.empty() ? std::vector<int>{0} : params);
        break;
      default:
        Problem(std::string("CSI ") + final);
    }
  }

  std::size_t Step(std::string_view bytes, std::size_t i) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte == 0x1b) {
      if (i + 1 >= bytes.size()) {
        Problem("lone Esc");
        return i + 1;
      }
      char next = bytes[i + 1];
      if (next == 'M') {
        WrapPending = false;
        if (Row == Top) {
          ScrollDown(1);
        } else if (Row > 0) {
          --Row;
        }
        return i + 2;
      }
      if (next == '7') {
        SavedRow = Row;
        SavedColumn = Column;
        return i + 2;
      }
      if (next == '8') {
        Row = SavedRow;
        Column = SavedColumn;
        WrapPending = false;
        return i + 2;
      }
      if (next == '(' && i + 2 < bytes.size()) {
        G0Graphics = bytes[i + 2] == '0';
        return i + 3;
      }
      if (next != '[') {
        Problem("Esc " + std::string(1, next));
        return i + 2;
      }
      std::size_t j = i + 2;
      bool privateMode = j < bytes.size() && bytes[j] == '?';
      j += privateMode ? 1 : 0;
      std::vector<int> params;
      std::string number;
      auto take = [&params, &number] {
        int value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        params.push_back(value);
        number.clear();
      };
      while (j < bytes.size() &&
             ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
        if (bytes[j] == ';') {
          take();
        } else {
          number += bytes[j];
        }
        ++j;
      }
      if (!number.empty() || !params.empty()) {
        take();
      }
      if (j >= bytes.size()) {
        Problem("cut-off CSI");
        return j;
      }
      Csi(bytes[j], privateMode, params);
      return j + 1;
    }
    switch (byte) {
      case '\r':
        Column = 0;
        WrapPending = false;
        return i + 1;
      case '\n':
        LineFeed();
        return i + 1;
      case '\b':
        RelativeAcross();
        Column = std::max(Column - 1, 0);
        return i + 1;
      case '\a':
        ++Bells;
        return i + 1;
      case 0x0e:
        ShiftedOut = true;
        return i + 1;
      case 0x0f:
        ShiftedOut = false;
        return i + 1;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      Problem("control character " + std::to_string(byte));
      return i + 1;
    }
    int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t glyph = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
      if (i + k >= bytes.size()) {
        Problem("cut-off UTF-8");
        return bytes.size();
      }
      glyph = (glyph << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    }
    Print(glyph);
    return i + static_cast<std::size_t>(length);
  }

  bool Bce;
  bool AutoMargins;
  bool WrapWaits;
  bool InsertMode = false;
  std::vector<ModelCell> Cells;
  ModelCell Pen;
  bool ShiftedOut = false;
  bool G0Graphics = false;
};

char32_t GlyphCodePoint(const Glyph& glyph) {
  uint8_t first = static_cast<uint8_t>(glyph.Bytes[0]);
  if (glyph.Length == 1) {
    return first;
  }
  char32_t c = first & (0x3F >> (glyph.Length - 1));
  for (int k = 1; k < glyph.Length; ++k) {
    c = (c << 6) | (static_cast<uint8_t>(glyph.Bytes[k]) & 0x3F);
  }
  return c;
}

bool DecodeUtf8ForTest(std::string_view text, std::size_t* p, char32_t* code) {
  const auto first = static_cast<uint8_t>(text[*p]);
  const int length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  if (*p + static_cast<std::size_t>(length) > text.size()) {
    return false;
  }
  *code = length == 1 ? first : first & (0x3F >> (length - 1));
  for (int k = 1; k < length; ++k) {
    *code = (*code << 6) | (static_cast<uint8_t>(text[*p + k]) & 0x3F);
  }
  *p += static_cast<std::size_t>(length);
  return true;
}

int AnsiColour(int pc, bool pcOrder) {
  if (pc < 0) {
    return -1;
  }
  return pcOrder ? AnsiOfPc[pc & 7] : AnsiOfPc[pc & 7] + (pc & 8);
}

// The glyph and look that `attr` and `character` must show as.
struct Expected {
  char32_t Glyph;
  bool Alt;
  ModelCell Look;
};

Expected ExpectedCell(const TerminalLooks& looks, const TerminalCodes& codes,
                      uint8_t character, uint8_t attr) {
  const CellLook& look = looks.Looks[attr];
  const Glyph& glyph =
      looks.Invisible[attr] ? Glyph{{' '}, 1, false} : looks.Glyphs[character];
  ModelCell cell;
  cell.Fore = AnsiColour(look.Fore, codes.PcColourOrder);
  cell.Back = AnsiColour(look.Back, codes.PcColourOrder);
  cell.Bold = look.Bold;
  cell.Reverse = look.Reverse;
  cell.Underline = look.Underline;
  return {GlyphCodePoint(glyph), glyph.AltCharset, cell};
}

// What the eye sees: a blank shows only its background (or, reversed, its
// foreground) and its underline.
bool LooksTheSame(const ModelCell& shown, const Expected& expected) {
  if (shown.Glyph != expected.Glyph || shown.Alt != expected.Alt) {
    return false;
  }
  const ModelCell& e = expected.Look;
  if (expected.Glyph == ' ' && !expected.Alt) {
    return shown.Reverse == e.Reverse && shown.Underline == e.Underline &&
           (shown.Reverse ? shown.Fore == e.Fore : shown.Back == e.Back);
  }
  return shown.Fore == e.Fore && shown.Back == e.Back && shown.Bold == e.Bold &&
         shown.Reverse == e.Reverse && shown.Underline == e.Underline;
}

std::array<char32_t, 256> TestUnicode() {
  std::array<char32_t, 256> unicode = {};
  for (int byte = 0; byte < 256; ++byte) {
    unicode[byte] = byte;
  }
  unicode[1] = U'\u263A';
  unicode[0xB3] = U'\u2502';
  unicode[0xC4] = U'\u2500';
  unicode[0xE1] = U'\u00DF';
  unicode[0x7F] = U'\u2302';
  return unicode;
}

// Screen memory, the looks of one terminal kind and display, and the model
// terminal the composed bytes run on.
class ComposeFrameTest : public testing::Test {
 protected:
  void Use(const TerminalKind& kind, ColourDepth depth, bool utf8,
           int rows = 25, int columns = 80) {
    Codes = CodesFor(kind);
    std::array<char32_t, 256> unicode = TestUnicode();
    Looks = MakeTerminalLooks(depth, utf8, unicode, Codes,
                              "``aaffggjjkkllmmnnooqqttuuvvwwxx");
    State = {};
    State.Rows = rows;
    State.Columns = columns;
    ForgetTerminalState(State);
    Terminal = std::make_unique<ModelTerminal>(rows, columns, Codes);
    Scrolls = {};
    Now.fill(0);
    for (int row = 1; row <= MaxScreenRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        Now[CellOffset(column, row) + 1] = 0x07;
        Now[CellOffset(column, row)] = ' ';
      }
    }
  }

  std::string Present(int rows = 25, bool cursorVisible = false,
                      int cursorRow = 1, int cursorColumn = 1) {
    std::string out;
    FrameRequest frame = {.Cells = &Now,
                          .Glyphs = &Glyphs,
                          .Rows = rows,
                          .Scrolls = &Scrolls,
                          .CursorVisible = cursorVisible,
                          .CursorRow = cursorRow,
                          .CursorColumn = cursorColumn};
    ComposeFrame(Looks, Codes, State, frame, out);
    Scrolls = {};
    Terminal->Run(out);
    return out;
  }

  // Where the screen's first column is: in the middle of a wider terminal.
  int Left() const {
    return std::max(0, (Terminal->Columns - ScreenColumns) / 2);
  }

  // Every cell of the terminal as screen memory says, or blank in light grey
  // on black outside the screen's rows and columns.
  void ExpectTerminalShows(int rows) {
    for (const std::string& problem : Terminal->Problems) {
      ADD_FAILURE() << "terminal: " << problem;
    }
    Terminal->Problems.clear();
    for (int row = 1; row <= Terminal->Rows; ++row) {
      for (int column = 1; column <= Terminal->Columns; ++column) {
        const int screenColumn = column - Left();
        bool inside =
            row <= rows && screenColumn >= 1 && screenColumn <= ScreenColumns;
        uint8_t character = inside ? Now[CellOffset(screenColumn, row)] : ' ';
        uint8_t attr = inside ? Now[CellOffset(screenColumn, row) + 1] : 0x07;
        if (!LooksTheSame(Terminal->At(row, column),
                          ExpectedCell(Looks, Codes, character, attr))) {
          ADD_FAILURE() << "cell " << column << "," << row << " shows "
                        << static_cast<uint32_t>(
                               Terminal->At(row, column).Glyph)
                        << " for character " << int{character} << " attr "
                        << int{attr};
          return;
        }
      }
    }
  }

  void Write(int column, int row, const std::string& text, uint8_t attr) {
    for (std::size_t i = 0;
         i < text.size() && column + static_cast<int>(i) <= 80; ++i) {
      Now[CellOffset(column + static_cast<int>(i), row)] =
          static_cast<uint8_t>(text[i]);
      Now[CellOffset(column + static_cast<int>(i), row) + 1] = attr;
    }
  }

  void DrawPage(int firstLine) {
    for (int row = 1; row <= 25; ++row) {
      Write(1, row, std::string(80, ' '), row == 1 || row == 25 ? 0x70 : 0x17);
    }
    Write(1, 1, "A book", 0x70);
    for (int row = 2; row <= 24; ++row) {
      DrawLine(row, firstLine + row);
    }
    Write(1, 25, " L: " + std::to_string(firstLine), 0x70);
  }

  void DrawLine(int row, int line) {
    Write(1, row, std::string(80, ' '), 0x17);
    Write(1, row, "line " + std::to_string(line) + " of the keeper's book",
          0x17);
    if (line % 3 == 0) {
      Write(30, row, "bold", 0x1F);
    }
  }

  // The viewer's one-line scroll: rows 2-24 up, the new row drawn.
  void ScrollTextDown(int newLine) {
    std::memmove(&Now[CellOffset(1, 2)], &Now[CellOffset(1, 3)], 22 * RowBytes);
    DrawLine(24, newLine);
    Scrolls.Scrolls[Scrolls.Count++] = {.Top = 2, .Bottom = 24, .Up = true};
  }

  void Put(int column, int row, uint8_t character, uint8_t attr,
           uint16_t glyph) {
    Now[CellOffset(column, row)] = character;
    Now[CellOffset(column, row) + 1] = attr;
    Glyphs[GlyphOffset(column, row)] = glyph;
  }

  // What a cell of the glyph plane must show: the glyph over its columns
  // (on a terminal without UTF-8, its stand-in as wide as it), "?" for a
  // left half alone, a blank for a right half alone.
  Expected ExpectedGlyphCell(int column, int row) const {
    const uint8_t attr = Now[CellOffset(column, row) + 1];
    const uint16_t glyph = Glyphs[GlyphOffset(column, row)];
    const ScreenGlyphShape* shape = ShapeOfGlyph(glyph);
    Expected expected = ExpectedCell(Looks, Codes, ' ', attr);
    if (Looks.Invisible[attr]) {
      return expected;
    }
    auto plain = [&](std::size_t k) -> char32_t {
      return k < shape->StandIn.size()
                 ? GlyphCodePoint(
                       Looks.Glyphs[static_cast<uint8_t>(shape->StandIn[k])])
                 : U' ';
    };
    if ((glyph & ScreenSecondHalf) != 0) {
      const bool paired = column > 1 && Glyphs[GlyphOffset(column - 1, row)] ==
                                            (glyph & ~ScreenSecondHalf);
      if (!paired) {
        return expected;
      }
      // Both halves show in the look of the left one.
      const uint8_t left = Now[CellOffset(column - 1, row) + 1];
      expected = ExpectedCell(Looks, Codes, ' ', left);
      if (!Looks.Invisible[left]) {
        expected.Glyph = Looks.Utf8 ? WideRightHalf : plain(1);
      }
      return expected;
    }
    const bool whole =
        shape->Width == 1 ||
        (column < ScreenColumns &&
         Glyphs[GlyphOffset(column + 1, row)] == (glyph | ScreenSecondHalf));
    if (!whole) {
      expected.Glyph = U'?';
    } else if (Looks.Utf8) {
      std::size_t p = 0;
      EXPECT_TRUE(DecodeUtf8ForTest(shape->Text, &p, &expected.Glyph));
    } else {
      expected.Glyph = plain(0);
    }
    return expected;
  }

  void ExpectTerminalShowsGlyphs(int rows) {
    for (const std::string& problem : Terminal->Problems) {
      ADD_FAILURE() << "terminal: " << problem;
    }
    Terminal->Problems.clear();
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        const uint8_t character = Now[CellOffset(column, row)];
        const uint8_t attr = Now[CellOffset(column, row) + 1];
        const Expected expected =
            Glyphs[GlyphOffset(column, row)] != 0
                ? ExpectedGlyphCell(column, row)
                : ExpectedCell(Looks, Codes, character, attr);
        if (!LooksTheSame(Terminal->At(row, column), expected)) {
          ADD_FAILURE() << "cell " << column << "," << row << " shows "
                        << static_cast<uint32_t>(
                               Terminal->At(row, column).Glyph)
                        << " for " << static_cast<uint32_t>(expected.Glyph);
          return;
        }
      }
    }
  }

  GlyphPlane Glyphs = {};

  TerminalCodes Codes;
  TerminalLooks Looks;
  TerminalState State;
  std::unique_ptr<ModelTerminal> Terminal;
  Frame Now = {};
  PendingScrolls Scrolls = {};
};

const TerminalKind Kinds[] = {
    {"Xterm", true, false, false},
    {"Tmux", false, true, false},
    {"Sparse", false, false, true},
    {"WrapsAtOnce", true, false, false, true},
    {"WrapsAtOnceInsertMode", true, false, false, true, true},
};

TEST_F(ComposeFrameTest, RandomFramesEndAsScreenMemorySays) {
  struct Display {
    const char* Name;
    ColourDepth Depth;
    bool Utf8;
    int Rows;
    int Columns;
  };
  const Display displays[] = {
      {"SixteenUtf8", ColourDepth::Sixteen, true, 25, 80},
      {"EightAscii", ColourDepth::Eight, false, 25, 80},
      {"MonochromeWide", ColourDepth::Monochrome, true, 30, 90},
      {"SixteenWide", ColourDepth::Sixteen, false, 26, 81},
      // Centred: 20 and 60 columns on each side.
      {"SixteenCentred", ColourDepth::Sixteen, true, 25, 120},
      {"EightCentredTall", ColourDepth::Eight, true, 60, 200},
  };
  const unsigned seed = 20240611;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  for (const TerminalKind& kind : Kinds) {
    for (const Display& display : displays) {
      SCOPED_TRACE(std::string(kind.Name) + " " + display.Name);
      std::mt19937 random(seed);
      Use(kind, display.Depth, display.Utf8, display.Rows, display.Columns);
      const int rows = 25;
      for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        int scrolls = static_cast<int>(random() % 3);
        for (int i = 0; i < scrolls; ++i) {
          uint8_t top = static_cast<uint8_t>(1 + random() % rows);
          uint8_t bottom =
              static_cast<uint8_t>(top + random() % (rows - top + 1));
          RowScroll scroll = {
              .Top = top, .Bottom = bottom, .Up = random() % 2 == 0};
          ShownScreen moved;
          moved.Cells = Now;
          moved.RowKnown.fill(true);
          ApplyScroll(moved, scroll, static_cast<int>(random() % 256));
          Now = moved.Cells;
          Scrolls.Scrolls[Scrolls.Count++] = scroll;
        }
        int edits = static_cast<int>(random() % 30);
        for (int i = 0; i < edits; ++i) {
          std::size_t offset = random() % (rows * RowBytes);
          Now[offset] = static_cast<uint8_t>(random());
        }
        if (random() % 5 == 0) {
          // A run of blanks in one attribute, to the row's end or not.
          int row = static_cast<int>(1 + random() % rows);
          int column = static_cast<int>(1 + random() % 80);
          int length = static_cast<int>(1 + random() % (81 - column));
          Write(column, row, std::string(length, ' '),
                static_cast<uint8_t>(random() % 256));
        }
        if (random() % 7 == 0) {
          DrawPage(static_cast<int>(random() % 40));
        }
        bool cursor = random() % 2 == 0;
        int cursorRow = static_cast<int>(1 + random() % rows);
        int cursorColumn = static_cast<int>(1 + random() % 80);
        Present(rows, cursor, cursorRow, cursorColumn);
        ExpectTerminalShows(rows);
        if (cursor) {
          EXPECT_TRUE(Terminal->CursorVisible);
          EXPECT_EQ(cursorRow - 1, Terminal->Row);
          EXPECT_EQ(Left() + cursorColumn - 1, Terminal->Column);
        } else {
          EXPECT_FALSE(Terminal->CursorVisible);
        }
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

// Glyphs of the book's table: a narrow one, a wide one, and halves of the
// wide one that lost their other half, anywhere but in the corner cells a
// terminal cannot write without scrolling.
TEST_F(ComposeFrameTest, GlyphFramesEndAsScreenMemorySays) {
  ScreenGlyphShapes = {{.Text = "\u0436", .StandIn = "?", .Width = 1},
                       {.Text = "\u4E2D", .StandIn = "?", .Width = 2},
                       {.Text = "\u0153", .StandIn = "oe", .Width = 1}};
  const unsigned seed = 20270104;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  for (const TerminalKind& kind : Kinds) {
    for (bool utf8 : {true, false}) {
      SCOPED_TRACE(std::string(kind.Name) + (utf8 ? " UTF-8" : " ASCII"));
      std::mt19937 random(seed);
      Use(kind, ColourDepth::Sixteen, utf8);
      Glyphs.fill(0);
      const int rows = 25;
      for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        if (random() % 4 == 0) {
          uint8_t top = static_cast<uint8_t>(1 + random() % (rows - 1));
          uint8_t bottom = static_cast<uint8_t>(top + random() % (rows - top));
          RowScroll scroll = {
              .Top = top, .Bottom = bottom, .Up = random() % 2 == 0};
          ShownScreen moved;
          moved.Cells = Now;
          moved.Glyphs = Glyphs;
          moved.RowKnown.fill(true);
          ApplyScroll(moved, scroll, 0x17);
          Now = moved.Cells;
          Glyphs = moved.Glyphs;
          Scrolls.Scrolls[Scrolls.Count++] = scroll;
        }
        for (int i = 0, n = static_cast<int>(random() % 12); i < n; ++i) {
          const int row = static_cast<int>(1 + random() % (rows - 1));
          const int column = static_cast<int>(1 + random() % 77);
          const auto attr = static_cast<uint8_t>(random() % 256);
          switch (random() % 5) {
            case 0:  // A narrow glyph.
              Put(column, row, '?', attr, random() % 2 == 0 ? 1 : 3);
              break;
            case 1:  // A wide one.
              Put(column, row, '?', attr, 2);
              Put(column + 1, row, ' ', attr, 2 | ScreenSecondHalf);
              break;
            case 2:  // Half of one, as a box drawn over the other leaves it.
              Put(column, row, '?', attr,
                  random() % 2 == 0 ? 2 : (2 | ScreenSecondHalf));
              break;
            default: {  // A byte over whatever was there, a stand-in too.
              const auto byte = static_cast<uint8_t>(random() % 27);
              Put(column, row,
                  static_cast<uint8_t>(byte == 26 ? '?' : 'a' + byte), attr, 0);
              break;
            }
          }
        }
        Present(rows);
        ExpectTerminalShowsGlyphs(rows);
        EXPECT_EQ("", Present(rows)) << "a frame that changed nothing";
        if (HasFailure()) {
          return;
        }
      }
    }
  }
  ScreenGlyphShapes.clear();
}

// A glyph of several code points that the terminal shows narrower or
// wider than the book says (an emoji with U+FE0F, one with a skin tone)
// leaves every other cell of its row where the book puts it, and what the
// row showed before is gone from the glyph's columns.
TEST_F(ComposeFrameTest, ASequenceTheTerminalMeasuresOtherwiseKeepsItsRow) {
  ScreenGlyphShapes = {
      {.Text = "\u2764\uFE0F", .StandIn = "?", .Width = 2},
      {.Text = "\U0001F44D\U0001F3FD", .StandIn = "?", .Width = 2},
      {.Text = "e\u0301", .StandIn = "e", .Width = 1}};
  for (const TerminalKind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    Use(kind, ColourDepth::Sixteen, true);
    Write(1, 5, std::string(80, 'k'), 0x17);
    Present();
    Write(1, 5, std::string(80, ' '), 0x17);
    Write(1, 5, "a  b  c d", 0x17);
    Put(2, 5, '?', 0x17, 1);
    Put(3, 5, ' ', 0x17, 1 | ScreenSecondHalf);
    Put(5, 5, '?', 0x1E, 2);
    Put(6, 5, ' ', 0x1E, 2 | ScreenSecondHalf);
    Put(8, 5, 'e', 0x17, 3);
    Present();
    std::string shown;
    for (int column = 1; column <= 12; ++column) {
      const char32_t c = Terminal->At(5, column + Left()).Glyph;
      char hex[16];
      std::snprintf(hex, sizeof hex, "<%X>", static_cast<unsigned>(c));
      shown += c == WideRightHalf ? std::string("_")
               : c < 0x80         ? std::string(1, static_cast<char>(c))
                                  : std::string(hex);
    }
    EXPECT_EQ("a<2764> b<1F44D>_ced   ", shown);
    EXPECT_TRUE(LooksTheSame(
        Terminal->At(5, 5 + Left()),
        {U'\U0001F44D', false, ExpectedCell(Looks, Codes, '?', 0x1E).Look}));
    EXPECT_EQ("", Present()) << "a frame that changed nothing";
  }
  ScreenGlyphShapes.clear();
}

TEST_F(ComposeFrameTest, AOneLineScrollIsSentAsAScrollAndOneRow) {
  for (const TerminalKind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    Use(kind, ColourDepth::Sixteen, true);
    DrawPage(0);
    std::string first = Present();
    ExpectTerminalShows(25);
    ScrollTextDown(25);
    int scrolledBefore = Terminal->ScrolledRows;
    std::string scroll = Present();
    ExpectTerminalShows(25);
    EXPECT_EQ(1, Terminal->ScrolledRows - scrolledBefore);
    // Two rows of text at most, far from the repaint.
    EXPECT_LT(scroll.size(), 200u);
    EXPECT_LT(scroll.size() * 5, first.size());
    // The scroll region stays set: the next scroll costs less.
    ScrollTextDown(26);
    std::string again = Present();
    ExpectTerminalShows(25);
    EXPECT_LT(again.size(), scroll.size());
  }
}

TEST_F(ComposeFrameTest, NothingChangedSendsNothing) {
  for (const TerminalKind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    Use(kind, ColourDepth::Eight, false);
    DrawPage(3);
    Present(25, true, 25, 10);
    EXPECT_EQ("", Present(25, true, 25, 10));
  }
}

TEST_F(ComposeFrameTest, ForgottenTerminalIsClearedAndRepainted) {
  for (const TerminalKind& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    Use(kind, ColourDepth::Sixteen, true);
    DrawPage(0);
    Present(25, true, 3, 3);
    // Another screen with other modes, as after Ctrl+Z and fg.
    Terminal = std::make_unique<ModelTerminal>(25, 80, Codes);
    Terminal->Run(Esc + "[5;9r" + Esc + "[1;7;45m" + Codes.AltCharsetOn);
    ForgetTerminalState(State);
    Present(25, true, 3, 3);
    ExpectTerminalShows(25);
    EXPECT_EQ(2, Terminal->Row);
  }
}

TEST_F(ComposeFrameTest, LongColourStringsAreSentWhole) {
  Use(Kinds[0], ColourDepth::Sixteen, true);
  Codes.Foreground = {};
  Codes.Foreground.Capability = "long setaf";
  DrawPage(0);
  Write(1, 3, "bright", 0x1E);
  Present();
  ExpectTerminalShows(25);
}

TEST_F(ComposeFrameTest, BellRingsOnce) {
  Use(Kinds[1], ColourDepth::Monochrome, true);
  std::string out;
  FrameRequest frame = {.Cells = &Now, .Rows = 25, .Bell = true};
  ComposeFrame(Looks, Codes, State, frame, out);
  Terminal->Run(out);
  EXPECT_EQ(1, Terminal->Bells);
}

TEST_F(ComposeFrameTest, OverlayWritesItsCellsAndLeavesTheRestAlone) {
  Use(Kinds[0], ColourDepth::Sixteen, true, 25, 80);
  // A child's screen, ending on a line feed on the bottom row.
  Terminal->Run("child output\r\n");
  std::string out;
  ComposeOverlay(Looks, Codes, State, 25, 3, 0x0E, "Press", out);
  Terminal->Run(out);
  EXPECT_TRUE(Terminal->Problems.empty());
  EXPECT_FALSE(Terminal->CursorVisible);
  EXPECT_EQ(U'c', Terminal->At(1, 1).Glyph);
  // The cursor is back where the child left it.
  EXPECT_EQ(1, Terminal->Row);
  EXPECT_EQ(0, Terminal->Column);
  EXPECT_EQ(U'?', Terminal->At(25, 2).Glyph);
  EXPECT_EQ(U'?', Terminal->At(25, 8).Glyph);
  for (int column = 3; column <= 7; ++column) {
    EXPECT_TRUE(
        LooksTheSame(Terminal->At(25, column),
                     ExpectedCell(Looks, Codes, "Press"[column - 3], 0x0E)));
  }
}

TEST_F(ComposeFrameTest, OverlayStopsAtTheRightEdge) {
  Use(Kinds[0], ColourDepth::Sixteen, true, 25, 80);
  std::string out;
  ComposeOverlay(Looks, Codes, State, 24, 78, 0x07, "abcdef", out);
  Terminal->Run(out);
  EXPECT_TRUE(Terminal->Problems.empty());
  EXPECT_EQ(U'c', Terminal->At(24, 80).Glyph);
  EXPECT_EQ(U'?', Terminal->At(25, 1).Glyph);
}

TEST_F(ComposeFrameTest, ConsoleStartClearsAndLeavesTheCursorBelow) {
  Use(Kinds[0], ColourDepth::Sixteen, true, 25, 80);
  std::string out;
  // A control byte of the book shows as its glyph, never as itself.
  ComposeConsoleStart(Looks, Codes, State, "Executing A\x1b", out);
  Terminal->Run(out);
  Terminal->Run("x");
  EXPECT_TRUE(Terminal->Problems.empty());
  EXPECT_TRUE(Terminal->CursorVisible);
  std::u32string first;
  for (int column = 1; column <= 11; ++column) {
    first += Terminal->At(1, column).Glyph;
  }
  EXPECT_EQ(U"Executing A", first);
  EXPECT_NE(U'\x1b', Terminal->At(1, 12).Glyph);
  EXPECT_EQ(-1, Terminal->At(1, 1).Fore);
  EXPECT_EQ(U'x', Terminal->At(2, 1).Glyph);
  EXPECT_EQ(U' ', Terminal->At(3, 1).Glyph);
}

TEST(ComposeNotice, ClearsAndCutsLinesToTheTerminal) {
  TerminalCodes codes = CodesFor(Kinds[0]);
  TerminalState state;
  state.Rows = 2;
  state.Columns = 20;
  ForgetTerminalState(state);
  const std::string lines[] = {"The terminal is too small.", "second", "third"};
  std::string out;
  ComposeNotice(codes, state, lines, out);
  ModelTerminal terminal(2, 20, codes);
  terminal.Run(out);
  EXPECT_TRUE(terminal.Problems.empty());
  EXPECT_FALSE(terminal.CursorVisible);
  std::string shown;
  for (int row = 1; row <= 2; ++row) {
    for (int column = 1; column <= 20; ++column) {
      shown += static_cast<char>(terminal.At(row, column).Glyph);
    }
    shown += '|';
  }
  // Each line in the middle of the terminal.
  EXPECT_EQ("The terminal is too |       second       |", shown);
  EXPECT_FALSE(state.Cleared);
}

TEST(LeavingSequence, GivesBackWholeRegionPlainLooksAndCursor) {
  TerminalCodes codes = CodesFor(Kinds[0]);
  ModelTerminal terminal(30, 80, codes);
  terminal.Run(Esc + "[3;20r" + Esc + "[1;31;44m" + Esc + "[?25l");
  terminal.Run(LeavingSequence(codes, 30));
  terminal.Run("x");
  EXPECT_TRUE(terminal.Problems.empty());
  EXPECT_EQ(0, terminal.Top);
  EXPECT_EQ(29, terminal.Bottom);
  EXPECT_TRUE(terminal.CursorVisible);
  const ModelCell& written = terminal.At(30, 1);
  EXPECT_EQ(U'x', written.Glyph);
  EXPECT_EQ(-1, written.Fore);
  EXPECT_EQ(-1, written.Back);
  EXPECT_FALSE(written.Bold);
}

TEST(MakeTerminalLooks, OnlyMonochromeHidesCellsAndOnlyPlainLooksErase) {
  TerminalCodes bce = CodesFor(Kinds[0]);
  TerminalCodes noBce = CodesFor(Kinds[1]);
  std::array<char32_t, 256> unicode = TestUnicode();
  TerminalLooks mono =
      MakeTerminalLooks(ColourDepth::Monochrome, true, unicode, noBce, "");
  EXPECT_TRUE(mono.Invisible[0x00]);
  EXPECT_TRUE(mono.Invisible[0x88]);
  EXPECT_FALSE(mono.Invisible[0x80]);
  EXPECT_TRUE(mono.Erasable[0x07]);
  EXPECT_FALSE(mono.Erasable[0x70]);  // Reverse is not erased.
  EXPECT_FALSE(mono.Erasable[0x0F]);
  TerminalLooks colours =
      MakeTerminalLooks(ColourDepth::Sixteen, true, unicode, noBce, "");
  EXPECT_FALSE(colours.Invisible[0x00]);
  EXPECT_FALSE(colours.Erasable[0x07]);  // Erasing would show the default.
  TerminalLooks colourBce =
      MakeTerminalLooks(ColourDepth::Eight, true, unicode, bce, "");
  EXPECT_TRUE(colourBce.Erasable[0x17]);
  EXPECT_FALSE(colourBce.Erasable[0x1F]);  // Bold.
}

TEST(MakeTerminalLooks, GlyphsNeverReachTheTerminalAsControlCharacters) {
  std::array<char32_t, 256> unicode = TestUnicode();
  unicode[2] = 0x1B;  // A table that maps bytes to controls must not leak.
  unicode[3] = 0x85;
  unicode[4] = 0xD800;
  TerminalCodes codes = CodesFor(Kinds[1]);
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "no UTF-8");
    TerminalLooks looks =
        MakeTerminalLooks(ColourDepth::Sixteen, utf8, unicode, codes, "qqxx00");
    for (int byte = 0; byte < 256; ++byte) {
      const Glyph& glyph = looks.Glyphs[byte];
      ASSERT_GE(glyph.Length, 1) << byte;
      char32_t c = GlyphCodePoint(glyph);
      EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << byte;
    }
    EXPECT_EQ(U' ', GlyphCodePoint(looks.Glyphs[0]));
    EXPECT_EQ(U' ', GlyphCodePoint(looks.Glyphs[255]));
  }
}

TEST(MakeTerminalLooks, WithoutUtf8LinesUseTheAltCharsetWhereItHasThem) {
  std::array<char32_t, 256> unicode = TestUnicode();
  struct Case {
    const char* Name;
    uint8_t Byte;
    char Shown;
    bool Alt;
  };
  const Case cases[] = {
      {"VerticalLine", 0xB3, 'x', true},
      {"DoubleHorizontalLine", 0xCD, 'q', true},
      {"BlockMissingFromTheSet", 0xDB, '#', false},
      {"CornerMissingFromTheSet", 0xC9, '+', false},
      {"AccentedLetterLooksAlike", 0x82, 'e', false},
      {"SuperscriptTwoIsTwo", 0xFD, '2', false},
      {"SmileHasNoLookAlike", 0x01, '?', false},
      {"HalfHasNoLookAlike", 0xAB, '?', false},
      {"PoundSignHasNoLookAlike", 0x9C, '?', false},
      {"DownArrowHasNoLookAlike", 0x19, '?', false},
      {"PlusMinusMissingFromTheSet", 0xF1, '?', false},
  };
  TerminalCodes codes = CodesFor(Kinds[1]);
  TerminalLooks looks =
      MakeTerminalLooks(ColourDepth::Sixteen, false, unicode, codes, "qqxx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Glyph& glyph = looks.Glyphs[c.Byte];
    EXPECT_EQ(1, glyph.Length);
    EXPECT_EQ(c.Shown, glyph.Bytes[0]);
    EXPECT_EQ(c.Alt, glyph.AltCharset);
  }
  codes.AltCharsetOn.clear();
  TerminalLooks noSet =
      MakeTerminalLooks(ColourDepth::Sixteen, false, unicode, codes, "qqxx");
  EXPECT_EQ('|', noSet.Glyphs[0xB3].Bytes[0]);
  EXPECT_FALSE(noSet.Glyphs[0xB3].AltCharset);
}

// Digits change numbers: above ASCII only the superscript two may show as one.
TEST(MakeTerminalLooks, WithoutUtf8NoSymbolLooksLikeADigit) {
  std::array<char32_t, 256> unicode = TestUnicode();
  TerminalCodes codes = CodesFor(Kinds[1]);
  codes.AltCharsetOn.clear();
  TerminalLooks looks =
      MakeTerminalLooks(ColourDepth::Sixteen, false, unicode, codes, "");
  for (int byte = 0; byte < 256; ++byte) {
    if ((byte >= 0x20 && byte < 0x7F) || byte == 0xFD) {
      continue;
    }
    char shown = looks.Glyphs[byte].Bytes[0];
    EXPECT_FALSE(shown >= '0' && shown <= '9') << byte;
  }
}

}  // namespace
}  // namespace quire
