// What a touch screen adds to the keyboard, for the platform that has one
// (the web edition's): a tap reaches the reader as a key of its own,
// ScanTap, with the cell tapped in LastTap, and the line editor says when
// it wants text typed, so that a phone's own keyboard comes up for it.
// Elsewhere no tap ever comes and the word goes to no one.

#ifndef QUIRE_PLATFORM_TOUCH_INPUT_H_
#define QUIRE_PLATFORM_TOUCH_INPUT_H_

#include <cstdint>

namespace quire {

// The scan code of a tap: no key of a PC keyboard has it, nor is it a
// letter when upper-cased, so every screen but those that look for it
// passes over it as over an unknown key. (The headless platform keeps
// 0xFE and 0xFF for marks in its scripts.)
constexpr uint8_t ScanTap = 0xFD;

struct TapCell {
  int Row = 0;  // From 1, as the screen's rows.
  int Column = 0;
};

// The cell of the last ScanTap read.
extern TapCell LastTap;

// Called with true when the line editor starts to take text and with false
// when it ends; null where nothing listens.
extern void (*TextEntryHook)(bool wanted);

void WantTextEntry(bool wanted);

}  // namespace quire

#endif  // QUIRE_PLATFORM_TOUCH_INPUT_H_
