#include "launcher/swap_kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/code_page_437.h"
#include "document/little_endian.h"

namespace quire {

// At most one of EmsHeld and SwapFileHeld is true; together they tell whether a reservation
// exists.
SwapKernelState SwapKernel = {};

namespace {

constexpr uint8_t OpenReadWrite = 2;
// FreeSpace reports an unknown drive by this value in SectorsPerCluster.
constexpr uint16_t InvalidDrive = 0xFFFF;
// A segment counts units of 16 bytes, so adding this to a segment moves the address on by one EMS
// page.
constexpr uint16_t ParagraphsPerEmsPage = EmsPageSize / 16;
constexpr uint16_t ParagraphsPerFileBlock = SwapFileBlockSize / 16;
constexpr uint8_t CarriageReturnByte = 13;

// This system: the viewer is not a DOS program in a memory block of its own,
// so there is nothing to save; every other service refuses.
constexpr uint8_t NoEms = 0x80;  // The driver's internal error.
constexpr uint16_t NotFound = 2;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidHandle = 6;

// Each handler puts the next in place before it runs, as in a DOS program's
// exit chain.
ExitHandler HostChainHead = nullptr;
// Keeps RunHostExitChain from being registered with atexit more than once.
bool HostChainRegistered = false;

void RunHostExitChain() {
  while (HostChainHead != nullptr) {
    ExitHandler handler = HostChainHead;
    // Cleared before the call, so the loop goes on only if the handler puts a successor in place,
    // and no handler is run twice by default.
    HostChainHead = nullptr;
    handler();
  }
}

// The region start and the heap top are both zero here, so swapping up to CurrentHeapTop gives
// size 0 and PrepareSwap refuses before it asks for EMS or a file.
const SwapMachine Host = {
    .PspSegment = [] { return uint16_t{0}; },
    .SwappedRegionStart = [] { return FarAddress{}; },
    .HeapTop = [] { return FarAddress{}; },
    .Memory = [](FarAddress, uint32_t) { return std::span<uint8_t>(); },
    .SwitchStack = [](FarAddress) { return FarAddress{}; },
    .KernelStackEnd = [] { return FarAddress{}; },
    .ResizeBlock = [](uint16_t, uint16_t) { return false; },
    .EmsAllocate = [](uint16_t, uint16_t*) { return NoEms; },
    .EmsPageFrame = [](uint16_t*) { return NoEms; },
    .EmsMapPage = [](uint8_t, uint16_t, uint16_t) { return NoEms; },
    .EmsFree = [](uint16_t) { return NoEms; },
    .EmsSavePageMap = [](uint16_t) {},
    .EmsRestorePageMap = [](uint16_t) {},
    .Open = [](const char*, uint8_t) { return DosResult{.Error = NotFound}; },
    .Create = [](const char*,
                 uint16_t) { return DosResult{.Error = AccessDenied}; },
    .Close = [](uint16_t) { return InvalidHandle; },
    .SeekToStart = [](uint16_t) { return InvalidHandle; },
    .Write =
        [](uint16_t, std::span<const uint8_t>) {
          return DosResult{.Error = InvalidHandle};
        },
    .Read =
        [](uint16_t, std::span<uint8_t>) {
          return DosResult{.Error = InvalidHandle};
        },
    .Duplicate = [](uint16_t) { return DosResult{.Error = InvalidHandle}; },
    .SetAttributes = [](const char*, uint16_t) { return NotFound; },
    .Delete = [](const char*) { return NotFound; },
    .CurrentDrive = [] { return uint8_t{2}; },
    .FreeSpace = [](uint8_t) { return DiskFree{.SectorsPerCluster = 0xFFFF}; },
    .ParseFileName = [](std::span<const uint8_t>,
                        FileControlBlock*) { return uint16_t{0}; },
    .LoadAndRun = [](const KernelBlock&) { return NotFound; },
    .EndProgram = [](uint8_t code) { std::exit(code); },
    .ExitChainHead = [] { return HostChainHead; },
    .SetExitChainHead =
        [](ExitHandler handler) {
          if (!HostChainRegistered) {
            std::atexit(RunHostExitChain);
            HostChainRegistered = true;
          }
          HostChainHead = handler;
        },
};

// Only borrowed: the table given to InitSwapKernel must outlive its use here.
const SwapMachine* Machine = &Host;
KernelBlock Kernel = {};

// A machine's EndProgram does not come back; should one, the program still
// ends here.
[[noreturn]] void EndWith(uint8_t code) {
  Machine->EndProgram(code);
  // Ends the process without running atexit handlers, and keeps the promise not to return.
  std::_Exit(code);
}

// Opening the driver's device name succeeds only if something answers to it; the handle is closed
// at once, as only the answer matters.
bool EmsDriverPresent() {
  DosResult device = Machine->Open(Kernel.EmsDeviceName, OpenReadWrite);
  if (device.Error != 0) {
    return false;
  }
  Machine->Close(device.Value);
  return true;
}

// Free bytes on `drive` (1 for A:), or -1 for a drive DOS does not know.
int64_t FreeBytes(uint8_t drive) {
  DiskFree free = Machine->FreeSpace(drive);
  if (free.SectorsPerCluster == InvalidDrive) {
    return -1;
  }
  // Widened to 64 bits before multiplying: 64 sectors of 512 bytes in 65535 clusters already come
  // close to the 32-bit signed limit.
  return int64_t{free.SectorsPerCluster} * free.BytesPerSector *
         free.FreeClusters;
}

// Gives the drive number FreeSpace expects, 1 for A:. A path starting with "C:" gives 3; without a
// letter the current drive is used, which counts from 0 and so needs the 1 added.
uint8_t SwapDrive(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = UpperCased(path[0]);
    return static_cast<uint8_t>(letter - 'A' + 1);
  }
  return static_cast<uint8_t>(Machine->CurrentDrive() + 1);
}

bool ReserveEms() {
  // Rounds up to whole pages: with 16 KB pages, 40000 bytes need 3.
  const auto pages = static_cast<uint16_t>(
      (SwapKernel.SwapSize + EmsPageSize - 1) / EmsPageSize);
  uint16_t handle = 0;
  if (Machine->EmsAllocate(pages, &handle) != 0) {
    return false;
  }
  SwapKernel.EmsHandle = handle;
  SwapKernel.EmsHeld = true;
  uint16_t frame = 0;
  if (Machine->EmsPageFrame(&frame) == 0 && frame != 0) {
    SwapKernel.EmsFrameSegment = frame;
    return true;
  }
  // Pages without a frame cannot be reached, so they are given back and PrepareSwap can turn to
  // the file.
  Machine->EmsFree(handle);
  SwapKernel.EmsHeld = false;
  return false;
}

uint16_t ReadWord(FarAddress place) {
  std::span<uint8_t> bytes = Machine->Memory(place, 2);
  return bytes.size() < 2 ? 0 : ReadLe16(bytes.data());
}

// Copies between the region and the EMS frame, one logical page at a time
// through physical page 0. False when a page cannot be mapped.
bool CopyThroughEms(bool out) {
  FarAddress place = Machine->SwappedRegionStart();
  const FarAddress frame = {.Segment = Kernel.FrameSegment, .Offset = 0};
  // Something else may be using the page frame, so its mapping is saved here and restored on both
  // ways out.
  Machine->EmsSavePageMap(Kernel.EmsHandle);
  for (uint16_t logical = 0; Kernel.BytesLeft > 0; ++logical) {
    if (Machine->EmsMapPage(0, logical, Kernel.EmsHandle) != 0) {
      Machine->EmsRestorePageMap(Kernel.EmsHandle);
      return false;
    }
    // The last page may be partial: 40000 bytes go as 16384, 16384 and 7232.
    const uint32_t n = std::min(EmsPageSize, Kernel.BytesLeft);
    Kernel.BytesLeft -= n;
    std::span<uint8_t> memory = Machine->Memory(place, n);
    std::span<uint8_t> window = Machine->Memory(frame, n);
    if (out) {
      std::copy(memory.begin(), memory.end(), window.begin());
    } else {
      std::copy(window.begin(), window.end(), memory.begin());
    }
    place.Segment = static_cast<uint16_t>(place.Segment + ParagraphsPerEmsPage);
  }
  Machine->EmsRestorePageMap(Kernel.EmsHandle);
  return true;
}

// Copies between the region and the swap file in blocks of 32 KB. False on
// a failed seek or a failed or short transfer.
bool CopyThroughFile(bool out) {
  // Writing the image leaves the position at its end, so reading back needs this as much as
  // writing does.
  if (Machine->SeekToStart(Kernel.FileHandle) != 0) {
    return false;
  }
  FarAddress place = Machine->SwappedRegionStart();
  while (Kernel.BytesLeft > 0) {
    const uint32_t n = std::min(SwapFileBlockSize, Kernel.BytesLeft);
    Kernel.BytesLeft -= n;
    std::span<uint8_t> memory = Machine->Memory(place, n);
    DosResult done = out ? Machine->Write(Kernel.FileHandle, memory)
                         : Machine->Read(Kernel.FileHandle, memory);
    // A full disk can show up as a short count without an error, so the count is checked too.
    if (done.Error != 0 || done.Value < n) {
      return false;
    }
    place.Segment =
        static_cast<uint16_t>(place.Segment + ParagraphsPerFileBlock);
  }
  return true;
}

// Copies the region to whichever place is reserved and notes it in Kernel.Image for ReadBack.
// False means there is no reservation or the copy failed; the region itself is only read, so the
// caller can still carry on.
bool SwapOut() {
  Kernel.BytesLeft = static_cast<uint32_t>(Kernel.Size);
  if (SwapKernel.EmsHeld) {
    Kernel.Image = ImagePlace::Ems;
    return CopyThroughEms(true);
  }
  if (SwapKernel.SwapFileHeld) {
    Kernel.Image = ImagePlace::SwapFile;
    if (!CopyThroughFile(true)) {
      return false;
    }
    // Closing a duplicate writes the size and the directory entry to the
    // disk while the file stays open.
    DosResult duplicate = Machine->Duplicate(Kernel.FileHandle);
    // A failed duplicate is not a failed swap: the image has been written, and the original handle
    // stays open for reading it back.
    if (duplicate.Error == 0) {
      Machine->Close(duplicate.Value);
    }
    return true;
  }
  return false;
}

// Expects BytesLeft to be set to the full size again. Once the child has used the region, a failed
// copy leaves nothing to return to, so the program ends with a code that tells which place failed.
void ReadBack() {
  if (Kernel.Image == ImagePlace::Ems) {
    if (!CopyThroughEms(false)) {
      EndWith(ExitEmsReadBackFailed);
    }
  } else if (!CopyThroughFile(false)) {
    EndWith(ExitFileReadBackFailed);
  }
}

// Paragraphs from the PSP up to the first boundary at or after the region.
uint16_t ResidentParagraphs() {
  const uint32_t from = Kernel.PspSegment * 16u;
  const uint32_t to = LinearAddress(Machine->SwappedRegionStart());
  // Adding 15 rounds up, so the block keeps everything below the region. With the PSP at 0x10000
  // and the region at 0x12345 it is (0x2345 + 15) / 16 = 0x235 paragraphs.
  return static_cast<uint16_t>((to - from + 15) / 16);
}

void PrepareExec() {
  // The word at offset 0x2C of a PSP is its environment segment, so the child gets the viewer's
  // environment.
  Kernel.Exec.EnvironmentSegment =
      ReadWord({.Segment = Kernel.PspSegment, .Offset = 0x2C});
  const std::string_view path =
      Kernel.ProgramPathText.substr(0, MaxKernelPathLength);
  std::memcpy(Kernel.ProgramPath, path.data(), path.size());
  Kernel.ProgramPath[path.size()] = '\0';
  const std::string_view tail =
      Kernel.CommandLineText.substr(0, MaxCommandTailLength);
  // DOS expects a length byte, the text and a carriage return that the length leaves out: " a b"
  // becomes 4, the four characters, 13.
  Kernel.CommandTail[0] = static_cast<uint8_t>(tail.size());
  std::memcpy(Kernel.CommandTail + 1, tail.data(), tail.size());
  Kernel.CommandTail[tail.size() + 1] = CarriageReturnByte;
  // The second name is parsed from where the first one stopped.
  std::span<const uint8_t> text(Kernel.CommandTail + 1, tail.size() + 1);
  const uint16_t first = Machine->ParseFileName(text, &Kernel.Fcb1);
  // The offset is held to the tail's length, so at least the carriage return is left to parse.
  Machine->ParseFileName(
      text.subspan(std::min<std::size_t>(first, tail.size())), &Kernel.Fcb2);
  Kernel.Exec.CommandTail = Kernel.CommandTail;
  Kernel.Exec.Fcb1 = &Kernel.Fcb1;
  Kernel.Exec.Fcb2 = &Kernel.Fcb2;
}

}  // namespace

