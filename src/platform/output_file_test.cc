#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/disk_log.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

// A string and not a char, so that "old" + CtrlZ joins text; with a char it would be pointer
// arithmetic. It must stand above AppendCases, which is built from it at start-up in file order.
const std::string CtrlZ(1, '\x1A');

class OutputFileTest : public testing::Test {
 protected:
  std::string Path(const char* name) const { return Scratch.File(name); }

  // A file that cannot be opened also reads as an empty string.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream is closed at the end of the statement, so the bytes are there for the
  // next call. An existing file is truncated, which lets the append loops reuse one name.
  static void Make(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The names in the scratch folder, so that a left-over file shows.
  int Entries() const {
    int count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(Scratch.Path())) {
      (void)entry;
      ++count;
    }
    return count;
  }

  // Opens `name`, writes `bytes` and finishes; false if any step failed.
  static bool Send(const std::string& name, OutputMode mode,
                   const std::string& bytes) {
    OutputFile file;
    if (!OpenOutputFile(name, mode, &file)) {
      return false;
    }
    // The result is kept so that the file is finished even after a failed write.
    bool written = WriteOutputFile(file, bytes);
    return FinishOutputFile(file) && written;
  }

  // Opens `name`, writes `bytes` and cancels.
  static void SendAndCancel(const std::string& name, OutputMode mode,
                            const std::string& bytes) {
    OutputFile file;
    // A failed ASSERT_TRUE returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(OpenOutputFile(name, mode, &file));
    EXPECT_TRUE(WriteOutputFile(file, bytes));
    CancelOutputFile(file);
  }

  ScratchDirectory Scratch;
};

TEST_F(OutputFileTest, NewFileIsWrittenOrDeletedWhenCancelled) {
  const std::string name = Path("new.txt");
  EXPECT_FALSE(OutputNameExists(name));
  EXPECT_TRUE(Send(name, OutputMode::Create, "text\n"));
  EXPECT_EQ("text\n", Contents(name));
  const std::string other = Path("other.txt");
  SendAndCancel(other, OutputMode::Create, std::string(5000, 'x'));
  EXPECT_FALSE(OutputNameExists(other));
}

TEST_F(OutputFileTest, CreateNeverTakesAnExistingName) {
  const std::string name = Path("old.txt");
  Make(name, "old");
  OutputFile file;
  EXPECT_FALSE(OpenOutputFile(name, OutputMode::Create, &file));
  EXPECT_EQ("old", Contents(name));
  // A symbolic link that leads nowhere exists too, and is not followed.
  const std::string link = Path("dangling");
  ASSERT_EQ(0, symlink(Path("nowhere").c_str(), link.c_str()));
  // The link itself counts as the name, though its target is missing.
  EXPECT_TRUE(OutputNameExists(link));
  EXPECT_FALSE(OpenOutputFile(link, OutputMode::Create, &file));
  // Had the open followed the link, it would have created this target.
  EXPECT_FALSE(OutputNameExists(Path("nowhere")));
}

struct AppendCase {
  const char* Name;
  std::string Before;
  std::string After;  // Once "new" is appended.
};

// Before is also what a cancelled append must restore. The two long cases sit on either side of
// the 128-byte limit: with 128 b's the file has 130 bytes, its last 128 start at offset 2, and the
// Ctrl+Z at offset 1 is kept as text. With 127 b's it has 129 bytes, the last 128 start at offset
// 1, and the cut is made there.
const AppendCase AppendCases[] = {
    {"NoCtrlZKeepsAll", "old\n", "old\nnew"},
    {"CutAtTheFirstCtrlZ", "old" + CtrlZ + "tail" + CtrlZ, "oldnew"},
    {"CtrlZAsTheLastByte", "old" + CtrlZ, "oldnew"},
    {"CtrlZBeforeTheLast128BytesStays", "a" + CtrlZ + std::string(128, 'b'),
     "a" + CtrlZ + std::string(128, 'b') + "new"},
    {"CtrlZJustInsideTheLast128Bytes", "a" + CtrlZ + std::string(127, 'b'),
     "anew"},
    {"EmptyFile", "", "new"},
};

