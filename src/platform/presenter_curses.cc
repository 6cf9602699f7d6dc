// Screen memory on the terminal through ncurses: code page 437 glyphs, PC
// colours as ANSI colours (or their monochrome look), only the cells that
// changed, and recorded scrolls as terminal scrolls.

#include <curses.h>

#include <algorithm>
#include <array>
#include <string>

#include "document/code_page_437.h"
#include "platform/screen_memory.h"
#include "platform/screen_updates.h"
#include "platform/terminal.h"
#include "platform/terminal_session.h"

namespace quire {
namespace {

// What the terminal is taken to show. PlanScreenUpdate plans against it, so it has to be forgotten
// whenever something else has drawn there.
ShownScreen Shown;
bool CursorKnown = false;  // Whether ncurses' idea of the cursor is the truth.
bool CursorVisible = false;
// While true, the notice is not drawn again, and the next normal present starts with a full
// repaint.
bool NoticeShown = false;

struct CellLook {
  attr_t Attributes = A_NORMAL;
  short Pair = 0;
  bool Invisible = false;
};
// Indexed by the PC attribute byte and filled by MakeLooks, so that CellFor only has to look up.
std::array<CellLook, 256> Looks;

// The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so those two bits change places: 1
// becomes 4, 3 becomes 6, and 2, 5 and 7 stay.
constexpr short AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bit 3, the bright half, is kept: PC 12 gives 1 + 8 = 9.
short AnsiColour(int pc) {
  return static_cast<short>(AnsiOfPc[pc & 7] + (pc & 8));
}

// ASCII look-alikes for a terminal without UTF-8; box drawing goes through
// the terminal's own line-drawing set instead.
constexpr char AsciiLookAlike[257] =
    " oov***.ooomfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#_||~"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
// Proves that the eight rows add up to exactly 256 characters, so any byte may be used as an
// index.
static_assert(AsciiLookAlike[255] == ' ' && AsciiLookAlike[256] == '\0');

// Single, double and mixed borders share one set of line characters. A result of 0 sends CellFor
// on to the ASCII table. The ACS_ values are filled in when curses starts, so they cannot be a
// compile-time table.
chtype LineDrawing(uint8_t byte) {
  switch (byte) {
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xC6:
    case 0xC7:
    case 0xCC:
      return ACS_LTEE;
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB9:
      return ACS_RTEE;
    case 0xC2:
    case 0xD1:
    case 0xD2:
    case 0xCB:
      return ACS_TTEE;
    case 0xC1:
    case 0xCF:
    case 0xD0:
    case 0xCA:
      return ACS_BTEE;
    case 0xC5:
    case 0xD7:
    case 0xD8:
    case 0xCE:
      return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0xDB:
      return ACS_BLOCK;
    case 0xF8:
      return ACS_DEGREE;
    case 0xF1:
      return ACS_PLMINUS;
    default:
      return 0;
  }
}

void MakeLooks() {
  for (int attr = 0; attr < 256; ++attr) {
    int fore = attr & 15;
    int back = attr >> 4;  // Bit 7 is a bright background: no blinking.
    CellLook& look = Looks[attr];
    look = {};
    switch (Session.Colours) {
      case ColourDepth::Sixteen:
        look.Pair = static_cast<short>(fore + 16 * back);
        // The pair number must match the one MakePairs gives: attribute 0x1E has fore 14 and back
        // 1, so pair 14 + 16 * 1 = 30.
        break;
      case ColourDepth::Eight:
        // With eight colours a bright foreground becomes bold and a bright background loses its
        // brightness: 0x1E and 0x9E both give pair 6 + 8 = 14, in bold.
        look.Pair = static_cast<short>((fore & 7) + 8 * (back & 7));
        look.Attributes = (fore & 8) != 0 ? A_BOLD : A_NORMAL;
        break;
      case ColourDepth::Monochrome:
        // What a monochrome monitor makes of the attribute.
        if (fore == back && (fore == 0 || fore == 8)) {
          look.Invisible = true;
        }
        if (back == 7) {
          look.Attributes |= A_REVERSE;
        }
        if (fore >= 8) {
          look.Attributes |= A_BOLD;
        }
        // Applies to 0x01 and 0x09; the second is bold as well.
        if ((fore & 7) == 1 && back == 0) {
          look.Attributes |= A_UNDERLINE;
        }
        break;
    }
  }
}

// Numbers the pairs as fore + colours * back, the sum MakeLooks stores, so the two must change
// together. That makes 256 pairs with sixteen colours and 64 with eight.
void MakePairs() {
  if (Session.Colours == ColourDepth::Monochrome) {
    return;
  }
  start_color();
  // Pair 0 cannot be set like the others; black on black is its PC meaning.
  assume_default_colors(0, 0);
  int colours = Session.Colours == ColourDepth::Sixteen ? 16 : 8;
  for (int back = 0; back < colours; ++back) {
    for (int fore = 0; fore < colours; ++fore) {
      int pair = fore + colours * back;
      if (pair != 0) {
        init_pair(static_cast<short>(pair),
                  colours == 16 ? AnsiColour(fore) : AnsiOfPc[fore],
                  colours == 16 ? AnsiColour(back) : AnsiOfPc[back]);
      }
    }
  }
}

void CellFor(uint8_t byte, uint8_t attr, cchar_t* cell) {
  const CellLook& look = Looks[attr];
  wchar_t text[2] = {L' ', L'\0'};
  attr_t attributes = look.Attributes;
  if (look.Invisible || byte == 0 || byte == 255) {
    text[0] = L' ';
  } else if (Session.Utf8) {
    text[0] = static_cast<wchar_t>(Cp437ToUnicode(byte));
  } else if (chtype line = LineDrawing(byte); line != 0) {
    // A line-drawing value carries its character and its alternate character set bit together.
    // Both halves are needed, since without the attribute the cell would show a plain letter.
    text[0] = static_cast<wchar_t>(line & A_CHARTEXT);
    attributes |= line & A_ATTRIBUTES;
  } else {
    text[0] = static_cast<wchar_t>(AsciiLookAlike[byte]);
  }
  setcchar(cell, text, attributes, look.Pair, nullptr);
}

void DrawRun(const CellRun& run) {
  // One cell more than a full row, for the terminator set after the loop.
  std::array<cchar_t, ScreenColumns + 1> cells = {};
  for (int i = 0; i < run.Count; ++i) {
    std::size_t offset = CellOffset(run.Column + i, run.Row);
    // A cell is two bytes in screen memory, the character and then its attribute.
    CellFor(ScreenMemory[offset], ScreenMemory[offset + 1], &cells[i]);
  }
  setcchar(&cells[run.Count], L"", A_NORMAL, 0, nullptr);
  // Rows and columns count from 1 here and from 0 in curses.
  mvwadd_wchnstr(stdscr, run.Row - 1, run.Column - 1, cells.data(), run.Count);
}

void Scroll(const RowScroll& scroll) {
  wsetscrreg(stdscr, scroll.Top - 1, scroll.Bottom - 1);
  // wscrl does nothing unless scrolling is allowed. It is turned off again, and the region set
  // back to the whole window, so that later drawing cannot scroll the screen.
  scrollok(stdscr, TRUE);
  wscrl(stdscr, scroll.Up ? 1 : -1);
  scrollok(stdscr, FALSE);
  wsetscrreg(stdscr, 0, LINES - 1);
}

void ShowCursor(bool visible) {
  if (!CursorKnown) {
    // After a return from Ctrl+Z ncurses may believe the wrong state.
    curs_set(visible ? 0 : 1);
  }
  if (!CursorKnown || visible != CursorVisible) {
    curs_set(visible ? 1 : 0);
  }
  CursorKnown = true;
  CursorVisible = visible;
}

// Bit 5 of the start line hides the cursor, and so does a shape of 0 to 0.
bool CursorShapeVisible() {
  if ((Console.CursorStart & 0x20) != 0) {
    return false;
  }
  return Console.CursorStart != 0 || Console.CursorEnd != 0;
}

void ShowTooSmallNotice() {
  if (!NoticeShown) {
    wbkgdset(stdscr, ' ');
    werase(stdscr);
    const std::string lines[] = {
        "The terminal is too small.",
        "Quire needs at least 80 x 24; this one is " +
            std::to_string(Session.Columns) + " x " +
            std::to_string(Session.Rows) + ".",
        "Make it larger, or press Ctrl+C to quit.",
    };
    int row = 0;
    for (const std::string& line : lines) {
      // A very low terminal gets only the lines that fit, each cut at COLS.
      if (row < LINES) {
        mvwaddnstr(stdscr, row, 0, line.c_str(), COLS);
      }
      ++row;
    }
    NoticeShown = true;
    // The erase took the old cells away, so no later plan may count on them.
    ForgetShownScreen(Shown);
  }
  ShowCursor(false);
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace

// The order matters: ForgetPresentedScreen calls CellFor, which reads the looks made just before.
void StartPresenter() {
  MakePairs();
  MakeLooks();
  ForgetPresentedScreen();
}

void ForgetPresentedScreen() {
  ForgetShownScreen(Shown);
  CursorKnown = false;
  NoticeShown = false;
  if (Session.Open) {
    // Everything beyond the 80 columns and the rows shown stays blank.
    cchar_t blank;
    CellFor(' ', 0x07, &blank);
    wbkgrndset(stdscr, &blank);
    werase(stdscr);
    // Makes the next doupdate clear and repaint the whole terminal instead of trusting what curses
    // thinks is there.
    clearok(curscr, TRUE);
  }
}

void PresentScreen() {
  if (!Session.Open || Session.WithChild) {
    return;
  }
  // Signals are held from here on, so each way out below has to release them.
  HoldTerminalSignals(true);
  if (Session.TooSmall) {
    // Scrolls and bells that arrive while the terminal is too small are dropped, not saved up.
    ScrollsSinceLastPresent = {};
    PendingBells = 0;
    ShowTooSmallNotice();
    HoldTerminalSignals(false);
    return;
  }
  if (NoticeShown) {
    ForgetPresentedScreen();
  }
  int rows = std::min<int>(std::min<int>(Console.Rows, MaxScreenRows), LINES);
  ScreenUpdate update =
      PlanScreenUpdate(Shown, ScreenMemory, rows, ScrollsSinceLastPresent);
  // Cleared once planned, or the next present would scroll the same rows again.
  ScrollsSinceLastPresent = {};
  // Scrolls come before the runs; made later, they would move freshly drawn cells.
  for (const RowScroll& scroll : update.Scrolls) {
    Scroll(scroll);
  }
  for (const CellRun& run : update.Runs) {
    DrawRun(run);
  }
  bool visible = CursorShapeVisible();
  ShowCursor(visible);
  if (visible) {
    // Clamped because the stored position may lie outside the rows shown; column 0 is taken as 1.
    // The move follows the drawing, which moves the window's cursor itself.
    int column = std::clamp<int>(Console.CursorColumn, 1, ScreenColumns);
    int row = std::clamp<int>(Console.CursorRow, 1, rows);
    wmove(stdscr, row - 1, column - 1);
  }
  // Several pending bells sound as one.
  if (PendingBells > 0) {
    beep();
    PendingBells = 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
  HoldTerminalSignals(false);
}

}  // namespace quire
