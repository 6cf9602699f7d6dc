#include "launcher/swap_kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "document/little_endian.h"

namespace quire {
namespace {

constexpr uint16_t Psp = 0x1000;
constexpr FarAddress RegionStart = {.Segment = 0x1080, .Offset = 0x0004};
constexpr uint16_t ResidentSize = 0x81;  // Paragraphs up to 0x10810.
constexpr uint16_t BlockParagraphs = 0x2000;
constexpr uint16_t Environment = 0x0F00;
constexpr uint16_t Frame = 0xD000;
constexpr FarAddress ViewerStack = {.Segment = 0x1800, .Offset = 0xFFF0};
constexpr FarAddress KernelStack = {.Segment = 0x1010, .Offset = 0x0400};
// Where the child leaves the stack pointer: DOS keeps nothing of the caller's.
constexpr FarAddress ChildStack = {.Segment = 0x5000, .Offset = 0x0100};
constexpr uint8_t EmsError = 0x8A;
// The call counters start at 0 and go up, so -1 matches no call.
constexpr int Never = -1;

// Gives the address `size` bytes above RegionStart with an offset below 16. For 100 bytes: 0x10804
// + 0x64 = 0x10868, which is 1086:0008.
FarAddress RegionTop(uint32_t size) {
  const uint32_t top = LinearAddress(RegionStart) + size;
  return {.Segment = static_cast<uint16_t>(top / 16),
          .Offset = static_cast<uint16_t>(top % 16)};
}

struct SimulatedFile {
  std::vector<uint8_t> Bytes = {};
  uint16_t Attributes = 0;
};

struct OpenFile {
  std::string Path = {};
  std::size_t Position = 0;
};

struct MappedPage {
  bool Mapped = false;
  uint16_t Handle = 0;
  uint16_t Logical = 0;
};

// Which call of each kind fails, counted from 0: MapCall = 1 fails the
// second page map.
struct MachineFaults {
  int MapCall = Never;
  int SeekCall = Never;
  int WriteCall = Never;
  // Uses the same counter as WriteCall, but the call reports success with half the bytes written.
  // The kernel can notice it only by comparing the byte count.
  int ShortWriteCall = Never;
  int ReadCall = Never;
  int ShortReadCall = Never;
  // In a full run, call 0 is the cut and call 1 the growth back.
  int ResizeCall = Never;
};

// A real-mode PC with an EMS driver and a disk, its failures chosen by the
// test.
class SimulatedMachine {
 public:
  // The machine's set-up.
  bool EmsPresent = true;
  // A limit for each request by itself; allocating does not lower it.
  uint16_t EmsPagesFree = 64;
  uint8_t FrameStatus = 0;
  // Only what EmsPageFrame answers. The window that Map copies through stays at Frame.
  uint16_t FrameSegment = Frame;
  uint8_t Drive = 2;  // C:
  // Keyed as FreeSpace is asked, with 1 for A:, so 3 is C:. It has 4 * 1000 * 512 = 2,048,000
  // bytes free, more than the regions used here need.
  std::map<uint8_t, DiskFree> Disks = {
      {3,
       {.SectorsPerCluster = 4, .FreeClusters = 1000, .BytesPerSector = 512}}};
  bool CreateFails = false;
  MachineFaults Fail = {};
  uint16_t LoadResult = 0;

  // What the kernel did.
  std::vector<uint16_t> Allocations = {};
  std::vector<uint16_t> FreedHandles = {};
  std::map<uint16_t, std::vector<std::vector<uint8_t>>> EmsPages = {};
  std::map<std::string, SimulatedFile> Files = {};
  std::vector<uint8_t> DrivesAsked = {};
  std::vector<std::string> ParsedNames = {};
  // The calls that leave no other trace, in order, with the copies as
  // "write", "read" and "map" between them.
  std::vector<std::string> Log = {};
  int Runs = 0;
  std::string RunPath = {};
  std::vector<uint8_t> RunTail = {};
  uint16_t RunEnvironment = 0;
  uint16_t BlockDuringRun = 0;
  FarAddress StackDuringRun = {};
  // A copy taken while the child runs, since ReleaseSwap later deletes the file.
  std::map<std::string, SimulatedFile> FilesDuringRun = {};
  FarAddress Stack = ViewerStack;

  // One megabyte covers the highest window used, the page frame at 0xD0000. The word at offset 3
  // of the paragraph before the PSP is the size field of the DOS memory control block, where the
  // kernel can read how big its block is.
  SimulatedMachine() : Ram(0x100000, 0) {
    SetWord(Psp - 1, 3, BlockParagraphs);
  }

