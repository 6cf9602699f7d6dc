#include "output/text_file.h"

#include <string_view>

#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/prompt_line.h"
#include "display/status_line.h"
#include "document/code_page_437.h"
#include "output/output_line.h"
#include "output/output_range.h"
#include "platform/key_input.h"
#include "platform/output_file.h"
#include "platform/settings.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {

FileOutputSettings FileOutput;

namespace {

constexpr char FilePrompt[] = "Filename to send to: ";
constexpr char ExistsQuestion[] =
    " File already exists, <A>ppend or <O>verwrite ? (or Esc) ";
constexpr char SendingNotice[] = " . . . sending text to ";
constexpr char CannotCreate[] = "Cannot create ";
constexpr char WriteError[] = "File write error";
constexpr char Start[] = "\n\n";

// The name typed is UTF-8, as the system's names are, so that a name shows
// in a directory listing as it was typed. A leading "~/" (or "~" alone) is
// the home directory, as in the shell.
std::string SystemName(std::string_view typed) {
  return ExpandHome(std::string(typed));
}

// The name as the bottom row shows it in a message: code page letters as
// themselves, any other character as its glyph's stand-in.
std::string ShownName(std::string_view typed) {
  return ShowUtf8(typed).Bytes;
}

// Asks append or overwrite; false when Esc cancels. Sets the default anew
// on A and O.
bool AskAppendOrOverwrite(OutputMode* mode) {
  ShowCursor();
  const char answers[] = {KeyEnter, KeyEsc, 'A', 'O'};
  uint8_t key = AskOnBottomRow(
      {.Text = std::string(ExistsQuestion) + FileOutput.AppendDefault + ' ',
       .BarsFirst = true},
      std::string_view(answers, sizeof answers));
  DrawBars();
  if (key == KeyEsc) {
    return false;
  }
  if (key != KeyEnter) {
    FileOutput.AppendDefault = static_cast<char>(key);
  }
  *mode = FileOutput.AppendDefault == 'A' ? OutputMode::Append
                                          : OutputMode::Overwrite;
  return true;
}

// Has the reader pressed Esc? Any other key waiting is thrown away.
bool EscPressed() {
  return KeyWaiting() && GetKey() == KeyEsc && !ExtendedKey;
}

// The reader stopped the sending with Esc: the file is as it was before, or
// gone if this sending made it.
void StopSending(OutputFile& file) {
  CancelOutputFile(file);
  DrawBars();
  DrawPage();
}

// Writes the range; false when the reader stopped it with Esc, between two
// lines or while the file could not take more.
bool SendLines(OutputFile& file) {
  std::string line;
  for (uint32_t n = OutputRange.FirstLine; n <= OutputRange.LastLine; ++n) {
    if (!PrepareTextFileLine(n, StyleMarks::Shown, line)) {
      continue;
    }
    line.push_back('\n');
    WriteOutputFile(file, line);
    if (file.Cancelled() || EscPressed()) {
      StopSending(file);
      return false;
    }
    if (file.WriteFailed()) {
      return true;
    }
  }
  return true;
}

}  // namespace

void ResetFileOutputState() {
  FileOutput = {};
}

bool FileOutputAllowed() {
  return !SecureMode();
}

void SendToFile() {
  if (!FileOutputAllowed() || ChooseOutputRange()) {
    return;
  }
  PromptResult typed = PromptLine(FilePrompt, FileOutput.FileName);
  FileOutput.FileName = typed.Text;
  if (typed.Cancelled) {
    DrawBars();
    return;
  }
  // What the name leads to is decided now, once: the file asked about is
  // the file written.
  const OutputTarget target = FindOutputTarget(SystemName(FileOutput.FileName));
  // Nothing can be written through a link to nothing, or as a directory:
  // said at once, without the file-exists question.
  if (target.Dangling || target.Directory) {
    MessageAndWait(CannotCreate + ShownName(FileOutput.FileName));
    return;
  }
  OutputMode mode = OutputMode::Create;
  if (target.Exists && !AskAppendOrOverwrite(&mode)) {
    return;
  }
  OutputFile file;
  if (!OpenOutputFile(target, mode, &file)) {
    MessageAndWait(CannotCreate + ShownName(FileOutput.FileName));
    return;
  }
  bool sent = false;
  {
    BottomRowNotice notice(
        SendingNotice + ShownName(UpperCase(FileOutput.FileName)) + " ",
        MessageAttr);
    WriteOutputFile(file, Start);
    if (file.Cancelled()) {
      StopSending(file);
      return;
    }
    if (!file.WriteFailed() && !SendLines(file)) {
      return;
    }
    // The last bytes, and the file put in place, while the notice shows.
    sent = !file.WriteFailed() && FinishOutputFile(file);
    if (file.Cancelled()) {
      StopSending(file);
      return;
    }
  }
  if (!sent) {
    // All or nothing: the file is as it was before the sending.
    AbandonOutputFile(file);
    MessageAndWait(WriteError);
  }
  DrawBars();
}

}  // namespace quire
