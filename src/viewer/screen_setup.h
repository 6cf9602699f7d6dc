// Taking the screen for the viewer and giving it back: at start-up and end,
// and around every child program.

#ifndef QUIRE_VIEWER_SCREEN_SETUP_H_
#define QUIRE_VIEWER_SCREEN_SETUP_H_

namespace quire {

// Text mode, ScreenRows, AdapterClass and blinking off, cursor hidden.
void SetUpScreen();

// Blinking on, cursor shown, the saved text attribute, the screen cleared.
void ShutdownViewer();

// ShutdownViewer, then the program ends with `code` and a clean terminal.
[[noreturn]] void EndViewer(int code);

}  // namespace quire

#endif  // QUIRE_VIEWER_SCREEN_SETUP_H_