  void SetWord(uint16_t segment, uint16_t offset, uint16_t value) {
    const uint32_t at = segment * 16u + offset;
    WriteLe16(value, Ram.data() + at);
  }
  uint16_t Word(uint16_t segment, uint16_t offset) {
    const uint32_t at = segment * 16u + offset;
    return ReadLe16(Ram.data() + at);
  }

  // The viewer's memory up to the heap top: a pattern that a wrong block
  // order or a short copy would change.
  void FillRegion(uint32_t size) {
    Top = RegionTop(size);
    for (uint32_t i = 0; i < size; ++i) {
      // i * 7 alone repeats every 256 bytes, so 16 KB pages or 32 KB blocks in the wrong order
      // would look right. Adding i / 251 breaks that: offset 0 holds 0, while offset 16384 holds 0
      // + 65.
      Ram[LinearAddress(RegionStart) + i] =
          static_cast<uint8_t>(i * 7 + i / 251);
    }
    // Kept outside Ram, so neither the kernel nor the child can change the copy to compare with.
    Saved.assign(Ram.begin() + LinearAddress(RegionStart),
                 Ram.begin() + LinearAddress(RegionStart) + size);
  }
  bool RegionIntact() {
    return std::equal(Saved.begin(), Saved.end(),
                      Ram.begin() + LinearAddress(RegionStart));
  }

  void RunExitChain() {
    while (Head != nullptr) {
      void (*handler)() = Head;
      // The head is cleared before the call, so the chain goes on only if the handler installs a
      // successor. A handler that sets nothing ends the loop.
      Head = nullptr;
      handler();
    }
  }

  uint16_t PspSegment() { return Psp; }
  FarAddress SwappedRegionStart() { return RegionStart; }
  FarAddress HeapTop() { return Top; }
  std::span<uint8_t> Memory(FarAddress place, uint32_t size) {
    return std::span<uint8_t>(Ram).subspan(LinearAddress(place), size);
  }
  FarAddress SwitchStack(FarAddress stackEnd) {
    FarAddress old = Stack;
    Stack = stackEnd;
    Log.push_back("stack " + StackName());
    return old;
  }
  FarAddress KernelStackEnd() { return KernelStack; }
  bool ResizeBlock(uint16_t segment, uint16_t paragraphs) {
    Log.push_back("resize " + std::to_string(paragraphs) + " on " +
                  StackName());
    if (segment != Psp || ResizeCalls++ == Fail.ResizeCall) {
      return false;
    }
    SetWord(Psp - 1, 3, paragraphs);
    return true;
  }

  uint8_t EmsAllocate(uint16_t pages, uint16_t* handle) {
    Allocations.push_back(pages);
    if (pages > EmsPagesFree) {
      return 0x88;
    }
    *handle = NextEmsHandle++;
    EmsPages[*handle].assign(pages, std::vector<uint8_t>(EmsPageSize, 0));
    return 0;
  }
  uint8_t EmsPageFrame(uint16_t* segment) {
    *segment = FrameSegment;
    return FrameStatus;
  }
  uint8_t EmsMapPage(uint8_t physical, uint16_t logical, uint16_t handle) {
    if (physical != 0 || MapCalls++ == Fail.MapCall ||
        logical >= EmsPages[handle].size()) {
      return EmsError;
    }
    Map({.Mapped = true, .Handle = handle, .Logical = logical});
    Log.push_back("map " + std::to_string(logical));
    return 0;
  }
  uint8_t EmsFree(uint16_t handle) {
    FreedHandles.push_back(handle);
    EmsPages.erase(handle);
    return 0;
  }
  void EmsSavePageMap(uint16_t handle) {
    Log.push_back("save map " + std::to_string(handle));
    SavedMap = Mapped;
  }
  void EmsRestorePageMap(uint16_t handle) {
    Log.push_back("restore map " + std::to_string(handle));
    Map(SavedMap);
  }