TEST_F(OutputFileTest, AppendCutsAtACtrlZNearTheEnd) {
  for (const AppendCase& c : AppendCases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Path("append.txt");
    Make(name, c.Before);
    EXPECT_TRUE(Send(name, OutputMode::Append, "new"));
    EXPECT_EQ(c.After, Contents(name));
  }
}

TEST_F(OutputFileTest, CancelledAppendPutsBackWhatWasCut) {
  for (const AppendCase& c : AppendCases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Path("append.txt");
    Make(name, c.Before);
    // Cancelling has to remove the added bytes and also bring back the Ctrl+Z and what followed
    // it. In CutAtTheFirstCtrlZ that means all 9 bytes, not the 3 that the cut leaves.
    SendAndCancel(name, OutputMode::Append, std::string(3000, 'x'));
    EXPECT_EQ(c.Before, Contents(name));
  }
}

// A file already past the file-size limit takes no text, and what its
// Ctrl-Z cut would have taken off it is still there afterwards: bytes past
// the limit could not be written back. Run in a child process with the
// limit set there.
void AppendPastTheLimit(const std::string& name, const std::string& before) {
  struct rlimit limit = {.rlim_cur = 4096, .rlim_max = 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);
  OutputFile file;
  bool right = OpenOutputFile(name, OutputMode::Append, &file);
  if (right) {
    WriteOutputFile(file, std::string(2000, 'x'));
    right = !FinishOutputFile(file);
  }
  std::ifstream in(name, std::ios::binary);
  const std::string after(std::istreambuf_iterator<char>(in), {});
  std::_Exit(right && after == before ? 0 : 1);
}

TEST_F(OutputFileTest, FailedAppendPastTheLimitKeepsTheCutTail) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* Name;
    std::size_t Kept;  // Bytes before the Ctrl-Z.
  } cases[] = {
      {"WholeFilePastTheLimit", 5000},
      {"TailAcrossTheLimit", 4090},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Path("append.txt");
    const std::string before =
        std::string(c.Kept, 'a') + CtrlZ + "tail after the mark";
    Make(name, before);
    EXPECT_EXIT(AppendPastTheLimit(name, before), testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(before, Contents(name));
  }
}

TEST_F(OutputFileTest, OverwriteReplacesTheFileWithItsPermissions) {
  const std::string name = Path("old.txt");
  Make(name, "old text that is longer");
  ASSERT_EQ(0, chmod(name.c_str(), 0640));
  ClearDiskLog();
  EXPECT_TRUE(Send(name, OutputMode::Overwrite, "new"));
  EXPECT_EQ("", CheckDurablyReplaced(name));
  EXPECT_EQ("new", Contents(name));
  struct stat info;
  ASSERT_EQ(0, stat(name.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(1, Entries());
}

TEST_F(OutputFileTest, CancelledOrFailedOverwriteLeavesTheOldFile) {
  const std::string name = Path("old.txt");
  Make(name, "old");
  SendAndCancel(name, OutputMode::Overwrite, std::string(3000, 'x'));
  EXPECT_EQ("old", Contents(name));
  EXPECT_EQ(1, Entries());
  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(name, OutputMode::Overwrite, &file));
  EXPECT_TRUE(WriteOutputFile(file, std::string(3000, 'x')));
  // Abandoning after successful writes stands in for a failed job: the old text must survive it
  // just as it survives a cancel.
  AbandonOutputFile(file);
  EXPECT_EQ("old", Contents(name));
  EXPECT_EQ(1, Entries());
}

TEST_F(OutputFileTest, ReadOnlyFileIsNotReplaced) {
  // Permission bits do not stop root, so both opens below could succeed.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may write any file";
  }
  const std::string name = Path("read-only.txt");
  Make(name, "old");
  ASSERT_EQ(0, chmod(name.c_str(), 0444));
  OutputFile file;
  EXPECT_FALSE(OpenOutputFile(name, OutputMode::Overwrite, &file));
  EXPECT_FALSE(OpenOutputFile(name, OutputMode::Append, &file));
  EXPECT_EQ("old", Contents(name));
  EXPECT_EQ(1, Entries());
}

