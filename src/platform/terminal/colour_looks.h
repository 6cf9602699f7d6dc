// What the 256 PC attributes look like on a terminal of 16, 8 or no
// colours: the colours, and what a monochrome monitor makes of them.

#ifndef QUIRE_PLATFORM_TERMINAL_COLOUR_LOOKS_H_
#define QUIRE_PLATFORM_TERMINAL_COLOUR_LOOKS_H_

#include <cstdint>

namespace quire {

// How colours reach the terminal.
enum class ColourDepth : uint8_t {
  Sixteen,     // The 16 PC colours as the 16 ANSI colours.
  Eight,       // Bright foregrounds in bold, bright backgrounds dark.
  Monochrome,  // Reverse, bold, underline and invisible only.
};

// How a cell looks on the terminal, apart from its character.
struct CellLook {
  int8_t Fore = -1;  // PC colour number; -1: the terminal's default.
  int8_t Back = -1;
  bool Bold = false;
  bool Reverse = false;
  bool Underline = false;
  bool operator==(const CellLook&) const = default;
};

// The look of `attr` on a display of `depth`.
CellLook LookOf(ColourDepth depth, uint8_t attr);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TERMINAL_COLOUR_LOOKS_H_
