// The swap kernel: before a child runs, the viewer's memory above a small
// resident part goes to expanded memory or a hidden swap file, the viewer's
// memory block is cut back, and afterwards it is grown and read back again.
// The algorithms work on a SwapMachine. This system has no DOS memory block
// and no expanded memory: its machine has an empty region, so PrepareSwap
// always says no and the launcher runs every program in place. Tests run the
// kernel on a simulated machine. The launcher reaches it only through its
// hook slots, which start-up fills.

#ifndef QUIRE_LAUNCHER_SWAP_KERNEL_H_
#define QUIRE_LAUNCHER_SWAP_KERNEL_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quire {

constexpr uint32_t EmsPageSize = 16384;
constexpr uint32_t SwapFileBlockSize = 32768;
constexpr uint8_t MaxCommandTailLength = 126;
constexpr uint8_t MaxKernelPathLength = 63;
constexpr std::size_t MaxSwapFilePathLength = 80;
constexpr uint16_t SwapFileAttributes = 0x06;  // Hidden and system.

// The exit codes of a failed read-back: the viewer cannot go on.
constexpr uint8_t ExitEmsReadBackFailed = 253;
constexpr uint8_t ExitFileReadBackFailed = 254;
constexpr uint8_t ExitBlockNotRegrown = 255;

struct FarAddress {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

constexpr uint32_t LinearAddress(FarAddress address) {
  return address.Segment * 16u + address.Offset;
}

// A DOS call's outcome: Error is 0 on success, else the DOS error code.
struct DosResult {
  uint16_t Error = 0;
  uint16_t Value = 0;  // Handle or byte count.
};

// What DOS function 36h answers; SectorsPerCluster FFFFh for a bad drive.
struct DiskFree {
  uint16_t SectorsPerCluster = 0;
  uint16_t FreeClusters = 0;
  uint16_t BytesPerSector = 0;
};

struct FileControlBlock {
  uint8_t Bytes[16] = {};
};

struct ExecParameterBlock {
  uint16_t EnvironmentSegment = 0;
  const uint8_t* CommandTail = nullptr;
  FileControlBlock* Fcb1 = nullptr;
  FileControlBlock* Fcb2 = nullptr;
};

enum class ImagePlace : uint8_t { SwapFile = 0, Ems = 1 };

// Everything RunSwapped needs while the rest of the viewer is swapped out.
struct KernelBlock {
  char EmsDeviceName[9] = "EMMXXXX0";
  ImagePlace Image = ImagePlace::SwapFile;
  int32_t Size = 0;
  uint16_t EmsHandle = 0;
  uint16_t FrameSegment = 0;
  uint16_t FileHandle = 0;
  uint16_t PspSegment = 0;
  uint16_t Result = 0;
  uint32_t BytesLeft = 0;
  FarAddress CallerStack = {};
  std::string_view ProgramPathText = {};  // The caller's texts.
  std::string_view CommandLineText = {};
  uint16_t BlockSize = 0;  // Paragraphs of the viewer's block before the cut.
  uint8_t CommandTail[MaxCommandTailLength + 2] = {};  // Length, text, CR.
  char ProgramPath[MaxKernelPathLength + 1] = {};
  FileControlBlock Fcb1 = {};
  FileControlBlock Fcb2 = {};
  ExecParameterBlock Exec = {};
  uint8_t KernelStack[128] = {};
};

using ExitHandler = void (*)();

// The services the kernel uses, as operation slots: the viewer's memory and
// its DOS block, the EMS driver (interrupt 67h; results are its AH status, 0
// for success), DOS files, load-and-run and the end of the program. Every
// slot must be filled.
struct SwapMachine {
  // The viewer's memory.
  uint16_t (*PspSegment)() = nullptr;
  FarAddress (*SwappedRegionStart)() = nullptr;
  FarAddress (*HeapTop)() = nullptr;
  // `size` bytes at `place`, for the copies and for reading header words.
  std::span<uint8_t> (*Memory)(FarAddress place, uint32_t size) = nullptr;
  // Interrupts off, the stack switched, interrupts on; returns the old one.
  FarAddress (*SwitchStack)(FarAddress stackEnd) = nullptr;
  FarAddress (*KernelStackEnd)() = nullptr;
  bool (*ResizeBlock)(uint16_t segment, uint16_t paragraphs) = nullptr;

