#include "launcher/launch.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <string>
#include <vector>

#include "launcher/launcher_test_fixture.h"

namespace quire {
namespace {

// Years since 1980 go in bits 9 and up, the month in bits 5 to 8 and the day in bits 0 to 4. 15
// May 2026 is 46 << 9 | 5 << 5 | 15 = 0x5CAF.
constexpr uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
// The date fills the high word; the low word is always noon, 12 << 11 = 0x6000.
constexpr uint32_t DosDateTime(int year, int month, int day) {
  return uint32_t{DosDate(year, month, day)} << 16 | 12 << 11;
}

// Each row gives a file's date, the day taken as today, and the answer expected. On 15 May a file
// of the 13th is stale while one of 20 April is not, so the answer does not follow the file's age
// in days.
TEST(IsStaleSwapFileOn, ComparesDayAndMonthOnly) {
  struct Case {
    const char* Name;
    uint32_t File;
    uint16_t Today;
    bool Stale;
  };
  const uint16_t may15 = DosDate(2026, 5, 15);
  const Case cases[] = {
      {"YesterdayIsFresh", DosDateTime(2026, 5, 14), may15, false},
      {"TodayIsFresh", DosDateTime(2026, 5, 15), may15, false},
      {"TwoDaysBackIsStale", DosDateTime(2026, 5, 13), may15, true},
      {"LaterDayOfLastMonthIsFresh", DosDateTime(2026, 4, 20), may15, false},
      {"TwoMonthsBackIsStale", DosDateTime(2026, 3, 10), may15, true},
      {"YearIsNotCompared", DosDateTime(2020, 5, 15), may15, false},
      {"NothingIsStaleOnTheFirstOfJanuary", DosDateTime(2025, 1, 1),
       DosDate(2026, 1, 1), false},
      {"NotEvenLastSummer", DosDateTime(2025, 7, 1), DosDate(2026, 1, 1),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The file goes in with its time in the low word, today as a bare date word.
    EXPECT_EQ(c.Stale, IsStaleSwapFileOn(c.File, c.Today));
  }
}

TEST(PackedDosDateTime, PacksTheLocalDateAndTime) {
  struct tm local = {};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 7;
  local.tm_sec = 41;
  // A negative value lets mktime work out whether summer time applies, so the expected 13:07 holds
  // in any time zone.
  local.tm_isdst = -1;
  // Seconds are stored halved, so 41 becomes 20; the minute starts at bit 5 and the hour at bit
  // 11.
  EXPECT_EQ(uint32_t{DosDate(2026, 5, 15)} << 16 | 13 << 11 | 7 << 5 | 20,
            PackedDosDateTime(mktime(&local)));
}

TEST(SplitParameters, SplitsAtBlanksAfterTheCut) {
  EXPECT_EQ((std::vector<std::string>{"a", "B", "c"}),
            SplitParameters("  a  B c  "));
  EXPECT_TRUE(SplitParameters("   ").empty());
  const std::string longer = std::string(125, 'x') + "yz";
  EXPECT_EQ((std::vector<std::string>{std::string(125, 'x') + "y"}),
            SplitParameters(longer));
  // Characters, not bytes: 125 x and an é.
  EXPECT_EQ((std::vector<std::string>{std::string(125, 'x') + "\xc3\xa9"}),
            SplitParameters(std::string(125, 'x') + "\xc3\xa9\xc3\xa9"));
}

using LocateProgramTest = LauncherTest;

// The result carries the spelling found on disk, not the one asked for. The three requests are
// found through PATH, from the current directory and by an absolute path.
TEST_F(LocateProgramTest, FindsWithoutRegardToCase) {
  const std::string tool = MakeFile("bin/Tool", "", 0755);
  EXPECT_EQ(tool, LocateProgram("TOOL").Path);
  const std::string nested = MakeFile("Sub/Dir/Run.sh", "", 0755);
  EXPECT_EQ(nested, LocateProgram("SUB/DIR/RUN.SH").Path);
  EXPECT_EQ(nested, LocateProgram(Root + "/sub/dir/run.sh").Path);
}

TEST_F(LocateProgramTest, TriesComThenExeOnlyWithoutAnExtension) {
  const std::string exe = MakeFile("bin/demo.exe", "", 0755);
  LocatedProgram found = LocateProgram("DEMO");
  EXPECT_TRUE(found.Found);
  EXPECT_EQ(exe, found.Path);
  // demo.exe is still there, so this result shows that .com is tried before .exe.
  const std::string com = MakeFile("bin/demo.com", "", 0755);
  EXPECT_EQ(com, LocateProgram("DEMO").Path);
  LocatedProgram missing = LocateProgram("DEMO.BAT");
  EXPECT_FALSE(missing.Found);
  // A failed search hands back the name as it was given.
  EXPECT_EQ("DEMO.BAT", missing.Path);
}

TEST_F(LocateProgramTest, CurrentDirectoryThenPathInOrder) {
  const std::string first = MakeFile("one/tool", "", 0755);
  MakeFile("two/tool", "", 0755);
  // The first directory does not exist and must be passed over; of the two that hold the tool, the
  // earlier one wins.
  setenv("PATH", (Root + "/none:" + Root + "/one:" + Root + "/two").c_str(), 1);
  EXPECT_EQ(first, LocateProgram("TOOL").Path);
  const std::string here = MakeFile("TOOL", "", 0755);
  EXPECT_EQ(here, LocateProgram("TOOL").Path);
}

TEST_F(LocateProgramTest, AlongPathOnlyFilesThatMayBeExecutedCount) {
  MakeFile("one/Date", "not a program", 0644);
  const std::string date = MakeFile("two/date", "", 0755);
  setenv("PATH", (Root + "/one:" + Root + "/two").c_str(), 1);
  EXPECT_EQ(date, LocateProgram("DATE").Path);
  MakeFile("one/tool.exe", "", 0600);
  EXPECT_FALSE(LocateProgram("TOOL").Found);
}

TEST_F(LocateProgramTest, DirectoryHereIsTakenAlongPathIsNot) {
  // Along PATH only files count; in the current directory any entry does,
  // and its start then fails.
  MakeDirectory("bin/tool");
  EXPECT_FALSE(LocateProgram("TOOL").Found);
  const std::string here = MakeDirectory("Tool");
  EXPECT_EQ(here, LocateProgram("TOOL").Path);
}

using SwapFileTest = LauncherTest;

// Makes the swap file `name` in the temporary directory, dated `day` May
// 2026.
void MakeSwapFile(const std::string& path, int day) {
  // The temporary stream is closed at the end of this statement, before utimes runs. A later write
  // would set the file's time to now again.
  std::ofstream(path) << "image";
  struct tm local = {};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 4;
  local.tm_mday = day;
  // At noon, an hour's shift of the clock cannot move the file to another day.
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  utimes(path.c_str(), times);
}

TEST_F(SwapFileTest, FreshNameInTheTemporaryDirectory) {
  EXPECT_EQ(Root + "/tmp/zkswap1.$$$",
            ChooseSwapFilePathOn(DosDate(2026, 5, 15)));
  EXPECT_EQ("zkswap1.$$$", SwapFileName);
}

// The file is five days old on 15 May. It is removed, and its name is used again instead of moving
// on to digit 2.
TEST_F(SwapFileTest, StaleFileIsDeletedAndTheDigitStays) {
  MakeSwapFile(Root + "/tmp/zkswap1.$$$", 10);
  EXPECT_EQ(Root + "/tmp/zkswap1.$$$",
            ChooseSwapFilePathOn(DosDate(2026, 5, 15)));
  EXPECT_FALSE(Exists("tmp/zkswap1.$$$"));
  EXPECT_EQ("zkswap1.$$$", SwapFileName);
}

TEST_F(SwapFileTest, FreshFileRaisesTheDigitForTheRestOfTheRun) {
  MakeSwapFile(Root + "/tmp/zkswap1.$$$", 15);
  EXPECT_EQ(Root + "/tmp/zkswap2.$$$",
            ChooseSwapFilePathOn(DosDate(2026, 5, 15)));
  EXPECT_TRUE(Exists("tmp/zkswap1.$$$"));
  // With zkswap1 gone its name is free again, yet the second call must stay at 2.
  std::filesystem::remove(Root + "/tmp/zkswap1.$$$");
  EXPECT_EQ(Root + "/tmp/zkswap2.$$$",
            ChooseSwapFilePathOn(DosDate(2026, 5, 15)));
}

TEST_F(SwapFileTest, StaleFileThatCannotBeDeletedIsPassedBy) {
  // A directory with something in it cannot be unlinked, even by root.
  MakeFile("tmp/zkswap1.$$$/inside", "");
  // The times are set after the inner file is made, because adding an entry to a directory renews
  // its modification time.
  const struct timeval old[2] = {{0, 0}, {0, 0}};
  utimes((Root + "/tmp/zkswap1.$$$").c_str(), old);
  EXPECT_EQ(Root + "/tmp/zkswap2.$$$",
            ChooseSwapFilePathOn(DosDate(2026, 5, 15)));
}

TEST_F(SwapFileTest, EveryDigitTakenGivesNoPath) {
  // All nine names are taken by files dated today, so none may be deleted to make room.
  for (char digit = '1'; digit <= '9'; ++digit) {
    MakeSwapFile(Root + "/tmp/zkswap" + digit + ".$$$", 15);
  }
  EXPECT_EQ("", ChooseSwapFilePathOn(DosDate(2026, 5, 15)));
  // The digit stops at 9, and the file of that name keeps its contents.
  EXPECT_EQ("zkswap9.$$$", SwapFileName);
  EXPECT_EQ("image", Read("tmp/zkswap9.$$$"));
}

// What the swap hooks were given, for the runs that go through them.
std::vector<std::string> HookCalls;
// What RecordPrepare answers; false sends RunProgram down the in-place path.
bool PrepareAnswer = true;
uint16_t SwappedResult = 0;

bool RecordPrepare(FarAddress, std::string_view path) {
  HookCalls.push_back("prepare " + std::string(path));
  return PrepareAnswer;
}
uint16_t RecordRun(std::string_view path, std::string_view line) {
  HookCalls.push_back("run " + std::string(path) + " [" + std::string(line) +
                      "]");
  return SwappedResult;
}
void RecordRelease() {
  HookCalls.push_back("release");
}
bool CanSwapHere(FarAddress) {
  return true;
}

class RunProgramTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    HookCalls.clear();
    PrepareAnswer = true;
    SwappedResult = 0;
    CanSwapHook = CanSwapHere;
    PrepareSwapHook = RecordPrepare;
    RunSwappedHook = RecordRun;
    ReleaseSwapHook = RecordRelease;
  }
};

TEST_F(RunProgramTest, SwapsWhenTheKernelIsPrepared) {
  // The swapped run must get the line unsplit, with both blanks; release must follow the run.
  RunProgram({.Path = "/bin/prog", .Found = true}, "a  b", false);
  EXPECT_EQ((std::vector<std::string>{"prepare " + Root + "/tmp/zkswap1.$$$",
                                      "run /bin/prog [a  b]", "release"}),
            HookCalls);
  EXPECT_EQ(0, LaunchResult);
}

TEST_F(RunProgramTest, InPlaceWhenNotPreparedOrNoSwap) {
  const std::string script = MakeScript("bin/prog", "out");
  PrepareAnswer = false;
  RunProgram({.Path = script, .Found = true}, " one  two ", false);
  // Run in place, the line is split into separate arguments, and the script writes one per line.
  EXPECT_EQ("one\ntwo\n", Read("out"));
  // Only prepare was called: after a refusal there is nothing to run swapped or to release.
  EXPECT_EQ(1u, HookCalls.size());
  // No swap: the hooks are not asked, but the swap file is still chosen.
  MakeSwapFile(Root + "/tmp/zkswap1.$$$", 1);
  SwapFileName = StartSwapFileName;
  HookCalls.clear();
  RunProgram({.Path = script, .Found = true}, "three", true);
  EXPECT_TRUE(HookCalls.empty());
  EXPECT_EQ("three\n", Read("out"));
  EXPECT_EQ(0, LaunchResult);
}

TEST_F(RunProgramTest, NoSwapFileIsTouchedByAKernelThatNeverSwaps) {
  // This system's kernel, as start-up puts it in.
  ResetSwapKernel();
  CanSwapHook = CanSwap;
  PrepareSwapHook = PrepareSwap;
  RunSwappedHook = RunSwapped;
  ReleaseSwapHook = ReleaseSwap;
  // Someone else's files of the swap file's names: one of today, one stale
  // on every day but the first two of a month.
  std::ofstream(Root + "/tmp/zkswap1.$$$") << "image";
  MakeSwapFile(Root + "/tmp/zkswap2.$$$", 1);
  const std::string script = MakeScript("bin/prog", "out");
  for (bool noSwap : {false, true}) {
    RunProgram({.Path = script, .Found = true}, "ran", noSwap);
    EXPECT_EQ("ran\n", Read("out"));
    EXPECT_EQ(0, LaunchResult);
  }
  EXPECT_EQ("image", Read("tmp/zkswap1.$$$"));
  EXPECT_EQ("image", Read("tmp/zkswap2.$$$"));
  EXPECT_EQ(StartSwapFileName, SwapFileName);
}

TEST_F(RunProgramTest, FailedStartsAndMissingPrograms) {
  PrepareAnswer = false;
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The file is executable but holds no valid program, which gives 11.
  RunProgram({.Path = MakeFile("junk",
                               "\x7f"
                               "ELFjunk",
                               0755),
              .Found = true},
             "", false);
  EXPECT_EQ(11, LaunchResult);
  // A directory counts as found, but starting it fails with 5.
  RunProgram({.Path = MakeDirectory("dir"), .Found = true}, "", false);
  EXPECT_EQ(5, LaunchResult);
  // With Found false the result is 2.
  RunProgram({.Path = "MISSING", .Found = false}, "", false);
  EXPECT_EQ(2, LaunchResult);
}

}  // namespace
}  // namespace quire
