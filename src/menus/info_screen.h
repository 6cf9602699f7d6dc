// The information screen: the header's information lines in a window over
// the page, and the colour pair it shares with the help viewer.

#ifndef QUIRE_MENUS_INFO_SCREEN_H_
#define QUIRE_MENUS_INFO_SCREEN_H_

#include <cstdint>

namespace quire {

struct ColourPair {
  uint8_t Fore = 7;
  uint8_t Back = 0;
};

// 15 on 1 on a colour display, 7 on 0 otherwise.
ColourPair InfoColours();

// Shows the window until a key, then puts the page back as it was.
void InfoScreen();

}  // namespace quire

#endif  // QUIRE_MENUS_INFO_SCREEN_H_