  // The EMS driver.
  uint8_t (*EmsAllocate)(uint16_t pages, uint16_t* handle) = nullptr;
  uint8_t (*EmsPageFrame)(uint16_t* segment) = nullptr;
  uint8_t (*EmsMapPage)(uint8_t physical, uint16_t logical,
                        uint16_t handle) = nullptr;
  uint8_t (*EmsFree)(uint16_t handle) = nullptr;
  void (*EmsSavePageMap)(uint16_t handle) = nullptr;
  void (*EmsRestorePageMap)(uint16_t handle) = nullptr;

  // DOS files. Names are NUL-ended.
  DosResult (*Open)(const char* name, uint8_t mode) = nullptr;
  DosResult (*Create)(const char* path, uint16_t attributes) = nullptr;
  uint16_t (*Close)(uint16_t handle) = nullptr;
  uint16_t (*SeekToStart)(uint16_t handle) = nullptr;
  DosResult (*Write)(uint16_t handle, std::span<const uint8_t> bytes) = nullptr;
  DosResult (*Read)(uint16_t handle, std::span<uint8_t> bytes) = nullptr;
  DosResult (*Duplicate)(uint16_t handle) = nullptr;
  uint16_t (*SetAttributes)(const char* path, uint16_t attributes) = nullptr;
  uint16_t (*Delete)(const char* path) = nullptr;
  uint8_t (*CurrentDrive)() = nullptr;             // 0 for A:.
  DiskFree (*FreeSpace)(uint8_t drive) = nullptr;  // 1 for A:.
  // Fills `fcb` from the file name at the start of `text` (function 2901h);
  // returns how many characters it read.
  uint16_t (*ParseFileName)(std::span<const uint8_t> text,
                            FileControlBlock* fcb) = nullptr;

  // Load and run (function 4B00h) with the block's path and parameter block;
  // 0 when the program ran, else the DOS error code.
  uint16_t (*LoadAndRun)(const KernelBlock& block) = nullptr;
  // Ends the program at once with `code`, without the exit chain; never
  // returns.
  void (*EndProgram)(uint8_t code) = nullptr;

  // The first handler of the program's exit chain.
  ExitHandler (*ExitChainHead)() = nullptr;
  void (*SetExitChainHead)(ExitHandler handler) = nullptr;
};

struct SwapKernelState {
  bool PreferEms = true;  // Use EMS when a driver is present.
  int32_t SwapSize = 0;   // Bytes in the swapped region.
  bool EmsHeld = false;
  bool SwapFileHeld = false;
  uint16_t EmsHandle = 0;
  uint16_t EmsFrameSegment = 0;
  uint16_t SwapFileHandle = 0;
  std::string SwapFilePath = {};
  ExitHandler PreviousExitHandler = nullptr;
};

extern SwapKernelState SwapKernel;

// This system's machine: no memory block to save, no EMS driver.
const SwapMachine& HostSwapMachine();

// Puts the kernel on `machine` (kept by reference) and SwapExitHandler first
// in its exit chain.
void InitSwapKernel(const SwapMachine& machine);

// Where the memory to save now ends, for PrepareSwap.
FarAddress CurrentHeapTop();

// Whether there is memory up to `top` to swap out, without which PrepareSwap
// always says no: never on this system.
bool CanSwap(FarAddress top);

// Reserves EMS pages for the region up to `top`, or else creates the swap
// file at `path` (hidden and system) when its drive has more free space than
// the region. Returns false, holding nothing new, when the region is empty,
// something is already held, or neither road is open.
bool PrepareSwap(FarAddress top, std::string_view path);

// Swaps the region out, runs the program with the block cut back, and reads
// the region back. 0 when the program ran, the DOS error code when it did not
// load, 1 when nothing is held, the save failed or the block could not be
// cut; the region is intact in all these cases. A failed read-back ends the
// program with ExitEmsReadBackFailed, ExitFileReadBackFailed or
// ExitBlockNotRegrown.
uint16_t RunSwapped(std::string_view programPath, std::string_view commandLine);

// Frees the EMS pages, or closes the swap file, clears its attributes and
// deletes it; errors are ignored.
void ReleaseSwap();

// Puts the previous handler back as the next to run, then ReleaseSwap.
void SwapExitHandler();

// The kernel back to its start state on the host machine, for tests.
void ResetSwapKernel();

}  // namespace quire

#endif  // QUIRE_LAUNCHER_SWAP_KERNEL_H_
