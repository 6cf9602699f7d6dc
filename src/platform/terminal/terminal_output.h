// Screen memory turned into the bytes a terminal needs to show it: glyphs,
// the looks of attributes (colours, or what a monochrome monitor makes of
// them), the cheapest cursor moves, erasing for blank runs, and scrolls
// through a scroll region that stays set between frames. Pure: the
// terminal's strings come in a record, so that tests can run the bytes on a
// model terminal. The presenter fills the record from terminfo and writes
// what this composes.

#ifndef QUIRE_PLATFORM_TERMINAL_TERMINAL_OUTPUT_H_
#define QUIRE_PLATFORM_TERMINAL_TERMINAL_OUTPUT_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen_memory.h"
#include "platform/screen_updates.h"
#include "platform/terminal/code_page_glyphs.h"
#include "platform/terminal/colour_looks.h"

namespace quire {

// A capability with parameters, expanded once per parameter value (0-127).
struct ParmCode {
  static constexpr int Values = 128;
  std::string Capability = {};  // Empty: the terminal has none.
  struct Expansion {
    uint8_t Length = 0;  // 0: not expanded yet; UINT8_MAX: in Long.
    char Bytes[15] = {};
  };
  // Made at the first expansion: most of a terminal's codes are never used,
  // and memory first touched is a good part of the start's cost.
  std::unique_ptr<std::array<Expansion, Values>> Expanded;
  // The rare expansions too long for an entry, made when first needed.
  std::unique_ptr<std::array<std::string, Values>> Long;
};

// The terminal's strings, as terminfo names them. An empty string is a
// capability the terminal lacks.
struct TerminalCodes {
  std::string CursorAddress = {};  // cup: row and column, from 0.
  std::string CursorHome = {};
  std::string CarriageReturn = {};
  std::string CursorUp = {};  // One row; may be reverse index (tmux).
  std::string CursorLeft = {};
  std::string CursorRight = {};
  ParmCode ColumnAddress;  // hpa
  ParmCode RowAddress;     // vpa
  ParmCode ParmUp;
  ParmCode ParmDown;
  ParmCode ParmLeft;
  ParmCode ParmRight;
  std::string InsertChar = {};   // ich1
  ParmCode ParmInsertChars;      // ich
  std::string EnterInsert = {};  // smir
  std::string ExitInsert = {};   // rmir
  std::string ClearScreen = {};  // Also homes the cursor.
  std::string ClearToEndOfLine = {};
  ParmCode EraseChars;
  std::string ScrollRegion = {};  // csr: top and bottom row, from 0.
  std::string Index = {};         // ind: up one row at the window's bottom.
  std::string ReverseIndex = {};  // ri: down one row at the window's top.
  ParmCode ParmIndex;
  ParmCode ParmReverseIndex;
  std::string ResetAttributes = {};  // sgr0
  std::string Bold = {};
  std::string Reverse = {};
  std::string Underline = {};
  ParmCode Foreground;  // setaf, or setf when PcColourOrder.
  ParmCode Background;
  bool PcColourOrder = false;  // setf/setb number colours as the PC does.
  std::string AltCharsetOn = {};
  std::string AltCharsetOff = {};
  std::string SaveCursor = {};     // sc
  std::string RestoreCursor = {};  // rc
  std::string CursorNormal = {};
  std::string CursorInvisible = {};
  std::string Bell = {};
  bool BackColourErase = false;   // bce: erasing uses the current background.
  bool AutoMargins = false;       // am
  bool EatNewlineGlitch = false;  // xenl: the wrap waits for the next glyph.
  bool MoveInStandout = false;    // msgr
  // Expands a capability with up to two parameters (tiparm for the real
  // terminal). Must be set.
  std::string (*Expand)(const std::string& capability, int first,
                        int second) = nullptr;
};

// What the looks and glyphs of the 256 attributes and characters are on
// one terminal; made once when the terminal is taken.
struct TerminalLooks {
  std::array<CellLook, 256> Looks = {};
  std::array<bool, 256> Invisible = {};  // Shown as a blank, look kept.
  ErasableAttrs Erasable = {};
  std::array<Glyph, 256> Glyphs = {};
  bool Utf8 = false;  // Glyphs of the book's table as their text.
};

// What the composer knows of the terminal between frames.
struct TerminalState {
  int Rows = 25;  // The terminal's own size.
  int Columns = 80;
  bool Cleared = false;  // False: the next frame clears and repaints.
  ShownScreen Shown = {};
  bool RowKnown = false;  // Where the cursor is.
  bool ColumnKnown = false;
  int CursorRow = 1;
  int CursorColumn = 1;
  bool LookKnown = false;
  CellLook Look = {};
  bool AltCharsetKnown = false;
  bool AltCharsetOn = false;
  bool RegionKnown = false;  // The scroll region.
  int RegionTop = 1;
  int RegionBottom = 25;
  int CursorShown = -1;  // 1 normal, 0 hidden, -1 not known.
};

// A frame to show: screen memory's first `Rows` rows and the cursor.
struct FrameRequest {
  const Frame* Cells = nullptr;
  const GlyphPlane* Glyphs = nullptr;  // Null: no cell shows a glyph.
  int Rows = 25;
  const PendingScrolls* Scrolls = nullptr;  // Recorded since the last frame.
  bool CursorVisible = false;
  int CursorRow = 1;
  int CursorColumn = 1;
  bool Bell = false;
};

// Looks and glyphs for a terminal. With `utf8`, each byte is the UTF-8 form
// of `unicode[byte]` (0 and 255 blank, control code points blank too);
// without, line drawing goes through the terminal's alternate set as `acsc`
// maps it, and the rest are ASCII look-alikes.
TerminalLooks MakeTerminalLooks(ColourDepth depth, bool utf8,
                                std::span<const char32_t, 256> unicode,
                                const TerminalCodes& codes,
                                std::string_view acsc);

// Everything about the terminal unknown: the next frame clears it and
// repaints, sets the looks, the scroll region and the cursor again.
void ForgetTerminalState(TerminalState& state);

// Appends to `out` what brings the terminal from `state` to `frame`, and
// updates `state` to match.
void ComposeFrame(const TerminalLooks& looks, TerminalCodes& codes,
                  TerminalState& state, const FrameRequest& frame,
                  std::string& out);

// Appends a clear screen with `lines` on its first rows in plain text, cut
// to the terminal's width, and the cursor hidden. The screen is then
// unknown.
void ComposeNotice(TerminalCodes& codes, TerminalState& state,
                   std::span<const std::string> lines, std::string& out);

// For a screen that is not the reader's (a child program's): appends what
// writes `text` in the look of `attr` from (column, row) over whatever the
// terminal shows, leaving every other cell as it is, with the cursor hidden
// and then put back where it was. The terminal's state is unknown before and
// after.
void ComposeOverlay(const TerminalLooks& looks, TerminalCodes& codes,
                    TerminalState& state, int row, int column, uint8_t attr,
                    std::string_view text, std::string& out);

// Appends a clear screen with `text` on its first row in the terminal's own
// look, then a line break and the normal cursor: console output that a
// child program's own output follows.
void ComposeConsoleStart(const TerminalLooks& looks, TerminalCodes& codes,
                         TerminalState& state, std::string_view text,
                         std::string& out);

// Scroll region back to the whole terminal of `rows` rows, plain looks, the
// normal cursor, and the cursor on the bottom row: what the terminal should
// be left with.
std::string LeavingSequence(TerminalCodes& codes, int rows);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_TERMINAL_OUTPUT_H_