TEST_F(OutputFileTest, OverwriteThroughALinkReplacesItsTarget) {
  const std::string target = Path("target.txt");
  const std::string link = Path("link.txt");
  Make(target, "old");
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  EXPECT_TRUE(Send(link, OutputMode::Overwrite, "new"));
  // is_symlink looks at the name itself, so this fails if the link was replaced by a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ("new", Contents(target));
  EXPECT_EQ(2, Entries());
}

TEST_F(OutputFileTest, FullDeviceIsWrittenInPlaceAndFails) {
  for (OutputMode mode : {OutputMode::Overwrite, OutputMode::Append}) {
    OutputFile file;
    ASSERT_TRUE(OpenOutputFile("/dev/full", mode, &file));
    EXPECT_EQ(OutputFileKind::InPlace, file.Kind);
    // Five bytes stay in the buffer, so the write succeeds and the full device is noticed only
    // when finishing sends them. A whole buffer, as below, is sent at once and fails in the write
    // itself.
    EXPECT_TRUE(WriteOutputFile(file, "short"));
    EXPECT_FALSE(FinishOutputFile(file));
    ASSERT_TRUE(OpenOutputFile("/dev/full", mode, &file));
    EXPECT_FALSE(WriteOutputFile(file, std::string(OutputBufferSize, 'x')));
    AbandonOutputFile(file);
  }
  // Replacing the name instead of writing in place would have left a regular file here.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(OutputFileTest, BytesAreWrittenAKilobyteAtATime) {
  const std::string name = Path("new.txt");
  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(name, OutputMode::Create, &file));
  EXPECT_TRUE(WriteOutputFile(file, std::string(OutputBufferSize - 1, 'a')));
  // One byte short of a full buffer, nothing has reached the file yet. The next two bytes make
  // OutputBufferSize + 1: one full buffer is written and the last byte waits for the finish.
  EXPECT_EQ(0u, std::filesystem::file_size(name));
  EXPECT_TRUE(WriteOutputFile(file, "bc"));
  EXPECT_EQ(OutputBufferSize, std::filesystem::file_size(name));
  EXPECT_TRUE(FinishOutputFile(file));
  EXPECT_EQ(OutputBufferSize + 1, std::filesystem::file_size(name));
}

TEST_F(OutputFileTest, FifoIsWrittenInPlaceOnlyWithAReader) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  OutputFile file;
  // Without a reader it fails at once instead of waiting for one.
  EXPECT_FALSE(OpenOutputFile(fifo, OutputMode::Overwrite, &file));
  // Opening for reading with O_NONBLOCK returns at once even without a writer, so one thread can
  // hold both ends.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(Send(fifo, OutputMode::Overwrite, "through"));
  char got[16] = {};
  // The 7 bytes wait in the pipe because the reader stayed open. The zeroed array keeps them
  // terminated for the string below.
  EXPECT_EQ(7, read(reader, got, sizeof got));
  EXPECT_EQ("through", std::string(got));
  // A reader that has gone makes a write fail, not the program end.
  close(reader);
  // A reader is needed for the open to succeed; it is closed before the write, which then meets a
  // broken pipe.
  int again = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(again, 0);
  ASSERT_TRUE(OpenOutputFile(fifo, OutputMode::Overwrite, &file));
  close(again);
  EXPECT_FALSE(WriteOutputFile(file, std::string(OutputBufferSize, 'x')));
  AbandonOutputFile(file);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A file with a second link is written in place; its old contents are kept
