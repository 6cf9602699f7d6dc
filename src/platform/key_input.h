// Keys as the PC BIOS reports them: an ASCII code, or 0 and a scan code; and
// the waits that go with them. The reader links key_input_terminal.cc; unit
// tests link headless/key_input_script.cc, which replays keys a test has
// scripted and keeps a virtual clock.

#ifndef QUIRE_PLATFORM_KEY_INPUT_H_
#define QUIRE_PLATFORM_KEY_INPUT_H_

#include <cstdint>

namespace quire {

struct PcKey {
  uint8_t Ascii = 0;     // 0 for an extended key.
  uint8_t ScanCode = 0;  // The scan code of an extended key.
};

// Presents the screen, then blocks until a key arrives; never spins. A
// terminal resize while waiting updates Console.Rows, calls ResizeHook (when
// set) and presents again before waiting on.
PcKey ReadPcKey();

// Whether a key is waiting, for long commands that poll for Esc. Presents
// the screen first, since the poll marks progress the reader should see.
bool KeyWaiting();

// Presents the screen, then waits `milliseconds` (keys typed meanwhile stay
// queued).
void WaitMilliseconds(unsigned milliseconds);

// Called after a resize has changed Console.Rows, so that whoever owns the
// screen draws it again for the new size. Owners save and restore it.
extern void (*ResizeHook)();

}  // namespace quire

#endif  // QUIRE_PLATFORM_KEY_INPUT_H_
