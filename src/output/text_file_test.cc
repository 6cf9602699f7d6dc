#include "output/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/line_decoding.h"
#include "output/output_test_fixture.h"
#include "platform/headless/headless.h"
#include "tests/support/line_bytes.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

// The mark with which DOS programs may end a text file; what follows it does not count as text.
const std::string CtrlZ(1, '\x1A');

// Sends from a scratch folder that is the current directory, so that names
// are typed as a reader types them.
class TextFileTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // The current directory belongs to the whole process, so relative names lead the command,
    // Contents and Make to the same folder.
    Scratch.MakeCurrent();
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Make(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the command opens it. A file already there is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // T answered with the range key and the name typed over the default ("":
  // the default kept), then `more` keys (the file-exists answer, keys
  // during the sending).
  void Send(PcKey range, const std::string& name,
            std::initializer_list<PcKey> more = {}) {
    ScriptKeys({range});
    ScriptText(name);
    ScriptKeys({Key(KeyEnter)});
    ScriptKeys(more);
    SendToFile();
  }

  ScratchDirectory Scratch;
};

TEST_F(TextFileTest, NewFileHasTwoEmptyLinesThenTheRange) {
  TestBook book = NumberedLines(4);
  book.Lines[1] = Bold + "bold" + Unbold + "\f\xC9";
  book.Lines[2] = "-C-only on the screen";
  book.LeftMargin = 2;
  UseBook(book);
  Send(Key('w'), "out.txt");
  EXPECT_EQ("\n\n  Line 1\n  <bold> ╔\n  Line 4\n", Contents("out.txt"));
  EXPECT_EQ(" . . . sending text to OUT.TXT ",
            PresentedRowText(BottomRow).substr(0, 31));
  // The notice shows the name in capitals, but the setting keeps it as typed.
  EXPECT_EQ("out.txt", FileOutput.FileName);
}

TEST_F(TextFileTest, MarkedBlockGoesOutAlone) {
  UseBook(NumberedLines(30));
  Viewer.BlockMarked = true;
  Viewer.MarkFirst = 5;
  Viewer.MarkLast = 6;
  Send(Key(KeyEnter), "block.txt");
  EXPECT_EQ("\n\nLine 5\nLine 6\n", Contents("block.txt"));
}

// The empty name keeps twice.txt, which exists by then, so one more Enter answers the question
// with A. The appended text brings its own two empty lines.
TEST_F(TextFileTest, AppendIsTheDefaultAndRepeatsTheText) {
  UseBook(NumberedLines(1));
  Send(Key('w'), "twice.txt");
  Send(Key('w'), "", {Key(KeyEnter)});
  EXPECT_EQ("\n\nLine 1\n\n\nLine 1\n", Contents("twice.txt"));
  EXPECT_EQ('A', FileOutput.AppendDefault);
}

// New text goes where the mark stood, not behind it. The old line keeps its CR LF, while the new
// ones end in LF alone.
TEST_F(TextFileTest, AppendCutsTheFileAtACtrlZ) {
  UseBook(NumberedLines(1));
  Make("dos.txt", "old text\r\n" + CtrlZ);
  Send(Key('w'), "dos.txt", {Key('a')});
  EXPECT_EQ("old text\r\n\n\nLine 1\n", Contents("dos.txt"));
}

// The second sending takes both the name and O from the first; had it appended, the text would
// stand there twice.
TEST_F(TextFileTest, OverwriteReplacesTheFileAndBecomesTheDefault) {
  UseBook(NumberedLines(1));
  Make("old.txt", "old text\n");
  Send(Key('w'), "old.txt", {Key('o')});
  EXPECT_EQ("\n\nLine 1\n", Contents("old.txt"));
  EXPECT_EQ('O', FileOutput.AppendDefault);
  Send(Key('w'), "", {Key(KeyEnter)});
  EXPECT_EQ("\n\nLine 1\n", Contents("old.txt"));
}