// aside (beyond OldContentsInMemory in an unnamed file in TMPDIR) and put
// back on a cancel, and nothing is left in TMPDIR either way.
TEST_F(OutputFileTest, LinkedFileIsRewrittenInPlaceAndPutBack) {
  SavedEnvironment saved({"TMPDIR"});
  std::filesystem::create_directory(Path("tmp"));
  setenv("TMPDIR", Path("tmp").c_str(), 1);
  const std::string name = Path("big.txt");
  std::string old(static_cast<std::size_t>(OldContentsInMemory) + 5000, 'o');
  old[100] = '!';
  for (std::size_t size : {std::size_t{5000}, old.size()}) {
    SCOPED_TRACE(size);
    Make(name, old.substr(0, size));
    ASSERT_EQ(0, link(name.c_str(), Path("other.txt").c_str()));
    OutputFile file;
    ASSERT_TRUE(OpenOutputFile(name, OutputMode::Overwrite, &file));
    EXPECT_EQ(OutputFileKind::Rewritten, file.Kind);
    EXPECT_TRUE(WriteOutputFile(file, std::string(3000, 'n')));
    CancelOutputFile(file);
    EXPECT_EQ(old.substr(0, size), Contents(Path("other.txt")));
    EXPECT_TRUE(Send(name, OutputMode::Overwrite, "new"));
    EXPECT_EQ("new", Contents(Path("other.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
    std::filesystem::remove(Path("other.txt"));
  }
}

// The target is what the name led to when looked at.
TEST_F(OutputFileTest, TargetSwappedAfterItWasFoundIsNotOpened) {
  const std::string name = Path("asked.txt");
  Make(name, "asked");
  Make(Path("victim.txt"), "victim");
  const OutputTarget target = FindOutputTarget(name);
  EXPECT_TRUE(target.Exists);
  ASSERT_EQ(0, rename(name.c_str(), Path("moved.txt").c_str()));
  ASSERT_EQ(0, symlink(Path("victim.txt").c_str(), name.c_str()));
  for (OutputMode mode : {OutputMode::Append, OutputMode::Overwrite}) {
    OutputFile file;
    EXPECT_FALSE(OpenOutputFile(target, mode, &file));
  }
  EXPECT_EQ("victim", Contents(Path("victim.txt")));
  // A dangling link is found as one, and nothing is made through it.
  ASSERT_EQ(0, symlink(Path("nowhere").c_str(), Path("dangling").c_str()));
  const OutputTarget dangling = FindOutputTarget(Path("dangling"));
  EXPECT_TRUE(dangling.Dangling);
  OutputFile file;
  EXPECT_FALSE(OpenOutputFile(dangling, OutputMode::Overwrite, &file));
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
}

TEST(ExpandHome, OnlyALeadingTildeIsTheHomeDirectory) {
  SavedEnvironment saved({"HOME"});
  setenv("HOME", "/home/reader", 1);
  EXPECT_EQ("/home/reader/notes.txt", ExpandHome("~/notes.txt"));
  EXPECT_EQ("/home/reader", ExpandHome("~"));
  EXPECT_EQ("~other/notes.txt", ExpandHome("~other/notes.txt"));
  EXPECT_EQ("a/~/b", ExpandHome("a/~/b"));
  EXPECT_EQ("notes~", ExpandHome("notes~"));
  unsetenv("HOME");
  EXPECT_EQ("~/notes.txt", ExpandHome("~/notes.txt"));
}

TEST_F(OutputFileTest, NameInAMissingFolderCannotBeCreated) {
  OutputFile file;
  EXPECT_FALSE(
      OpenOutputFile(Path("missing/new.txt"), OutputMode::Create, &file));
  // The missing folder must not be created on the way.
  EXPECT_EQ(0, Entries());
}

}  // namespace
}  // namespace quire