  DosResult Open(const char* name, uint8_t mode) {
    Log.push_back("open " + std::string(name));
    if (!EmsPresent || std::string(name) != "EMMXXXX0" || mode != 2) {
      return {.Error = 2};
    }
    return {.Value = 99};
  }
  DosResult Create(const char* path, uint16_t attributes) {
    if (CreateFails) {
      return {.Error = 5};
    }
    Files[path] = {.Bytes = {}, .Attributes = attributes};
    Handles[NextHandle] = {.Path = path};
    return {.Value = NextHandle++};
  }
  uint16_t Close(uint16_t handle) {
    Log.push_back("close " + std::to_string(handle));
    return Handles.erase(handle) == 1 || handle == 99 ? 0 : 6;
  }
  uint16_t SeekToStart(uint16_t handle) {
    if (SeekCalls++ == Fail.SeekCall || !Handles.contains(handle)) {
      return 6;
    }
    Handles[handle].Position = 0;
    return 0;
  }
  DosResult Write(uint16_t handle, std::span<const uint8_t> bytes) {
    const int call = WriteCalls++;
    if (call == Fail.WriteCall || !Handles.contains(handle)) {
      return {.Error = 29};
    }
    Log.push_back("write");
    OpenFile& file = Handles[handle];
    const std::size_t n =
        call == Fail.ShortWriteCall ? bytes.size() / 2 : bytes.size();
    std::vector<uint8_t>& data = Files[file.Path].Bytes;
    data.resize(std::max(data.size(), file.Position + n));
    std::copy(bytes.begin(), bytes.begin() + n, data.begin() + file.Position);
    file.Position += n;
    return {.Value = static_cast<uint16_t>(n)};
  }
  DosResult Read(uint16_t handle, std::span<uint8_t> bytes) {
    const int call = ReadCalls++;
    if (call == Fail.ReadCall || !Handles.contains(handle)) {
      return {.Error = 30};
    }
    Log.push_back("read");
    OpenFile& file = Handles[handle];
    const std::vector<uint8_t>& data = Files[file.Path].Bytes;
    std::size_t n = std::min(bytes.size(), data.size() - file.Position);
    if (call == Fail.ShortReadCall) {
      n /= 2;
    }
    std::copy(data.begin() + file.Position, data.begin() + file.Position + n,
              bytes.begin());
    file.Position += n;
    return {.Value = static_cast<uint16_t>(n)};
  }
  DosResult Duplicate(uint16_t handle) {
    Log.push_back("duplicate " + std::to_string(handle));
    if (!Handles.contains(handle)) {
      return {.Error = 6};
    }
    Handles[NextHandle] = Handles[handle];
    return {.Value = NextHandle++};
  }
  uint16_t SetAttributes(const char* path, uint16_t attributes) {
    Log.push_back("attributes " + std::to_string(attributes));
    if (!Files.contains(path)) {
      return 2;
    }
    Files[path].Attributes = attributes;
    return 0;
  }
  uint16_t Delete(const char* path) {
    Log.push_back("delete");
    // DOS finds no hidden, system or read-only file to delete.
    if (!Files.contains(path) || (Files[path].Attributes & 0x07) != 0) {
      return 2;
    }
    Files.erase(path);
    return 0;
  }
  uint8_t CurrentDrive() { return Drive; }
  DiskFree FreeSpace(uint8_t drive) {
    DrivesAsked.push_back(drive);
    auto disk = Disks.find(drive);
    return disk == Disks.end() ? DiskFree{.SectorsPerCluster = 0xFFFF}
                               : disk->second;
  }
  uint16_t ParseFileName(std::span<const uint8_t> text, FileControlBlock* fcb) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
      ++i;
    }
    std::string name;
    while (i < text.size() && text[i] != ' ' && text[i] != 13) {
      name += static_cast<char>(text[i++]);
    }
    ParsedNames.push_back(name);
    fcb->Bytes[0] = static_cast<uint8_t>(name.size());
    return static_cast<uint16_t>(i);
  }
  uint16_t LoadAndRun(const KernelBlock& block) {
    ++Runs;
    RunPath = block.ProgramPath;
    RunTail.assign(block.Exec.CommandTail,
                   block.Exec.CommandTail + block.Exec.CommandTail[0] + 2);
    RunEnvironment = block.Exec.EnvironmentSegment;
    BlockDuringRun = Word(Psp - 1, 3);
    StackDuringRun = Stack;
    FilesDuringRun = Files;
    Log.push_back("load");
    Stack = ChildStack;
    // The child uses the memory the viewer gave up.
    std::fill(Ram.begin() + LinearAddress(RegionStart),
              Ram.begin() + LinearAddress(Top), 0xEE);
    return LoadResult;
  }
  [[noreturn]] void EndProgram(uint8_t code) { std::_Exit(code); }
  ExitHandler ExitChainHead() { return Head; }
  void SetExitChainHead(ExitHandler handler) { Head = handler; }

 private:
  std::string StackName() const {
    const uint32_t at = LinearAddress(Stack);
    return at == LinearAddress(KernelStack)   ? "kernel stack"
           : at == LinearAddress(ViewerStack) ? "viewer stack"
                                              : "child stack";
  }

  // Imitates bank switching by copying: the window's bytes go back to the page mapped before, then
  // the new page's bytes come in. Without the first copy, what the kernel wrote through the window
  // would be lost at the next map. Pages of a freed handle are skipped, and an unmapped `page`
  // leaves the window's bytes as they are.
  void Map(MappedPage page) {
    std::span<uint8_t> window = Memory({.Segment = Frame}, EmsPageSize);
    if (Mapped.Mapped && EmsPages.contains(Mapped.Handle)) {
      std::vector<uint8_t>& old = EmsPages[Mapped.Handle][Mapped.Logical];
      std::copy(window.begin(), window.end(), old.begin());
    }
    if (page.Mapped && EmsPages.contains(page.Handle)) {
      const std::vector<uint8_t>& now = EmsPages[page.Handle][page.Logical];
      std::copy(now.begin(), now.end(), window.begin());
    }
    Mapped = page;
  }

