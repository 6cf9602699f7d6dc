// The X command: the program lines on the page, the reader's choice among
// them, and the run of the chosen one. Nothing is kept between two X: the
// choice is remade from the page each time.

#ifndef QUIRE_LAUNCHER_PROGRAM_LIST_H_
#define QUIRE_LAUNCHER_PROGRAM_LIST_H_

#include <cstdint>

namespace quire {

// Whether programs may run: not when QUIRE_SECURE is "1".
bool ProgramsAllowed();

// Runs the one program line on the page at once, or lets the reader choose
// among several with the arrow keys (Enter or X runs, Esc does not), then
// draws the bars and the page again. With programs not allowed it does
// nothing at all.
void SelectAndRunProgram();

// Moves the highlight from `current` to the next program line below it
// (`down`) or above it, wrapping around inside the lines on the page. The
// line left is drawn plain again unless `current` is before the page. The
// page must hold a program line.
void MoveProgramHighlight(uint32_t& current, bool down);

}  // namespace quire

#endif  // QUIRE_LAUNCHER_PROGRAM_LIST_H_