// x is not among the accepted answers and is passed over. Esc then cancels before the file is
// opened. The last letter of the question is the default, set to O beforehand.
TEST_F(TextFileTest, FileExistsQuestionOffersTheDefault) {
  UseBook(NumberedLines(1));
  Make("old.txt", "old text\n");
  FileOutput.AppendDefault = 'O';
  Send(Key('w'), "old.txt", {Key('x'), Key(KeyEsc)});
  EXPECT_EQ(" File already exists, <A>ppend or <O>verwrite ? (or Esc) O ",
            PresentedRowText(BottomRow).substr(0, 59));
  EXPECT_EQ("old text\n", Contents("old.txt"));
}

// Answer is scripted only when Exists is true, as a new file brings no question.
struct EscCase {
  const char* Name;
  bool Exists;
  PcKey Answer;  // To the file-exists question.
  bool Remains;
};

const EscCase EscCases[] = {
    {"NewFileIsDeleted", false, Key('x'), false},
    {"OverwrittenFileStaysAsItWas", true, Key('o'), true},
    {"AppendedFileStaysAsItWas", true, Key('a'), true},
};

TEST_F(TextFileTest, EscWhileSendingLosesNothing) {
  UseBook(NumberedLines(200));
  const std::string before = "kept\r\n" + CtrlZ + "after the mark";
  for (const EscCase& c : EscCases) {
    SCOPED_TRACE(c.Name);
    // The case before may have left its file; without this, Exists would not describe the start of
    // the next one.
    std::filesystem::remove("esc.txt");
    if (c.Exists) {
      Make("esc.txt", before);
    }
    // Three keys are thrown away after the first three lines, then Esc.
    ScriptKeys({Key('w')});
    ScriptText("esc.txt\r");
    if (c.Exists) {
      ScriptKeys({c.Answer});
    }
    ScriptKeys({Key('x'), Key('x'), Key('x'), Key(KeyEsc)});
    SendToFile();
    EXPECT_EQ(c.Remains, std::filesystem::exists("esc.txt"));
    if (c.Remains) {
      EXPECT_EQ(before, Contents("esc.txt"));
    }
    // No new file is left beside it.
    EXPECT_EQ(c.Remains ? 1 : 0,
              std::distance(std::filesystem::directory_iterator(Scratch.Path()),
                            std::filesystem::directory_iterator()));
  }
}