  std::vector<uint8_t> Ram;
  std::vector<uint8_t> Saved = {};
  // Equal to RegionStart until FillRegion runs, so the heap top then gives an empty region and the
  // child overwrites nothing.
  FarAddress Top = RegionStart;
  std::map<uint16_t, OpenFile> Handles = {};
  uint16_t NextHandle = 5;
  uint16_t NextEmsHandle = 1;
  MappedPage Mapped = {};
  MappedPage SavedMap = {};
  int MapCalls = 0;
  int SeekCalls = 0;
  int WriteCalls = 0;
  int ReadCalls = 0;
  int ResizeCalls = 0;
  void (*Head)() = nullptr;
};

// The kernel's view of the simulated machine in use.
SimulatedMachine* Sim = nullptr;

// The slots are plain function pointers, so the lambdas cannot capture a machine and go through
// Sim. The table must outlive the kernel's use of it, because InitSwapKernel keeps a reference.
// Designated initializers must follow the order of SwapMachine's fields, so a new slot goes in at
// the same place here.
const SwapMachine SimulatedInterface = {
    .PspSegment = [] { return Sim->PspSegment(); },
    .SwappedRegionStart = [] { return Sim->SwappedRegionStart(); },
    .HeapTop = [] { return Sim->HeapTop(); },
    .Memory = [](FarAddress place,
                 uint32_t size) { return Sim->Memory(place, size); },
    .SwitchStack = [](FarAddress end) { return Sim->SwitchStack(end); },
    .KernelStackEnd = [] { return Sim->KernelStackEnd(); },
    .ResizeBlock =
        [](uint16_t segment, uint16_t size) {
          return Sim->ResizeBlock(segment, size);
        },
    .EmsAllocate =
        [](uint16_t pages, uint16_t* handle) {
          return Sim->EmsAllocate(pages, handle);
        },
    .EmsPageFrame =
        [](uint16_t* segment) { return Sim->EmsPageFrame(segment); },
    .EmsMapPage =
        [](uint8_t physical, uint16_t logical, uint16_t handle) {
          return Sim->EmsMapPage(physical, logical, handle);
        },
    .EmsFree = [](uint16_t handle) { return Sim->EmsFree(handle); },
    .EmsSavePageMap = [](uint16_t handle) { Sim->EmsSavePageMap(handle); },
    .EmsRestorePageMap =
        [](uint16_t handle) { Sim->EmsRestorePageMap(handle); },
    .Open = [](const char* name,
               uint8_t mode) { return Sim->Open(name, mode); },
    .Create = [](const char* path,
                 uint16_t attributes) { return Sim->Create(path, attributes); },
    .Close = [](uint16_t handle) { return Sim->Close(handle); },
    .SeekToStart = [](uint16_t handle) { return Sim->SeekToStart(handle); },
    .Write =
        [](uint16_t handle, std::span<const uint8_t> bytes) {
          return Sim->Write(handle, bytes);
        },
    .Read = [](uint16_t handle,
               std::span<uint8_t> bytes) { return Sim->Read(handle, bytes); },
    .Duplicate = [](uint16_t handle) { return Sim->Duplicate(handle); },
    .SetAttributes =
        [](const char* path, uint16_t attributes) {
          return Sim->SetAttributes(path, attributes);
        },
    .Delete = [](const char* path) { return Sim->Delete(path); },
    .CurrentDrive = [] { return Sim->CurrentDrive(); },
    .FreeSpace = [](uint8_t drive) { return Sim->FreeSpace(drive); },
    .ParseFileName =
        [](std::span<const uint8_t> text, FileControlBlock* fcb) {
          return Sim->ParseFileName(text, fcb);
        },
    .LoadAndRun =
        [](const KernelBlock& block) { return Sim->LoadAndRun(block); },
    .EndProgram = [](uint8_t code) { Sim->EndProgram(code); },
    .ExitChainHead = [] { return Sim->ExitChainHead(); },
    .SetExitChainHead =
        [](ExitHandler handler) { Sim->SetExitChainHead(handler); },
};

// Puts the kernel on `machine`.
void InitSwapKernel(SimulatedMachine& machine) {
  // Sim comes first, because putting the kernel on the machine already works on the exit chain
  // through the slots.
  Sim = &machine;
  InitSwapKernel(SimulatedInterface);
}

