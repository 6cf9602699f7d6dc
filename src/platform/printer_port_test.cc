#include "platform/printer_port.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/child_process.h"
#include "platform/headless/headless.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

struct StatusCase {
  const char* Name;
  uint8_t Lines;  // As the parallel port's status register has them.
  uint8_t Expected;
};

// Busy is already inverted on the port; acknowledge and error are not.
const StatusCase StatusCases[] = {
    {"ReadyAndIdle", 0xD8, 0x90},
    {"AcknowledgePulse", 0x98, 0xD0},
    {"Busy", 0x58, 0x10},
    {"OutOfPaper", 0xF8, 0xB0},
    {"OffLine", 0xC8, 0x80},
    {"ErrorLineLow", 0xD0, 0x98},
    {"UnusedLowBitsDropped", 0xDF, 0x90},
};

// The expected byte is the input with bits 0x40 and 0x08 flipped and the three low bits cleared:
// 0xD8 becomes 0x90, and 0xDF gives the same.
TEST(PcPrinterStatus, TurnsStatusLinesIntoTheBiosByte) {
  for (const StatusCase& c : StatusCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, PcPrinterStatus(c.Lines));
  }
}

class PrinterPortTest : public testing::Test {
 protected:
  // A job that waits for ever ends the test instead of hanging the suite.
  void SetUp() override {
    ResetHeadless();
    alarm(30);
  }
  void TearDown() override {
    ClosePrinterPort();
    alarm(0);
    ClearKeyScript();
  }

  // The pid a command wrote into `name`, once it is there.
  pid_t PidIn(const char* name) const {
    for (int k = 0; k < 400; ++k) {
      const std::string text = Contents(Path(name));
      if (!text.empty() && text.back() == '\n') {
        return static_cast<pid_t>(std::stol(text));
      }
      struct timespec tick = {.tv_sec = 0, .tv_nsec = 5000000};
      nanosleep(&tick, nullptr);
    }
    return -1;
  }