// /dev/full already exists, so o answers the file-exists question first. The last check guards the
// clean-up after the failure, which must not delete or replace a device.
TEST_F(TextFileTest, FullDiskSaysFileWriteError) {
  UseBook(NumberedLines(3));
  // The message waits for a key that the lines' Esc test would take first:
  // the script's Esc stands in for it.
  Send(Key('w'), "/dev/full", {Key('o')});
  EXPECT_EQ("  File write error.  Press any key.  ",
            PresentedRowText(BottomRow).substr(0, 37));
  EXPECT_TRUE(KeyScriptRanOut);
  KeyScriptRanOut = false;
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Nothing exists under this name, so the file-exists question is skipped and opening fails; x then
// ends the message.
TEST_F(TextFileTest, NameThatCannotBeMadeSaysCannotCreate) {
  UseBook(NumberedLines(3));
  Send(Key('w'), "missing/out.txt", {Key('x')});
  EXPECT_EQ("  Cannot create missing/out.txt.  Press any key.  ",
            PresentedRowText(BottomRow).substr(0, 50));
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

// SendToFile stores the text of the prompt before it looks at Cancelled, so the old name survives
// only because PromptLine hands it back on Esc.
TEST_F(TextFileTest, EscAtTheNameKeepsTheOldName) {
  UseBook(NumberedLines(3));
  FileOutput.FileName = "old.txt";
  ScriptKeys({Key('w')});
  ScriptText("new.txt");
  ScriptKeys({Key(KeyEsc)});
  SendToFile();
  EXPECT_EQ("old.txt", FileOutput.FileName);
  EXPECT_FALSE(std::filesystem::exists("new.txt"));
  EXPECT_FALSE(std::filesystem::exists("old.txt"));
}

TEST_F(TextFileTest, SecureModeWritesNothingAndAsksNothing) {
  UseBook(NumberedLines(3));
  setenv("QUIRE_SECURE", "1", 1);
  ScriptKeys({Key('w')});
  SendToFile();
  // The environment is shared by the whole process, so the variable is removed at once. The w must
  // still be waiting, as the command returns before its first question.
  unsetenv("QUIRE_SECURE");
  EXPECT_TRUE(KeyWaiting());
  ClearKeyScript();
  EXPECT_EQ(std::string(80, ' '), RowText(BottomRow));
  EXPECT_TRUE(std::filesystem::is_empty(Scratch.Path()));
}

// The names in the scratch folder, so that a file left behind shows.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ino_t InodeOf(const std::string& path) {
  struct stat info = {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

// A FIFO whose reader never reads: the sending waits for it with the screen
// shown and the keyboard watched, and Esc stops it.
TEST_F(TextFileTest, FifoThatIsNotReadIsWaitedForAndEscStopsIt) {
  alarm(30);  // Waiting for ever would hang the suite: end the test.
  UseBook(NumberedLines(3000));
  ASSERT_EQ(0, mkfifo("fifo", 0600));
  const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  static std::string seen;
  seen.clear();
  BlockedWaitHook = [] { seen = PresentedRowText(25); };
  Send(Key('w'), "fifo", {Key('o'), TypedWhileBlocked, Key(KeyEsc)});
  alarm(0);
  close(reader);
  EXPECT_EQ(1, BlockedWaitCount);
  // What the reader saw while the FIFO took nothing: the sending notice.
  EXPECT_EQ(" . . . sending text to FIFO ", seen.substr(0, 28));
  EXPECT_FALSE(KeyScriptRanOut);
  EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
  EXPECT_EQ(std::vector<std::string>{"fifo"}, Names(Scratch.Path()));
}

// Past the file-size limit: "File write error", and nothing is left behind
// (no half file, no new file beside the old one). Run in a child process of
// its own, with the limit set there.
void SendPastTheLimit(bool ignoreSignal) {
  struct rlimit limit = {.rlim_cur = 2048, .rlim_max = 2048};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
  const std::string kept = "kept\r\n" + CtrlZ + "after the mark";
  std::ofstream("append.txt", std::ios::binary) << kept;
  std::ofstream("over.txt", std::ios::binary) << "old";
  bool right = true;
  struct Case {
    const char* Name;
    PcKey Answer;
  };
  for (const Case& c : {Case{"new.txt", Key('x')}, Case{"append.txt", Key('a')},
                        Case{"over.txt", Key('o')}}) {
    ScriptKeys({Key('w')});
    ScriptText(std::string(c.Name) + "\r");
    if (c.Answer.Ascii != 'x') {
      ScriptKeys({c.Answer});
    }
    ScriptKeys({Key('x')});
    SendToFile();
    if (PresentedRowText(25).substr(0, 37) !=
        "  File write error.  Press any key.  ") {
      fprintf(stderr, "%s: no message\n", c.Name);
      right = false;
    }
  }
  std::ifstream appended("append.txt", std::ios::binary);
  const std::string afterAppend(std::istreambuf_iterator<char>(appended), {});
  std::ifstream over("over.txt", std::ios::binary);
  const std::string afterOverwrite(std::istreambuf_iterator<char>(over), {});
  if (std::filesystem::exists("new.txt") || afterAppend != kept ||
      afterOverwrite != "old" || Names(".").size() != 2) {
    fprintf(stderr, "left behind: %zu names, append %s, overwrite %s\n",
            Names(".").size(), afterAppend == kept ? "kept" : "changed",
            afterOverwrite == "old" ? "kept" : "changed");
    right = false;
  }
  std::_Exit(right ? 0 : 1);
}

TEST_F(TextFileTest, WritePastTheFileSizeLimitIsAFileWriteError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UseBook(NumberedLines(600));
  // SIGXFSZ at its default would end the reader: it is held off.
  EXPECT_EXIT(SendPastTheLimit(false), testing::ExitedWithCode(0), "");
}

TEST_F(TextFileTest, FailedSendingLeavesEveryFileAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UseBook(NumberedLines(600));
  EXPECT_EXIT(SendPastTheLimit(true), testing::ExitedWithCode(0), "");
}

// Overwrite keeps a hard link: the file is written in place.
TEST_F(TextFileTest, OverwriteKeepsAHardLink) {
  UseBook(NumberedLines(2));
  Make("a.txt", "old text\n");
  ASSERT_EQ(0, link("a.txt", "b.txt"));
  const ino_t inode = InodeOf("a.txt");
  Send(Key('w'), "a.txt", {Key('o')});
  EXPECT_EQ("\n\nLine 1\nLine 2\n", Contents("a.txt"));
  EXPECT_EQ("\n\nLine 1\nLine 2\n", Contents("b.txt"));
  EXPECT_EQ(inode, InodeOf("a.txt"));
  // Esc in place puts the old text back.
  UseBook(NumberedLines(200));
  Send(Key('w'), "a.txt", {Key('o'), Key('x'), Key(KeyEsc)});
  EXPECT_EQ("\n\nLine 1\nLine 2\n", Contents("b.txt"));
  EXPECT_EQ(2u, Names(Scratch.Path()).size());
}

// Another user's file keeps its owner, group and inode: written in place.
TEST_F(TextFileTest, OverwriteKeepsAnotherUsersFileWhereItIs) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  UseBook(NumberedLines(2));
  Make("theirs.txt", "their text\n");
  ASSERT_EQ(0, chown("theirs.txt", 4321, 4321));
  const ino_t inode = InodeOf("theirs.txt");
  Send(Key('w'), "theirs.txt", {Key('o')});
  EXPECT_EQ("\n\nLine 1\nLine 2\n", Contents("theirs.txt"));
  struct stat info = {};
  ASSERT_EQ(0, stat("theirs.txt", &info));
  EXPECT_EQ(inode, info.st_ino);
  EXPECT_EQ(4321u, info.st_uid);
  EXPECT_EQ(4321u, info.st_gid);
}

// As another user: a writable file in a directory that user may not write,
// and another's writable file in a sticky directory, are overwritten in
// place (a new file could not be made there, or not renamed over it).
void OverwriteAsNobody() {
  if (setgid(65534) != 0 || setuid(65534) != 0) {
    std::_Exit(2);
  }
  bool right = true;
  for (const char* name : {"ro/mine.txt", "sticky/root.txt"}) {
    ScriptKeys({Key('w')});
    ScriptText(std::string(name) + "\r");
    ScriptKeys({Key('o')});
    SendToFile();
    std::ifstream in(name, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    if (text != "\n\nLine 1\nLine 2\n") {
      fprintf(stderr, "%s: %s\n", name, PresentedRowText(25).c_str());
      right = false;
    }
  }
  std::_Exit(right ? 0 : 1);
}

TEST_F(TextFileTest, OverwriteInAReadOnlyOrStickyDirectoryAsAnotherUser) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as another user";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UseBook(NumberedLines(2));
  ASSERT_EQ(0, chmod(Scratch.Path().c_str(), 0755));
  std::filesystem::create_directory("ro");
  Make("ro/mine.txt", "old\n");
  ASSERT_EQ(0, chown("ro", 65534, 65534));
  ASSERT_EQ(0, chown("ro/mine.txt", 65534, 65534));
  ASSERT_EQ(0, chmod("ro", 0555));
  std::filesystem::create_directory("sticky");
  ASSERT_EQ(0, chmod("sticky", 01777));
  Make("sticky/root.txt", "old\n");
  ASSERT_EQ(0, chmod("sticky/root.txt", 0666));
  EXPECT_EXIT(OverwriteAsNobody(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::vector<std::string>{"mine.txt"}, Names("ro"));
  EXPECT_EQ(std::vector<std::string>{"root.txt"}, Names("sticky"));
}

// The name is looked at once: swapped for a link between the question and
// the sending, it is not followed.
TEST_F(TextFileTest, NameSwappedForALinkIsNotFollowed) {
  UseBook(NumberedLines(2));
  Make("asked.txt", "asked about\n");
  Make("victim.txt", "not to be written\n");
  ScriptKeys({Key('w')});
  ScriptText("asked.txt\r");
  ScriptStep([] {
    std::filesystem::rename("asked.txt", "moved.txt");
    std::filesystem::create_symlink("victim.txt", "asked.txt");
  });
  ScriptKeys({Key('o'), Key('x')});
  SendToFile();
  EXPECT_EQ("not to be written\n", Contents("victim.txt"));
  EXPECT_EQ("  Cannot create asked.txt.  Press any key.  ",
            PresentedRowText(BottomRow).substr(0, 44));
}

// A link that leads nowhere: "Cannot create" at once, without the
// question, and its target is not made.
TEST_F(TextFileTest, DanglingLinkCannotBeCreated) {
  UseBook(NumberedLines(2));
  std::filesystem::create_symlink("nowhere.txt", "dangling.txt");
  Send(Key('w'), "dangling.txt", {Key('x')});
  EXPECT_EQ("  Cannot create dangling.txt.  Press any key.  ",
            PresentedRowText(BottomRow).substr(0, 47));
  EXPECT_FALSE(KeyScriptRanOut);
  EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink("dangling.txt"));
}

// A leading "~/" is the home directory; the name is shown as typed.
TEST_F(TextFileTest, TildeIsTheHomeDirectory) {
  SavedEnvironment saved({"HOME"});
  std::filesystem::create_directory("home");
  setenv("HOME", Scratch.File("home").c_str(), 1);
  UseBook(NumberedLines(1));
  ScriptKeys({Key('w')});
  ScriptText("~/notes.txt\r");
  static std::string notice;
  ScriptStep([] { notice = RowText(25); });
  SendToFile();
  EXPECT_EQ("\n\nLine 1\n", Contents("home/notes.txt"));
  EXPECT_EQ(" . . . sending text to ~/NOTES.TXT ", notice.substr(0, 35));
  EXPECT_EQ("~/notes.txt", FileOutput.FileName);
  EXPECT_FALSE(std::filesystem::exists("~"));
  // "~" alone is the home directory itself, which is no file to write.
  Send(Key('w'), "~", {Key('x')});
  EXPECT_EQ("  Cannot create ~.  Press any key.  ",
            PresentedRowText(BottomRow).substr(0, 36));
}

// A name typed in UTF-8 reaches the system as those bytes, a code page
// letter typed as the PC typed it too; messages show what the code page
// has of it.
TEST_F(TextFileTest, NameTypedInUtf8IsTheFilesName) {
  UseBook(NumberedLines(1));
  ScriptKeys({Key('w')});
  ScriptText("caf\x82-");
  ScriptUtf8("\u043F\u4E2D.txt\r");
  static std::string notice;
  ScriptStep([] { notice = RowText(25); });
  SendToFile();
  EXPECT_EQ("\n\nLine 1\n", Contents("caf\u00E9-\u043F\u4E2D.txt"));
  EXPECT_EQ("caf\u00E9-\u043F\u4E2D.txt", FileOutput.FileName);
  EXPECT_EQ(" . . . sending text to CAF\x82-?? .TXT ", notice.substr(0, 36));
  Send(Key('w'), "", {Key('a')});
  EXPECT_EQ("\n\nLine 1\n\n\nLine 1\n", Contents("caf\u00E9-\u043F\u4E2D.txt"));
}

// The characters below 32 of an attribute-coded line are shown as their
// glyphs, as on the screen, not as blanks.
TEST_F(TextFileTest, AttributeCodedLineKeepsItsGlyphs) {
  TestBook book = NumberedLines(2);
  book.Lines[0] = Nul + NulRun('S', 1) + NulRun(' ', 1) + NulRun(3, 1) +
                  NulRun(4, 1) + NulRun(5, 1) + NulRun(6, 1) + NulRun(1, 1) +
                  NulRun(14, 2) + NulRun(12, 1) + NulRun(16, 1);
  UseBook(book);
  Send(Key('w'), "glyphs.txt");
  EXPECT_EQ("\n\nS ♥♦♣♠☺♫♫♀►\nLine 2\n", Contents("glyphs.txt"));
}

}  // namespace
}  // namespace quire