constexpr char SwapPath[] = "C:\\zkswap1.$$$";

// Owns the machine and connects the kernel to it. Pc stays the same object through Restart, so Sim
// remains valid for the whole test.
class SwapKernelTest : public testing::Test {
 protected:
  void SetUp() {
    ResetSwapKernel();
    InitSwapKernel(Pc);
  }
  // Takes the kernel off the simulated machine before the fixture, and Pc with it, is destroyed.
  void TearDown() { ResetSwapKernel(); }

  // A new machine, for each case of a table.
  void Restart() {
    ResetSwapKernel();
    // Also sets the fault counters back to 0 and clears the faults, so a case must set its options
    // after Restart.
    Pc = SimulatedMachine();
    InitSwapKernel(Pc);
  }

  // Prepares the region of `size` bytes for the swap file road.
  void PrepareFile(uint32_t size) {
    // Without a driver PrepareSwap has to take the file. A failed ASSERT here leaves only this
    // helper, and the test goes on with a failure recorded.
    Pc.EmsPresent = false;
    Pc.FillRegion(size);
    ASSERT_TRUE(PrepareSwap(CurrentHeapTop(), SwapPath));
    ASSERT_TRUE(SwapKernel.SwapFileHeld);
  }
  void PrepareEms(uint32_t size) {
    Pc.FillRegion(size);
    ASSERT_TRUE(PrepareSwap(CurrentHeapTop(), SwapPath));
    ASSERT_TRUE(SwapKernel.EmsHeld);
  }

  SimulatedMachine Pc;
};