  // Whether process `pid` has ended: no longer there, or a zombie that
  // nobody has reaped yet.
  static bool Gone(pid_t pid) {
    if (pid <= 0) {
      return false;
    }
    if (kill(pid, 0) != 0) {
      return true;
    }
    const std::string stat = Contents("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() &&
           stat[end + 2] == 'Z';
  }

  std::string Path(const char* name) const { return Scratch.File(name); }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // One whole job: begin, the bytes, end.
  static bool PrintJob(std::string_view bytes) {
    if (!BeginPrinterJob()) {
      return false;
    }
    bool sent = PrintBytes(bytes);
    // EndPrinterJob comes first in the condition so that a job whose bytes failed is still ended;
    // with sent first, the short circuit would leave it open.
    return EndPrinterJob() && sent;
  }

  ScratchDirectory Scratch;
};

TEST_F(PrinterPortTest, FileIsCreatedOnTheFirstJobAndAppendedTo) {
  const std::string file = Path("printer.out");
  OpenPrinterPort(file.c_str());
  // Opening alone creates nothing; the status query below is what makes the file appear, before
  // any job.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(PrintJob("first\r\n"));
  EXPECT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(PrintJob(std::string("\x1B\x43\x42", 3)));
  EXPECT_EQ("first\r\n\x1B\x43\x42", Contents(file));
}

TEST_F(PrinterPortTest, ExistingFileKeepsWhatItHeld) {
  const std::string file = Path("printer.out");
  std::ofstream(file) << "before\n";
  OpenPrinterPort(file.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(PrintJob("after"));
  EXPECT_EQ("before\nafter", Contents(file));
}

TEST_F(PrinterPortTest, BytesAreWrittenAKilobyteAtATime) {
  const std::string file = Path("printer.out");
  OpenPrinterPort(file.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  ASSERT_TRUE(BeginPrinterJob());
  // One byte short of a full buffer, so nothing reaches the file. Of the next two bytes, b fills
  // the buffer and forces a write, and c waits for the flush.
  EXPECT_TRUE(PrintBytes(std::string(PrinterBufferSize - 1, 'a')));
  EXPECT_EQ(0u, std::filesystem::file_size(file));
  EXPECT_TRUE(PrintBytes("bc"));
  EXPECT_EQ(PrinterBufferSize, std::filesystem::file_size(file));
  EXPECT_TRUE(FlushPrinter());
  EXPECT_EQ(PrinterBufferSize + 1, std::filesystem::file_size(file));
  EXPECT_TRUE(EndPrinterJob());
}

TEST_F(PrinterPortTest, FileThatCannotBeOpenedIsNotReady) {
  const std::string file = Path("missing/printer.out");
  OpenPrinterPort(file.c_str());
  EXPECT_EQ(PrinterStatusAbsent, PrinterPortStatus());
  EXPECT_FALSE(BeginPrinterJob());
}

TEST_F(PrinterPortTest, DirectoryIsNoPrinter) {
  OpenPrinterPort(Scratch.Path().c_str());
  EXPECT_EQ(PrinterStatusAbsent, PrinterPortStatus());
  EXPECT_FALSE(BeginPrinterJob());
  EXPECT_TRUE(std::filesystem::is_directory(Scratch.Path()));
}

TEST_F(PrinterPortTest, NoSettingAndNoLp0IsNoPrinter) {
  struct stat info;
  if (stat("/dev/lp0", &info) == 0) {
    GTEST_SKIP() << "this machine has /dev/lp0";
  }
  OpenPrinterPort(nullptr);
  EXPECT_EQ(PrinterStatusAbsent, PrinterPortStatus());
  OpenPrinterPort("");
  EXPECT_EQ(PrinterStatusAbsent, PrinterPortStatus());
}

TEST_F(PrinterPortTest, DeviceWithoutStatusQueryIsReadyWhileOpen) {
  OpenPrinterPort("/dev/null");
  EXPECT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(PrintJob(std::string(3000, 'x')));
}

struct DeviceCase {
  const char* Name;
  StatusQuery Query;
  uint8_t Lines;  // As a USB printer reports them: no busy line.
  uint8_t Expected;
};

// The expected bytes follow from the parallel port rule once 0xC0 is added to the lines: 0x18
// becomes 0xD8, which gives 0x90.
const DeviceCase DeviceCases[] = {
    {"UsbPrinterReady", StatusQuery::Answered, 0x18, 0x90},
    {"UsbPrinterOutOfPaper", StatusQuery::Answered, 0x38, 0xB0},
    {"UsbPrinterOffLine", StatusQuery::Answered, 0x08, 0x80},
    {"UsbPrinterError", StatusQuery::Answered, 0x10, 0x98},
    {"QueryFails", StatusQuery::Failed, 0, PrinterStatusAbsent},
};

TEST_F(PrinterPortTest, DeviceStatusComesFromItsStatusLines) {
  OpenPrinterPort("/dev/null");
  for (const DeviceCase& c : DeviceCases) {
    SCOPED_TRACE(c.Name);
    ScriptedStatusQuery = c.Query;
    ScriptedStatusLines = c.Lines;
    EXPECT_EQ(c.Expected, PrinterPortStatus());
  }
}

TEST_F(PrinterPortTest, FailedWriteFailsTheJobAndSendsNothingMore) {
  OpenPrinterPort("/dev/full");
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  ASSERT_TRUE(BeginPrinterJob());
  // /dev/full opens normally but refuses writes as a full device does. Five bytes only reach the
  // buffer, so the failure first shows at the flush and then sticks until the job ends.
  EXPECT_TRUE(PrintBytes("short"));
  EXPECT_FALSE(FlushPrinter());
  EXPECT_FALSE(PrintBytes("more"));
  EXPECT_FALSE(EndPrinterJob());
  // The next job starts afresh.
  ASSERT_TRUE(BeginPrinterJob());
  EXPECT_FALSE(PrintBytes(std::string(PrinterBufferSize, 'x')));
  EXPECT_FALSE(EndPrinterJob());
}

TEST_F(PrinterPortTest, CommandTakesEachJobOnItsInput) {
  const std::string file = Path("jobs.out");
  // The word end is written only after cat has seen the end of its input, so it marks where one
  // job closed. The last two echoes go to the command's own output and error.
  const std::string setting = "|cat >> '" + file + "'; echo end >> '" + file +
                              "'; echo noise; echo noise >&2";
  OpenPrinterPort(setting.c_str());
  EXPECT_EQ(PrinterStatusReady, PrinterPortStatus());
  // The command would have created the file, so its absence shows that neither opening nor the
  // status query ran it.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(PrintJob("one\r\n"));
  EXPECT_TRUE(PrintJob(std::string(5000, 'z')));
  EXPECT_EQ("one\r\nend\n" + std::string(5000, 'z') + "end\n", Contents(file));
}

TEST_F(PrinterPortTest, CommandThatEndsEarlyIsAFailedWrite) {
  // The exit status is zero, so the failure has to come from the writes themselves.
  OpenPrinterPort("|exit 0");
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  ASSERT_TRUE(BeginPrinterJob());
  // More than a pipe holds, so that the writes meet the closed end.
  bool sent = true;
  for (int k = 0; k < 1024 && sent; ++k) {
    sent = PrintBytes(std::string(PrinterBufferSize, 'x'));
  }
  EXPECT_FALSE(sent);
  EXPECT_FALSE(EndPrinterJob());
}

TEST_F(PrinterPortTest, CommandThatFailsFailsTheJob) {
  // cat takes all the input, so the writes succeed and only the exit status 3 can fail the job.
  OpenPrinterPort("|cat > /dev/null; exit 3");
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_FALSE(PrintJob("page"));
}

// A command that never reads its input: the job's writes wait with the
// keyboard watched, Esc cancels, and the command is ended.
TEST_F(PrinterPortTest, EscEndsACommandThatNeverReads) {
  const std::string setting =
      "|echo $$ > '" + Path("command.pid") + "'; exec sleep 1000";
  OpenPrinterPort(setting.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  pid_t command = -1;
  ScriptKeys({TypedWhileBlocked, Key('q'), TypedWhileBlocked});
  ScriptStep([&] { command = PidIn("command.pid"); });
  ScriptKeys({Key(27)});
  ASSERT_TRUE(BeginPrinterJob());
  // More than a pipe holds: the writes meet a full pipe.
  bool sent = true;
  for (int k = 0; k < 1024 && sent; ++k) {
    sent = PrintBytes(std::string(PrinterBufferSize, 'x'));
  }
  EXPECT_FALSE(sent);
  EXPECT_FALSE(EndPrinterJob());
  EXPECT_TRUE(PrinterJobCancelled());
  EXPECT_TRUE(Gone(command));
  // The Q was thrown away, then Esc answered: the reader waited twice.
  EXPECT_EQ(2, BlockedWaitCount);
  EXPECT_FALSE(KeyScriptRanOut);
}

// A command that reads everything but never ends: the wait for it watches
// the keyboard, and Esc ends it.
TEST_F(PrinterPortTest, EscEndsACommandThatNeverEnds) {
  const std::string setting = "|echo $$ > '" + Path("command.pid") +
                              "'; cat > /dev/null; exec sleep 1000";
  OpenPrinterPort(setting.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  pid_t command = -1;
  ScriptKeys({TypedWhileBlocked});
  ScriptStep([&] { command = PidIn("command.pid"); });
  ScriptKeys({Key(27)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PrintJob("a small job\r\n"));
  EXPECT_TRUE(Gone(command));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// SIGTERM first; one that ignores it gets SIGKILL after the grace.
TEST_F(PrinterPortTest, CommandThatIgnoresTermIsKilled) {
  const std::string setting =
      "|trap '' TERM; echo $$ > '" + Path("command.pid") + "'; exec sleep 1000";
  OpenPrinterPort(setting.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  pid_t command = -1;
  ScriptKeys({TypedWhileBlocked});
  ScriptStep([&] { command = PidIn("command.pid"); });
  ScriptKeys({Key(27)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PrintJob("page"));
  EXPECT_TRUE(Gone(command));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(ChildEndGraceMs));
}

// Everything the command started goes with it: it has a group of its own.
TEST_F(PrinterPortTest, CancelEndsWhatTheCommandStarted) {
  const std::string setting =
      "|sleep 1000 & echo $! > '" + Path("started.pid") + "'; wait";
  OpenPrinterPort(setting.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  pid_t started = -1;
  ScriptKeys({TypedWhileBlocked});
  ScriptStep([&] { started = PidIn("started.pid"); });
  ScriptKeys({Key(27)});
  EXPECT_FALSE(PrintJob("page"));
  // Not our child: it is gone once its shell's init has reaped it.
  bool gone = false;
  for (int k = 0; k < 400 && !gone; ++k) {
    gone = Gone(started);
    struct timespec tick = {.tv_sec = 0, .tv_nsec = 5000000};
    nanosleep(&tick, nullptr);
  }
  EXPECT_TRUE(gone);
}

// A reader that is killed (SIGKILL: no handler of its own runs) takes its
// print command along: nobody else would end it.
TEST_F(PrinterPortTest, CommandDoesNotOutliveAKilledReader) {
  const std::string setting =
      "|echo $$ > '" + Path("command.pid") + "'; exec sleep 1000";
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    OpenPrinterPort(setting.c_str());
    if (BeginPrinterJob()) {
      PidIn("command.pid");
    }
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(reader, waitpid(reader, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  const pid_t command = PidIn("command.pid");
  ASSERT_GT(command, 0);
  // Not our child: it is gone once init has reaped it.
  bool gone = false;
  for (int k = 0; k < 400 && !gone; ++k) {
    gone = Gone(command);
    struct timespec tick = {.tv_sec = 0, .tv_nsec = 5000000};
    nanosleep(&tick, nullptr);
  }
  if (!gone) {
    kill(command, SIGKILL);
  }
  EXPECT_TRUE(gone);
}

// A file printer is opened for each job: after it was moved away, the next
// job makes a new file.
TEST_F(PrinterPortTest, FileIsOpenedAgainForEachJob) {
  const std::string file = Path("printer.out");
  const std::string rotated = Path("printer.out.1");
  OpenPrinterPort(file.c_str());
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(PrintJob("first"));
  ASSERT_EQ(0, rename(file.c_str(), rotated.c_str()));
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(PrintJob("second"));
  EXPECT_EQ("first", Contents(rotated));
  EXPECT_EQ("second", Contents(file));
  // Deleted between jobs: the same.
  ASSERT_EQ(0, unlink(file.c_str()));
  ASSERT_EQ(PrinterStatusReady, PrinterPortStatus());
  EXPECT_TRUE(PrintJob("third"));
  EXPECT_EQ("third", Contents(file));
}

TEST_F(PrinterPortTest, EmptyCommandIsNotReady) {
  OpenPrinterPort("|");
  EXPECT_EQ(PrinterStatusAbsent, PrinterPortStatus());
  EXPECT_FALSE(BeginPrinterJob());
}

}  // namespace
}  // namespace quire
