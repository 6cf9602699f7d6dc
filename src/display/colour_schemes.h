// The attributes the page and the bars are drawn with: the five of the
// numbered colour scheme in use, and those of the marked block, messages and
// found text.

#ifndef QUIRE_DISPLAY_COLOUR_SCHEMES_H_
#define QUIRE_DISPLAY_COLOUR_SCHEMES_H_

#include <cstdint>

namespace quire {

constexpr uint8_t SchemeCount = 19;  // Schemes 0 .. 18.

struct ColourScheme {
  uint8_t NormalAttr = 0x07;
  uint8_t BoldAttr = 0x0E;
  uint8_t ItalicAttr = 0x0A;
  uint8_t UnderlineAttr = 0x0F;
  uint8_t BarAttr = 0x70;
};

extern ColourScheme Colours;
extern uint8_t BlockAttr;  // Starts as 0x70.
extern uint8_t MessageAttr;
extern uint8_t FindAttr;

// Fills Colours from scheme `number`; above 18 gives 18. Scheme 0 depends on
// the display, scheme 1 comes from the header's CustomScheme.
void SelectScheme(uint8_t number);

// 0x0F when StartScheme is 4 or 7 (blue bars), else 0x1F.
void SetMessageAttr();

// Console text attribute <- NormalAttr.
void ResetTextAttr();

inline uint8_t Background(uint8_t attr) {
  return attr >> 4;
}

// Colours, BlockAttr, MessageAttr and FindAttr to their start values.
void ResetColourState();

}  // namespace quire

#endif  // QUIRE_DISPLAY_COLOUR_SCHEMES_H_