const SwapMachine& HostSwapMachine() {
  return Host;
}

// Selects the machine and hooks SwapExitHandler into its exit chain, keeping the former head for
// the handler to put back.
void InitSwapKernel(const SwapMachine& machine) {
  Machine = &machine;
  // Once in the chain is enough: a handler that is its own successor would
  // run for ever.
  if (machine.ExitChainHead() == SwapExitHandler) {
    return;
  }
  SwapKernel.PreviousExitHandler = machine.ExitChainHead();
  machine.SetExitChainHead(SwapExitHandler);
}

FarAddress CurrentHeapTop() {
  return Machine->HeapTop();
}

bool CanSwap(FarAddress top) {
  return LinearAddress(top) > LinearAddress(Machine->SwappedRegionStart());
}

bool PrepareSwap(FarAddress top, std::string_view path) {
  if (SwapKernel.EmsHeld || SwapKernel.SwapFileHeld || !CanSwap(top)) {
    return false;
  }
  const int64_t size = int64_t{LinearAddress(top)} -
                       LinearAddress(Machine->SwappedRegionStart());
  SwapKernel.SwapSize = static_cast<int32_t>(size);
  if (SwapKernel.PreferEms && EmsDriverPresent() && ReserveEms()) {
    return true;
  }
  // A longer path would have to be cut, and the file made somewhere else.
  if (path.empty() || path.size() > MaxSwapFilePathLength) {
    return false;
  }
  SwapKernel.SwapFilePath = path;
  if (FreeBytes(SwapDrive(path)) > SwapKernel.SwapSize) {
    DosResult file =
        Machine->Create(SwapKernel.SwapFilePath.c_str(), SwapFileAttributes);
    if (file.Error == 0) {
      SwapKernel.SwapFileHandle = file.Value;
      SwapKernel.SwapFileHeld = true;
      return true;
    }
  }
  SwapKernel.SwapFileHeld = false;
  return false;
}

