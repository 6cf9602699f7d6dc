/*
 * Exercises the printer port through its public calls: first the conversion of status lines to a
 * status byte, then whole jobs sent to files, devices and shell commands. The open port is state
 * outside the fixture, so the fixture resets the headless platform before each test and closes the
 * port after it. The job tests follow one order of calls: open a setting, ask for the status,
 * begin a job, print bytes, end the job. Results are read from a scratch file or from the return
 * values.
 */
#include "platform/printer_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
  void SetUp() override { ResetHeadless(); }
  void TearDown() override { ClosePrinterPort(); }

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

TEST_F(PrinterPortTest, EmptyCommandIsNotReady) {
  OpenPrinterPort("|");
  EXPECT_EQ(PrinterStatusAbsent, PrinterPortStatus());
  EXPECT_FALSE(BeginPrinterJob());
}

}  // namespace
}  // namespace quire
