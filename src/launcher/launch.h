// Running the program that a program line names: found in the current
// directory or along PATH, shown to the reader and confirmed, run on the
// normal screen with the terminal lent to it, its failure reported, and the
// viewer's screen rebuilt at the terminal's size as it now is. The swap
// kernel is reached only through its hook slots, which start-up fills.

#ifndef QUIRE_LAUNCHER_LAUNCH_H_
#define QUIRE_LAUNCHER_LAUNCH_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/swap_kernel.h"

namespace quire {

constexpr char StartSwapFileName[] = "zkswap1.$$$";
constexpr std::size_t SwapFileDigit = 6;  // The digit of "zkswap1.$$$".

// Result of the last run: 0 it ran, 2 not found, 8 not enough memory, 1 the
// swap failed, else the DOS error code of the failed start.
extern uint16_t LaunchResult;

// "zkswap1.$$$" at start; its digit only goes up during a run.
extern std::string SwapFileName;

extern bool (*CanSwapHook)(FarAddress top);
extern bool (*PrepareSwapHook)(FarAddress top, std::string_view path);
extern uint16_t (*RunSwappedHook)(std::string_view programPath,
                                  std::string_view commandLine);
extern void (*ReleaseSwapHook)();

struct LocatedProgram {
  std::string Path = {};  // The real path found, else the name as written.
  bool Found = false;
};

// Looks for `name` (UTF-8, matched without regard to case, part by part): as
// a directory entry of any kind from the current directory, else as a file
// that may be executed in the current directory and then along PATH; a name
// without an extension is then tried with ".com" and with ".exe".
LocatedProgram LocateProgram(std::string_view name);

// The parameters (UTF-8) as the child gets them: cut to 126 characters,
// split at blanks.
std::vector<std::string> SplitParameters(std::string_view parameters);

// The swap file's path in the temporary directory (TMPDIR, else /tmp), which
// stands for the root of the fixed disk. A stale file of the name is deleted;
// a fresh one, or one that cannot be deleted, raises the digit. Empty when
// even digit 9 is taken: another copy's file is never used.
std::string ChooseSwapFilePath();
// The same on the day `today` (a packed DOS date).
std::string ChooseSwapFilePathOn(uint16_t today);

// Whether a swap file of this packed DOS date and time (date in the high
// word) was left by an earlier day of the month: compared with today, or
// with `today`, a packed DOS date.
bool IsStaleSwapFile(uint32_t fileDateTime);
bool IsStaleSwapFileOn(uint32_t fileDateTime, uint16_t today);

// A time as DOS packs it: date in the high word, time in the low one.
uint32_t PackedDosDateTime(std::time_t time);

// Runs `path` with the viewer staying in memory; LaunchResult gets 0 or the
// DOS error code of the failed start.
void RunInPlace(const std::string& path, std::string_view parameters);

// Chooses the swap file's path and runs `program`, swapped out when the swap
// can be prepared and `noSwap` is clear, else in place. Where the kernel can
// never swap, no swap file is looked for, let alone cleaned up. Sets
// LaunchResult.
void RunProgram(const LocatedProgram& program, std::string_view parameters,
                bool noSwap);

// Runs the program that the tag of `tagText` (a program line's whole text)
// names, its name and parameters in UTF-8, once the reader has confirmed the
// command; says on the bottom row that the tag names no program when it
// names none or holds a byte the question cannot show as it is passed.
// Afterwards the bars are drawn again; the caller redraws the page.
void LaunchProgram(std::string_view tagText);

// LaunchResult, SwapFileName and the hook slots back to their start, for
// tests.
void ResetLaunchState();

}  // namespace quire

#endif  // QUIRE_LAUNCHER_LAUNCH_H_