uint16_t RunSwapped(std::string_view programPath,
                    std::string_view commandLine) {
  // This result stands if the image cannot be written or the block cannot be shrunk; otherwise
  // LoadAndRun's result replaces it.
  Kernel.Result = 1;
  Kernel.ProgramPathText = programPath;
  Kernel.CommandLineText = commandLine;
  Kernel.Size = SwapKernel.SwapSize;
  Kernel.EmsHandle = SwapKernel.EmsHandle;
  Kernel.FrameSegment = SwapKernel.EmsFrameSegment;
  Kernel.FileHandle = SwapKernel.SwapFileHandle;
  Kernel.PspSegment = Machine->PspSegment();
  // Nothing has been changed yet, so a failure can simply return.
  if (!SwapOut()) {
    return 1;
  }
  // The memory control block sits one paragraph below the PSP, with the block's size in paragraphs
  // at offset 3. It is read before shrinking so that the block can grow back to exactly this size.
  Kernel.BlockSize = ReadWord(
      {.Segment = static_cast<uint16_t>(Kernel.PspSegment - 1), .Offset = 3});
  // From here to the end the code runs on the kernel's own stack, since the caller's may lie in
  // the memory about to be given up.
  Kernel.CallerStack = Machine->SwitchStack(Machine->KernelStackEnd());
  if (Machine->ResizeBlock(Kernel.PspSegment, ResidentParagraphs())) {
    PrepareExec();
    Kernel.Result = Machine->LoadAndRun(Kernel);
    // The stack is set again because another program has run since the first switch.
    Machine->SwitchStack(Machine->KernelStackEnd());
    // The block must be whole before ReadBack, which would otherwise write into memory the viewer
    // does not own.
    if (!Machine->ResizeBlock(Kernel.PspSegment, Kernel.BlockSize)) {
      EndWith(ExitBlockNotRegrown);
    }
    // Copying out counted this down to 0, and without a new start nothing would be read back.
    Kernel.BytesLeft = static_cast<uint32_t>(Kernel.Size);
    ReadBack();
  }
  // Only after the region has been restored can the caller's stack be used again.
  Machine->SwitchStack(Kernel.CallerStack);
  return Kernel.Result;
}

// Clears the flag of what it releases, so a second call does nothing and the exit handler can
// follow a normal release.
void ReleaseSwap() {
  if (SwapKernel.EmsHeld) {
    Machine->EmsFree(SwapKernel.EmsHandle);
    SwapKernel.EmsHeld = false;
  } else if (SwapKernel.SwapFileHeld) {
    Machine->Close(SwapKernel.SwapFileHandle);
    // DOS deletes no hidden or system file.
    Machine->SetAttributes(SwapKernel.SwapFilePath.c_str(), 0);
    // The file has to be closed and its attributes cleared before this can succeed.
    Machine->Delete(SwapKernel.SwapFilePath.c_str());
    SwapKernel.SwapFileHeld = false;
  }
}

void SwapExitHandler() {
  // The former handler goes back first, so the chain continues with it and not with this one
  // again.
  Machine->SetExitChainHead(SwapKernel.PreviousExitHandler);
  ReleaseSwap();
}

// Forgets a reservation without giving it back, so ReleaseSwap has to come first if one is held.
// The exit chain is left as it is.
void ResetSwapKernel() {
  SwapKernel = {};
  Kernel = {};
  Machine = &Host;
}

}  // namespace quire
