// The viewer's main loop: read a key, carry out the command bound to it,
// show the position, until Q. The key bindings are tables of records in
// command_loop.cc.

#ifndef QUIRE_APP_COMMAND_LOOP_H_
#define QUIRE_APP_COMMAND_LOOP_H_

namespace quire {

// Runs until the reader presses Q (either case) and returns then; the quit
// question and the section menu's quit end the program themselves.
void CommandLoop();

// The viewer's screen again after the terminal changed size: the screen set
// up for the new ScreenRows, a following block moved to the new last visible
// line, bars and page redrawn. The command loop's ResizeHook.
void RedrawViewer();

}  // namespace quire

#endif  // QUIRE_APP_COMMAND_LOOP_H_