TEST_F(SwapKernelTest, EmsPagesCoverTheRegion) {
  struct Case {
    const char* Name;
    uint32_t Size;
    uint16_t Pages;
  };
  const Case cases[] = {
      {"OneByte", 1, 1},
      {"ExactlyTwoPages", 32768, 2},
      {"OneByteMore", 32769, 3},
      {"FortyThousand", 40000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    EXPECT_TRUE(PrepareSwap(RegionTop(c.Size), SwapPath));
    ASSERT_EQ(1u, Pc.Allocations.size());
    EXPECT_EQ(c.Pages, Pc.Allocations[0]);
    EXPECT_TRUE(SwapKernel.EmsHeld);
    EXPECT_EQ(Frame, SwapKernel.EmsFrameSegment);
    EXPECT_EQ(static_cast<int32_t>(c.Size), SwapKernel.SwapSize);
    // EMS is preferred: no swap file although a path was given.
    EXPECT_TRUE(Pc.Files.empty());
  }
}

TEST_F(SwapKernelTest, DiskWhenEmsCannotBeUsed) {
  struct Case {
    const char* Name = "";
    bool EmsPresent = true;
    bool PreferEms = true;
    uint16_t PagesFree = 64;
    uint8_t FrameStatus = 0;
    uint16_t FrameSegment = Frame;
    // True where the pages were granted but the frame was unusable: the kernel must give them back
    // before it turns to the file.
    bool PagesFreedAgain = false;
  };
  const Case cases[] = {
      {.Name = "NoDriver", .EmsPresent = false},
      {.Name = "EmsNotPreferred", .PreferEms = false},
      {.Name = "TooFewPages", .PagesFree = 2},
      {.Name = "FrameRefused",
       .FrameStatus = EmsError,
       .PagesFreedAgain = true},
      {.Name = "FrameAtSegmentZero",
       .FrameSegment = 0,
       .PagesFreedAgain = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    Pc.EmsPresent = c.EmsPresent;
    Pc.EmsPagesFree = c.PagesFree;
    Pc.FrameStatus = c.FrameStatus;
    Pc.FrameSegment = c.FrameSegment;
    SwapKernel.PreferEms = c.PreferEms;
    EXPECT_TRUE(PrepareSwap(RegionTop(40000), SwapPath));
    EXPECT_FALSE(SwapKernel.EmsHeld);
    EXPECT_TRUE(SwapKernel.SwapFileHeld);
    EXPECT_EQ(c.PagesFreedAgain, Pc.FreedHandles.size() == 1);
    EXPECT_EQ(c.PreferEms && c.EmsPresent, !Pc.Allocations.empty());
    ASSERT_TRUE(Pc.Files.contains(SwapPath));
    EXPECT_EQ(SwapFileAttributes, Pc.Files[SwapPath].Attributes);
  }
}

TEST_F(SwapKernelTest, SwapDriveNeedsMoreFreeSpaceThanTheRegion) {
  Pc.EmsPresent = false;
  Pc.Disks[3] = {
      .SectorsPerCluster = 2, .FreeClusters = 50, .BytesPerSector = 512};
  // 51,200 bytes. A region of exactly that size is refused and one of 51,199 is accepted, so the
  // comparison is strict.
  const uint32_t free = 2 * 50 * 512;
  EXPECT_FALSE(PrepareSwap(RegionTop(free), SwapPath));
  EXPECT_TRUE(Pc.Files.empty());
  EXPECT_FALSE(SwapKernel.SwapFileHeld);
  EXPECT_TRUE(PrepareSwap(RegionTop(free - 1), SwapPath));
  EXPECT_TRUE(Pc.Files.contains(SwapPath));
}

TEST_F(SwapKernelTest, SwapDriveFromThePathOrTheCurrentDrive) {
  struct Case {
    const char* Name;
    const char* Path;
    uint8_t DriveAsked;
  };
  const Case cases[] = {
      {"Letter", "D:\\zkswap1.$$$", 4},
      {"LowerCaseLetter", "c:\\zkswap1.$$$", 3},
      {"NoLetterIsTheCurrentDrive", "\\zkswap1.$$$", 2},
      {"ColonNotSecond", "AB:\\x", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    Pc.EmsPresent = false;
    // CurrentDrive counts from 0 and FreeSpace from 1, so B: is 1 here and 2 in the expected
    // question.
    Pc.Drive = 1;  // B:
    // No disk is known but C:, so only C: is accepted.
    EXPECT_EQ(c.DriveAsked == 3, PrepareSwap(RegionTop(100), c.Path));
    EXPECT_EQ(std::vector<uint8_t>{c.DriveAsked}, Pc.DrivesAsked);
  }
}

TEST_F(SwapKernelTest, PrepareRefusals) {
  Pc.EmsPresent = false;
  EXPECT_TRUE(CanSwap(RegionTop(1)));
  EXPECT_FALSE(CanSwap(RegionStart));
  EXPECT_FALSE(PrepareSwap(RegionTop(100), ""));
  EXPECT_FALSE(PrepareSwap(RegionStart, SwapPath));
  EXPECT_FALSE(PrepareSwap({.Segment = 0x1000}, SwapPath));
  EXPECT_FALSE(PrepareSwap(RegionTop(100), "Q:\\zkswap1.$$$"));
  Pc.CreateFails = true;
  EXPECT_FALSE(PrepareSwap(RegionTop(100), SwapPath));
  EXPECT_FALSE(SwapKernel.SwapFileHeld);
  EXPECT_FALSE(SwapKernel.EmsHeld);
}

TEST_F(SwapKernelTest, SecondPrepareWhileHeldIsRefused) {
  PrepareEms(1000);
  EXPECT_FALSE(PrepareSwap(RegionTop(2000), SwapPath));
  EXPECT_EQ(1u, Pc.Allocations.size());
  EXPECT_EQ(1000, SwapKernel.SwapSize);
}

TEST_F(SwapKernelTest, EmsRoadRestoresTheViewer) {
  PrepareEms(40000);
  EXPECT_EQ(0, RunSwapped("C:\\GAMES\\RUN.EXE", "/fast level2"));
  EXPECT_TRUE(Pc.RegionIntact());
  EXPECT_EQ(1, Pc.Runs);
  EXPECT_EQ(ResidentSize, Pc.BlockDuringRun);
  EXPECT_EQ(BlockParagraphs, Pc.Word(Psp - 1, 3));
  // Addresses are compared in linear form, as different segment and offset pairs can name the same
  // byte.
  EXPECT_EQ(LinearAddress(KernelStack), LinearAddress(Pc.StackDuringRun));
  EXPECT_EQ(LinearAddress(ViewerStack), LinearAddress(Pc.Stack));
  EXPECT_EQ("C:\\GAMES\\RUN.EXE", Pc.RunPath);
  EXPECT_EQ((std::vector<std::string>{"/fast", "level2"}), Pc.ParsedNames);
  EXPECT_TRUE(Pc.Files.empty());
  // The pages keep the image until they are released.
  EXPECT_EQ(3u, Pc.EmsPages[SwapKernel.EmsHandle].size());
  ReleaseSwap();
  EXPECT_FALSE(SwapKernel.EmsHeld);
  EXPECT_EQ(1u, Pc.FreedHandles.size());
}

TEST_F(SwapKernelTest, FileRoadHidesTheImageAndDeletesItAfter) {
  PrepareFile(70000);
  EXPECT_EQ(0, RunSwapped("C:\\EDIT.COM", ""));
  EXPECT_TRUE(Pc.RegionIntact());
  ASSERT_TRUE(Pc.FilesDuringRun.contains(SwapPath));
  EXPECT_EQ(70000u, Pc.FilesDuringRun[SwapPath].Bytes.size());
  EXPECT_EQ(SwapFileAttributes, Pc.FilesDuringRun[SwapPath].Attributes);
  EXPECT_EQ(ResidentSize, Pc.BlockDuringRun);
  ReleaseSwap();
  EXPECT_FALSE(Pc.Files.contains(SwapPath));
  ASSERT_LE(3u, Pc.Log.size());
  EXPECT_EQ((std::vector<std::string>{"close 5", "attributes 0", "delete"}),
            std::vector<std::string>(Pc.Log.end() - 3, Pc.Log.end()));
  EXPECT_FALSE(SwapKernel.SwapFileHeld);
}

// The whole road, step by step: the steps that leave no trace in memory or
// on the disk (the handles closed, the page map saved and put back, the
// stack switched again after the child) show only here.
TEST_F(SwapKernelTest, EachRoadTakesItsStepsInOrder) {
  struct Case {
    const char* Name;
    bool Ems;
    std::vector<std::string> Steps;
  };
  const Case cases[] = {
      {"Ems",
       true,
       {"open EMMXXXX0", "close 99",
        // Out.
        "save map 1", "map 0", "map 1", "map 2", "restore map 1",
        "stack kernel stack", "resize 129 on kernel stack", "load",
        "stack kernel stack", "resize 8192 on kernel stack",
        // Back.
        "save map 1", "map 0", "map 1", "map 2", "restore map 1",
        "stack viewer stack"}},
      {"SwapFile",
       false,
       {"open EMMXXXX0", "write", "write",
        // The size reaches the disk while the file stays open.
        "duplicate 5", "close 6", "stack kernel stack",
        "resize 129 on kernel stack", "load", "stack kernel stack",
        "resize 8192 on kernel stack", "read", "read", "stack viewer stack",
        // ReleaseSwap.
        "close 5", "attributes 0", "delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    Pc.EmsPresent = c.Ems;
    Pc.FillRegion(40000);
    Pc.Log.clear();
    ASSERT_TRUE(PrepareSwap(CurrentHeapTop(), SwapPath));
    EXPECT_EQ(0, RunSwapped("A.EXE", ""));
    ReleaseSwap();
    if (c.Ems) {
      EXPECT_EQ(std::vector<uint16_t>{1}, Pc.FreedHandles);
    }
    EXPECT_EQ(c.Steps, Pc.Log);
    EXPECT_TRUE(Pc.RegionIntact());
  }
}

TEST_F(SwapKernelTest, PathAndCommandLineAreCut) {
  PrepareEms(100);
  // 73 characters, 10 more than the kernel's path buffer holds beside its NUL.
  const std::string path = "C:\\" + std::string(70, 'P');
  std::string line(200, 'a');
  // Markers on the first and the last character that is kept, so a cut shifted by one at either
  // end shows up.
  line[0] = 'b';
  line[125] = 'z';
  EXPECT_EQ(0, RunSwapped(path, line));
  EXPECT_EQ(path.substr(0, 63), Pc.RunPath);
  ASSERT_EQ(128u, Pc.RunTail.size());
  EXPECT_EQ(126, Pc.RunTail[0]);
  EXPECT_EQ(line.substr(0, 126),
            std::string(Pc.RunTail.begin() + 1, Pc.RunTail.end() - 1));
  EXPECT_EQ(13, Pc.RunTail.back());
}

TEST_F(SwapKernelTest, EnvironmentIsTheViewersOwn) {
  // Offset 2Ch of a PSP holds the segment of the program's environment.
  Pc.SetWord(Psp, 0x2C, Environment);
  PrepareEms(100);
  EXPECT_EQ(0, RunSwapped("A.EXE", "x"));
  EXPECT_EQ(Environment, Pc.RunEnvironment);
}

TEST_F(SwapKernelTest, FailedSaveLeavesTheViewerInPlace) {
  struct Case {
    const char* Name;
    bool Ems;
    MachineFaults Fail;
  };
  const Case cases[] = {
      {"EmsPageNotMapped", true, {.MapCall = 1}},
      {"FileNotPositioned", false, {.SeekCall = 0}},
      {"WriteRefused", false, {.WriteCall = 1}},
      {"ShortWrite", false, {.ShortWriteCall = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    Pc.EmsPresent = c.Ems;
    // The faults are set before PrepareSwap, so the counts hold only while preparing does no
    // mapping, seeking or writing. If it began to, these numbers would have to move.
    Pc.Fail = c.Fail;
    Pc.FillRegion(70000);
    ASSERT_TRUE(PrepareSwap(CurrentHeapTop(), SwapPath));
    EXPECT_EQ(1, RunSwapped("A.EXE", ""));
    EXPECT_EQ(0, Pc.Runs);
    EXPECT_TRUE(Pc.RegionIntact());
    EXPECT_EQ(BlockParagraphs, Pc.Word(Psp - 1, 3));
    // Still held, for the launcher's ReleaseSwap.
    EXPECT_EQ(c.Ems, SwapKernel.EmsHeld);
    EXPECT_EQ(!c.Ems, SwapKernel.SwapFileHeld);
  }
}

TEST_F(SwapKernelTest, NothingHeldRunsNothing) {
  Pc.FillRegion(100);
  EXPECT_EQ(1, RunSwapped("A.EXE", ""));
  EXPECT_EQ(0, Pc.Runs);
}

TEST_F(SwapKernelTest, BlockThatCannotBeCutRunsNothing) {
  Pc.Fail.ResizeCall = 0;
  PrepareFile(40000);
  EXPECT_EQ(1, RunSwapped("A.EXE", ""));
  EXPECT_EQ(0, Pc.Runs);
  EXPECT_TRUE(Pc.RegionIntact());
  // The refusal comes after the kernel has changed stacks, so this path has to switch back too.
  EXPECT_EQ(LinearAddress(ViewerStack), LinearAddress(Pc.Stack));
}

TEST_F(SwapKernelTest, LoadErrorComesBackAfterTheReadBack) {
  Pc.LoadResult = 11;
  PrepareFile(40000);
  EXPECT_EQ(11, RunSwapped("BAD.EXE", ""));
  EXPECT_TRUE(Pc.RegionIntact());
  EXPECT_EQ(BlockParagraphs, Pc.Word(Psp - 1, 3));
}

TEST_F(SwapKernelTest, FailedReadBackEndsTheProgram) {
  struct Case {
    const char* Name;
    bool Ems;
    MachineFaults Fail;
    int ExitCode;
  };
  // Saving 40,000 bytes maps 3 pages, or seeks once and writes 2 blocks.
  const Case cases[] = {
      {"BlockNotGrownBack", true, {.ResizeCall = 1}, ExitBlockNotRegrown},
      {"EmsPageNotMapped", true, {.MapCall = 4}, ExitEmsReadBackFailed},
      {"FileNotPositioned", false, {.SeekCall = 1}, ExitFileReadBackFailed},
      {"ReadRefused", false, {.ReadCall = 1}, ExitFileReadBackFailed},
      {"ShortRead", false, {.ShortReadCall = 0}, ExitFileReadBackFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    Pc.EmsPresent = c.Ems;
    Pc.Fail = c.Fail;
    Pc.FillRegion(40000);
    ASSERT_TRUE(PrepareSwap(CurrentHeapTop(), SwapPath));
    // The run happens in a child process, so its exit does not end the test program, and this
    // process's kernel stays as PrepareSwap left it.
    EXPECT_EXIT(RunSwapped("A.EXE", ""), testing::ExitedWithCode(c.ExitCode),
                "");
  }
}

bool PreviousHandlerRan = false;
// Starts true, so the final check passes only if the handler ran and saw the pages already
// released.
bool EmsHeldWhenPreviousRan = true;

void PreviousHandler() {
  PreviousHandlerRan = true;
  EmsHeldWhenPreviousRan = SwapKernel.EmsHeld;
}

TEST_F(SwapKernelTest, ExitHandlerReleasesThenChainsOn) {
  // SetUp has already put SwapExitHandler in the chain. The kernel and the machine start afresh so
  // that PreviousHandler can be there first.
  ResetSwapKernel();
  Pc = SimulatedMachine();
  Pc.SetExitChainHead(PreviousHandler);
  InitSwapKernel(Pc);
  EXPECT_EQ(&SwapExitHandler, Pc.ExitChainHead());
  Pc.FillRegion(100);
  ASSERT_TRUE(PrepareSwap(CurrentHeapTop(), SwapPath));
  // A second start-up does not put the handler in twice.
  InitSwapKernel(Pc);
  PreviousHandlerRan = false;
  Pc.RunExitChain();
  EXPECT_EQ(1u, Pc.FreedHandles.size());
  EXPECT_FALSE(SwapKernel.EmsHeld);
  EXPECT_TRUE(PreviousHandlerRan);
  EXPECT_FALSE(EmsHeldWhenPreviousRan);
}

TEST(HostSwapMachine, HasNothingToSwap) {
  ResetSwapKernel();
  EXPECT_FALSE(CanSwap(CurrentHeapTop()));
  EXPECT_FALSE(PrepareSwap(CurrentHeapTop(), "/tmp/zkswap1.$$$"));
  EXPECT_FALSE(SwapKernel.EmsHeld);
  EXPECT_FALSE(SwapKernel.SwapFileHeld);
  EXPECT_EQ(1, RunSwapped("/bin/true", ""));
}

}  // namespace
}  // namespace quire
