// Children of the reader: the one way a child is started (directly, no
// shell of its own, with the reader's environment), waited for and ended.
// The launcher runs a program on the terminal and waits for it; the printer
// runs a command that takes a print job on its standard input and may be
// ended when the reader cancels. Why a start failed comes back as the DOS
// error code the launcher's messages are chosen by.

#ifndef QUIRE_PLATFORM_CHILD_PROCESS_H_
#define QUIRE_PLATFORM_CHILD_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quire {

// DOS error codes of a failed start.
constexpr uint16_t DosFileNotFound = 2;
constexpr uint16_t DosPathNotFound = 3;
constexpr uint16_t DosTooManyOpenFiles = 4;
constexpr uint16_t DosAccessDenied = 5;
constexpr uint16_t DosNotEnoughMemory = 8;
constexpr uint16_t DosBadEnvironment = 10;
constexpr uint16_t DosBadFormat = 11;
constexpr uint16_t DosGeneralFailure = 31;

// How long a child that was sent SIGTERM may take to end before it gets
// SIGKILL.
constexpr int ChildEndGraceMs = 500;

// The DOS error code for `error`, an errno from starting a program.
uint16_t DosErrorOfStart(int error);

struct ChildStart {
  std::string Path = {};
  std::vector<std::string> Arguments = {};  // After its own name.
  // Its standard input; -1: the reader's, or the controlling terminal when
  // the reader's is not a terminal (the reader's keys come from there).
  int Input = -1;
  bool QuietOutput = false;  // Standard output and error to /dev/null.
  // In a process group of its own, so that ending it ends every process it
  // started (a shell's pipeline); never for a child that needs the terminal.
  bool OwnGroup = false;
  // Killed when the reader ends, however it ends (SIGKILL of the reader
  // too, where no handler of its own runs): for a child without the
  // terminal, which nobody else would end.
  bool EndsWithReader = false;
};

struct Child {
  pid_t Pid = -1;  // -1 once it has ended and been reaped (or never ran).
  bool OwnGroup = false;
  int EndFd = -1;  // Readable once it has ended; -1 where there is none.
  int Status = 0;  // Its wait status, once reaped.
};

// Starts a child. The child starts with no signal blocked, every signal the
// reader catches back at its default and the reader's ignored signals
// ignored (SIGPIPE as it was before the reader put it aside). Returns 0, or
// the errno of what kept it from starting, its exec included.
int StartChild(const ChildStart& start, Child* child);

// Whether the child has ended; reaps it then. Never waits.
bool ChildEnded(Child& child);

// Waits for the child to end, for as long as it takes: only for a child
// that has the terminal, whose user can end it.
void WaitForChild(Child& child);

// Called whenever a signal cuts into WaitForChild: the terminal's platform
// ends the reader there when the signal asked for its end.
extern void (*ChildWaitInterruptedHook)();

// Waits up to `milliseconds` for the child to end; whether it has.
bool WaitForChildFor(Child& child, int milliseconds);

// Ends the child: SIGTERM (and SIGCONT, should it be stopped), then SIGKILL
// if it is still there after ChildEndGraceMs; reaped when it has gone. The
// reader never waits longer than the two graces.
void EndChild(Child& child);

// Sends SIGHUP (and SIGCONT) to every child still running, as a shell does
// for its jobs when it ends. Safe in a signal handler.
void HangUpChildren();

// Starts `path` with `arguments` after its own name, on the terminal, and
// waits for it to end. Returns 0 when it ran, whatever its exit code or the
// signal that ended it; else the DOS error code of what kept it from
// starting.
uint16_t RunChildProcess(const std::string& path,
                         const std::vector<std::string>& arguments);

}  // namespace quire

#endif  // QUIRE_PLATFORM_CHILD_PROCESS_H_
