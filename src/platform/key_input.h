// Keys as the PC BIOS reports them: an ASCII code, or 0 and a scan code; and
// the waits that go with them. The reader links key_input_terminal.cc; unit
// tests link headless/key_input_script.cc, which replays keys a test has
// scripted and keeps a virtual clock.

#ifndef QUIRE_PLATFORM_KEY_INPUT_H_
#define QUIRE_PLATFORM_KEY_INPUT_H_

#include <cstdint>

namespace quire {

struct PcKey {
  uint8_t Ascii = 0;       // 0 for an extended key.
  uint8_t ScanCode = 0;    // The scan code of an extended key.
  char32_t Character = 0;  // Of a ScanCharacter key.
};

// A character typed beyond ASCII comes as a key of its own, this scan code
// with its code point, whatever it is: the keyboard module makes a code
// page 437 letter of it where the PC could type one. No key of a PC has the
// code, nor is it a letter when upper-cased, so every screen but the line
// editor passes over it as over an unknown key. Each code point is a key;
// marks and joiners follow the character they belong to.
constexpr uint8_t ScanCharacter = 0xFC;
constexpr PcKey CharacterKey(char32_t code) {
  return {.Ascii = 0, .ScanCode = ScanCharacter, .Character = code};
}

// Presents the screen, then blocks until a key arrives; never spins. A
// terminal resize while waiting updates Console.Rows, calls ResizeHook (when
// set) and presents again before waiting on.
PcKey ReadPcKey();

// Whether a key is waiting, for long commands that poll for Esc. Presents
// the screen first, since the poll marks progress the reader should see;
// on a terminal, no more often than every few tens of milliseconds of the
// command (a resize is shown at once all the same). A terminal is asked for
// new keys at most once a millisecond; keys already read count at once.
bool KeyWaiting();

// Throws away every key typed and not yet read: before a question, so that
// only a key pressed once the question shows answers it.
void DiscardTypedKeys();

// Presents the screen, then waits `milliseconds` (keys typed meanwhile stay
// queued).
void WaitMilliseconds(unsigned milliseconds);

enum class WaitEnd {
  Descriptor,  // The descriptor is ready (or in error, or hung up).
  Key,         // A key is waiting: ReadPcKey has it at once.
  TimedOut,
};

// For output that cannot go on (a pipe or a FIFO whose reader does not
// read, a child that does not end): presents the screen, then waits until
// `fd` is ready for `events` (poll's POLLIN or POLLOUT; a negative `fd`:
// only the keys), a key is waiting, or `timeoutMs` have passed (-1: no
// limit). A resize meanwhile is handled as while waiting for a key.
WaitEnd WaitForDescriptorOrKey(int fd, short events, int timeoutMs);

// Called once, the first time ReadPcKey would wait, once the screen it
// waits on has reached the terminal: work that the first screen need not
// wait for. What it draws is presented before the wait. Cleared before it
// runs; it may set another, which runs once that is presented.
extern void (*FirstWaitHook)();

// Called after a resize has changed Console.Rows, so that whoever owns the
// screen draws it again for the new size. Set at start-up; everything drawn
// over the page for a while (a menu, a prompt, a message) sets its own with
// a ScopedResizeHook.
extern void (*ResizeHook)();

// Puts `hook` in ResizeHook while the guard lives, and the hook it replaced
// back when it goes. Guards nest, as what they draw does: a prompt over a
// message over the page.
class ScopedResizeHook {
 public:
  explicit ScopedResizeHook(void (*hook)())
      : outer_(ResizeHook), enclosing_(Innermost) {
    ResizeHook = hook;
    Innermost = this;
  }
  ~ScopedResizeHook() {
    ResizeHook = outer_;
    Innermost = enclosing_;
  }
  ScopedResizeHook(const ScopedResizeHook&) = delete;
  ScopedResizeHook& operator=(const ScopedResizeHook&) = delete;

  // For the hook of the innermost guard, which draws over something else:
  // runs the hook that guard replaced, so that what lies underneath is drawn
  // for the new size first. Nothing when that hook was empty.
  static void RedrawUnderneath() {
    ScopedResizeHook* const self = Innermost;
    if (self == nullptr || self->outer_ == nullptr) {
      return;
    }
    // The hook underneath may be a guard's hook itself, that asks in turn.
    Innermost = self->enclosing_;
    self->outer_();
    Innermost = self;
  }

 private:
  void (*const outer_)();
  ScopedResizeHook* const enclosing_;
  static inline ScopedResizeHook* Innermost = nullptr;
};

}  // namespace quire

#endif  // QUIRE_PLATFORM_KEY_INPUT_H_
