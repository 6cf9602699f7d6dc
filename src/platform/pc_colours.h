// The one table between the PC's eight basic colours (black, blue, green,
// cyan, red, magenta, brown, light grey) and ANSI's (black, red, green,
// yellow, blue, magenta, cyan, white): blue and red, cyan and yellow trade
// places, so the same table turns either order into the other. The terminal
// output, its tests and the binder's ANSI art all read it here.

#ifndef QUIRE_PLATFORM_PC_COLOURS_H_
#define QUIRE_PLATFORM_PC_COLOURS_H_

#include <array>
#include <cstdint>

namespace quire {

constexpr std::array<uint8_t, 8> PcAnsiColourSwap = {0, 4, 2, 6, 1, 5, 3, 7};

// A PC colour 0-15 as the ANSI colour 0-15 (8-15 the bright forms).
constexpr uint8_t AnsiColourOfPc(uint8_t pc) {
  return static_cast<uint8_t>(PcAnsiColourSwap[pc & 7] | (pc & 8));
}

// An ANSI colour 0-15 as the PC colour 0-15.
constexpr uint8_t PcColourOfAnsi(uint8_t ansi) {
  return static_cast<uint8_t>(PcAnsiColourSwap[ansi & 7] | (ansi & 8));
}

static_assert(PcColourOfAnsi(AnsiColourOfPc(9)) == 9);

}  // namespace quire

#endif  // QUIRE_PLATFORM_PC_COLOURS_H_
