// Screen memory on the terminal: each present composes what changed into one
// buffer and writes it at once. The terminal's strings come from terminfo.

#include <algorithm>
#include <array>
#include <string>

#include "document/code_page_437.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminfo.h"

namespace quire {
namespace {

TerminalCodes Codes;
TerminalLooks Looks;
TerminalState State;
bool NoticeShown = false;
std::string Output;

// What was written over a child's screen last, for fg to write it again.
struct ChildOverlay {
  int Column = 0;
  int Row = 0;
  uint8_t Attr = 0;
  std::string Text = {};
};
ChildOverlay LastOverlay;

void ReadParm(ParmCode& code, const char* name) {
  code = {};
  code.Capability = TerminfoString(name);
}

void ReadCodes() {
  Codes.CursorAddress = TerminfoString("cup");
  Codes.CursorHome = TerminfoString("home");
  Codes.CarriageReturn = TerminfoString("cr");
  Codes.CursorUp = TerminfoString("cuu1");
  Codes.CursorLeft = TerminfoString("cub1");
  Codes.CursorRight = TerminfoString("cuf1");
  ReadParm(Codes.ColumnAddress, "hpa");
  ReadParm(Codes.RowAddress, "vpa");
  ReadParm(Codes.ParmUp, "cuu");
  ReadParm(Codes.ParmDown, "cud");
  ReadParm(Codes.ParmLeft, "cub");
  ReadParm(Codes.ParmRight, "cuf");
  Codes.InsertChar = TerminfoString("ich1");
  ReadParm(Codes.ParmInsertChars, "ich");
  Codes.EnterInsert = TerminfoString("smir");
  Codes.ExitInsert = TerminfoString("rmir");
  Codes.ClearScreen = TerminfoString("clear");
  Codes.ClearToEndOfLine = TerminfoString("el");
  ReadParm(Codes.EraseChars, "ech");
  Codes.ScrollRegion = TerminfoString("csr");
  Codes.Index = TerminfoString("ind");
  Codes.ReverseIndex = TerminfoString("ri");
  ReadParm(Codes.ParmIndex, "indn");
  ReadParm(Codes.ParmReverseIndex, "rin");
  Codes.ResetAttributes = TerminfoString("sgr0");
  Codes.Bold = TerminfoString("bold");
  Codes.Reverse = TerminfoString("rev");
  Codes.Underline = TerminfoString("smul");
  ReadParm(Codes.Foreground, "setaf");
  ReadParm(Codes.Background, "setab");
  Codes.PcColourOrder = false;
  if (Codes.Foreground.Capability.empty() ||
      Codes.Background.Capability.empty()) {
    ReadParm(Codes.Foreground, "setf");
    ReadParm(Codes.Background, "setb");
    Codes.PcColourOrder = true;
  }
  Codes.AltCharsetOn = TerminfoString("smacs");
  Codes.AltCharsetOff = TerminfoString("rmacs");
  Codes.SaveCursor = TerminfoString("sc");
  Codes.RestoreCursor = TerminfoString("rc");
  Codes.CursorNormal = TerminfoString("cnorm");
  Codes.CursorInvisible = TerminfoString("civis");
  Codes.Bell = TerminfoString("bel");
  Codes.BackColourErase = TerminfoFlag("bce");
  Codes.AutoMargins = TerminfoFlag("am");
  Codes.EatNewlineGlitch = TerminfoFlag("xenl");
  Codes.MoveInStandout = TerminfoFlag("msgr");
  Codes.Expand = ExpandTerminfo;
}

void ShowTooSmallNotice() {
  if (NoticeShown) {
    return;
  }
  const std::string notice[] = {
      "The terminal is too small.",
      "Quire needs at least 80 x 24; this one is " +
          std::to_string(Session.Columns) + " x " +
          std::to_string(Session.Rows) + ".",
      "Make it larger, or press Ctrl+C to quit.",
  };
  Output.clear();
  ComposeNotice(Codes, State, notice, Output);
  WriteTerminal(Output);
  NoticeShown = true;
}

}  // namespace

void StartPresenter() {
  // A full repaint of 50 rows of UTF-8 glyphs with a colour change per cell
  // fits; most frames are far smaller.
  Output.reserve(32768);
  ReadCodes();
  std::array<char32_t, 256> unicode = {};
  for (int byte = 0; byte < 256; ++byte) {
    unicode[byte] = Cp437ToUnicode(static_cast<uint8_t>(byte));
  }
  Looks = MakeTerminalLooks(Session.Colours, Session.Utf8, unicode, Codes,
                            TerminfoString("acsc"));
  ForgetPresentedScreen();
}

void ForgetPresentedScreen() {
  State.Rows = Session.Rows;
  State.Columns = Session.Columns;
  ForgetTerminalState(State);
  NoticeShown = false;
}

bool TerminalRunsPrograms() {
  return true;
}

void StartChildScreen(std::string_view firstLine) {
  if (!Session.Open || !Session.WithChild) {
    return;
  }
  TerminalState state = {.Rows = Session.Rows, .Columns = Session.Columns};
  Output.clear();
  ComposeConsoleStart(Looks, Codes, state, firstLine, Output);
  WriteTerminal(Output);
}

void WriteOverChildScreen(int column, int row, uint8_t attr,
                          std::string_view text) {
  if (!Session.Open || !Session.WithChild) {
    return;
  }
  LastOverlay = {
      .Column = column, .Row = row, .Attr = attr, .Text = std::string(text)};
  TerminalState state = {.Rows = Session.Rows, .Columns = Session.Columns};
  // Written in insert mode or relative to a scroll region, the prompt would
  // not land where it should.
  Output = TerminalDrawingResets();
  ComposeOverlay(Looks, Codes, state, row, column, attr, text, Output);
  WriteTerminal(Output);
  TakeKeysWithChild();
}

void RedrawChildScreenOverlay() {
  const ChildOverlay overlay = LastOverlay;
  WriteOverChildScreen(overlay.Column, overlay.Row, overlay.Attr, overlay.Text);
}

std::string PresenterLeaveSequence(int rows) {
  return LeavingSequence(Codes, rows);
}

void PresentScreen() {
  if (!Session.Open || Session.WithChild) {
    return;
  }
  HoldTerminalSignals(true);
  if (Session.TooSmall) {
    ScrollsSinceLastPresent = {};
    PendingBells = 0;
    ShowTooSmallNotice();
    HoldTerminalSignals(false);
    return;
  }
  if (NoticeShown) {
    ForgetPresentedScreen();
  }
  FrameRequest frame = {
      .Cells = &ScreenMemory,
      .Glyphs = &ScreenGlyphs,
      .Rows = std::min<int>(Console.Rows, MaxScreenRows),
      .Scrolls = &ScrollsSinceLastPresent,
      .CursorVisible = ConsoleCursorVisible(),
      .CursorRow = Console.CursorRow,
      .CursorColumn = Console.CursorColumn,
      .Bell = PendingBells > 0,
  };
  Output.clear();
  ComposeFrame(Looks, Codes, State, frame, Output);
  ScrollsSinceLastPresent = {};
  PendingBells = 0;
  if (!Output.empty()) {
    WriteTerminal(Output);
  }
  HoldTerminalSignals(false);
}

}  // namespace quire
