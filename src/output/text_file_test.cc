/*
 * Answers the questions of the send-to-file command with scripted keys, then checks the file on
 * disk, the bottom row and the settings kept for the next sending. The name and the
 * append-or-overwrite answer live in FileOutput, so a second sending in one test can take over
 * both with Enter. While lines go out, a waiting key is taken after each line and only Esc stops
 * the sending, so keys meant for later may be used up early. Failed writes, names that cannot be
 * created and secure mode are covered as well.
 */
#include "output/text_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/line_decoding.h"
#include "output/output_test_fixture.h"
#include "tests/support/line_bytes.h"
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

}  // namespace
}  // namespace quire
