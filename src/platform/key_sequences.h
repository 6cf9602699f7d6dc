// What a terminal sends for a key, turned into the PC's key codes. Pure: the
// terminal key reader feeds it the bytes it has read, and tests feed it the
// sequences of xterm, tmux, rxvt and the Linux console directly.

#ifndef QUIRE_PLATFORM_KEY_SEQUENCES_H_
#define QUIRE_PLATFORM_KEY_SEQUENCES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_input.h"

namespace quire {

// The terminal keys that have PC scan codes of their own.
enum class TerminalKey : uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  BackTab,
};

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr uint8_t ShiftModifier = 1;
constexpr uint8_t AltModifier = 2;
constexpr uint8_t CtrlModifier = 4;
constexpr uint8_t MetaModifier = 8;  // Taken as Alt.

// The PC code of `key` with `modifiers`. The PC has one form per key for each
// of Shift, Ctrl and Alt; when several are held, Alt wins over Ctrl and Ctrl
// over Shift.
PcKey PcKeyFor(TerminalKey key, uint8_t modifiers);

// A sequence the current terminal's description names (from terminfo), tried
// before the built-in forms.
struct KeySequence {
  std::string Bytes = {};
  TerminalKey Key = TerminalKey::F1;
  uint8_t Modifiers = 0;
};

enum class DecodeResult : uint8_t {
  NeedMore,   // A prefix of a sequence: wait briefly for the rest.
  Key,        // `Key` is the PC key.
  CodePoint,  // A non-ASCII character, for the caller's character set.
  Ignored,    // A sequence or byte with no PC key: drop `Length` bytes.
};

struct DecodedKey {
  DecodeResult Result = DecodeResult::NeedMore;
  std::size_t Length = 0;  // Bytes used from the front of the input.
  PcKey Key = {};
  char32_t CodePoint = 0;
};

// Decodes the key at the front of `bytes` (not empty). While `moreMayFollow`,
// an incomplete sequence answers NeedMore; once the short wait for the rest
// has passed, Esc alone is Esc, Esc and one character is an Alt key, and a
// cut-off sequence is Ignored whole.
DecodedKey DecodeKeyBytes(std::string_view bytes, bool moreMayFollow,
                          const std::vector<KeySequence>& terminalSequences);

}  // namespace quire

#endif  // QUIRE_PLATFORM_KEY_SEQUENCES_H_
