// Running a program as a child of the reader: started directly (no shell),
// in the reader's environment and on its terminal, waited for to its end.
// Why a start failed comes back as the DOS error code the launcher's
// messages are chosen by.

#ifndef QUIRE_PLATFORM_CHILD_PROCESS_H_
#define QUIRE_PLATFORM_CHILD_PROCESS_H_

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

// The DOS error code for `error`, an errno from starting a program.
uint16_t DosErrorOfStart(int error);

// Starts `path` with `arguments` after its own name and waits for it to end.
// Returns 0 when it ran, whatever its exit code or the signal that ended it;
// else the DOS error code of what kept it from starting. The child starts
// with no signal blocked, and reads from the controlling terminal when the
// reader's standard input is not a terminal.
uint16_t RunChildProcess(const std::string& path,
                         const std::vector<std::string>& arguments);

}  // namespace quire

#endif  // QUIRE_PLATFORM_CHILD_PROCESS_H_
