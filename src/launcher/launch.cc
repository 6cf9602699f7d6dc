#include "launcher/launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "document/code_page_437.h"
#include "document/program_tag.h"
#include "platform/child_process.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/search_path.h"
#include "platform/terminal.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {

uint16_t LaunchResult = 0;
std::string SwapFileName = StartSwapFileName;
bool (*CanSwapHook)(FarAddress) = nullptr;
bool (*PrepareSwapHook)(FarAddress, std::string_view) = nullptr;
uint16_t (*RunSwappedHook)(std::string_view, std::string_view) = nullptr;
void (*ReleaseSwapHook)() = nullptr;

namespace {

constexpr uint8_t Yellow = 14;
constexpr uint8_t Black = 0;
constexpr uint8_t LightGrey = 7;
constexpr int MessageRow = 10;
constexpr std::string_view PressAnyKey = "Press any key.";
constexpr std::string_view ReturnPrompt =
    "Press any key to return to text viewer";
constexpr std::string_view NoProgramText = "This program line names no program";
constexpr std::string_view TooLongText =
    "The program's command is too long to show";
constexpr std::string_view RunsElsewhereText =
    " (programs run only in the terminal edition)";
constexpr std::string_view ShownQuestion =
    " Run the program shown above? (Y/N) N ";
// Blank and frame on each side of the command in its window.
constexpr int WindowMargin = 2;
constexpr int WindowTextWidth = ScreenColumns - 2 * WindowMargin;

// `name` (which may hold directories) from `base`, each part matched without
// regard to case; the last part must be of the kind wanted.
std::string FindPath(std::string base, std::string_view name,
                     FileWanted wanted) {
  // An absolute name drops the base, so the search gives the same answer whichever directory it
  // starts from.
  if (name.starts_with('/')) {
    base = "/";
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash - start);
    if (slash == std::string_view::npos) {
      return FindInDirectory(base, part, wanted);
    }
    // These parts are joined on as they are, without a lookup: "../tools/x" from "." goes through
    // "./.." and only then is "tools" matched.
    if (part.empty() || part == "." || part == "..") {
      base += "/";
      base += part;
    } else {
      // Each part before the last must be a directory; the first one missing ends the search with
      // an empty path.
      base = FindInDirectory(base, part, FileWanted::Directory);
      if (base.empty()) {
        return {};
      }
    }
    start = slash + 1;
  }
}

// Ends in a slash so that a file name can be appended directly. An empty TMPDIR counts as unset,
// which also keeps back() off an empty string.
std::string TemporaryDirectory() {
  const char* value = std::getenv("TMPDIR");
  std::string directory = value != nullptr && value[0] != '\0' ? value : "/tmp";
  if (directory.back() != '/') {
    directory += '/';
  }
  return directory;
}

uint16_t Today() {
  return static_cast<uint16_t>(PackedDosDateTime(std::time(nullptr)) >> 16);
}

// The command of a question too long for the bottom row, in a window above
// it, kept for a redraw after a resize.
std::vector<std::string> CommandLines;

void OpenCommandWindow() {
  const uint8_t attr = MessageAttr;
  const int lines = static_cast<int>(CommandLines.size());
  const int top = 2 + (ScreenRows - 2 - (lines + 2)) / 2;
  OpenWindow(1, top, ScreenColumns, top + lines + 1, attr & 0x0F, attr >> 4,
             FrameSingle);
  for (int i = 0; i < lines; ++i) {
    WriteAt(1 + WindowMargin, top + 1 + i, attr,
            CommandLines[static_cast<std::size_t>(i)]);
  }
}

void RedrawCommandWindow() {
  CloseWindow();
  ScopedResizeHook::RedrawUnderneath();
  OpenCommandWindow();
}

// Shows the command whole and asks; Y runs it, N, Esc and Enter do not. A
// command too long for the bottom row is shown in a window above it.
bool ConfirmRun(const std::string& command) {
  const char answers[] = {KeyEnter, KeyEsc, 'Y', 'N'};
  const BottomQuestion question = {.Text = " " + command + " ? (Y/N) N ",
                                   .ClearRow = true};
  uint8_t key = 0;
  if (question.Text.size() <= ScreenColumns) {
    key = AskOnBottomRow(question, std::string_view(answers, sizeof answers));
  } else {
    CommandLines.clear();
    for (std::size_t i = 0; i < command.size(); i += WindowTextWidth) {
      CommandLines.push_back(command.substr(i, WindowTextWidth));
    }
    if (static_cast<int>(CommandLines.size()) + 2 > ScreenRows - 2) {
      MessageAndWait(TooLongText);
      return false;
    }
    OpenCommandWindow();
    {
      ScopedResizeHook resize(RedrawCommandWindow);
      key =
          AskOnBottomRow({.Text = std::string(ShownQuestion), .ClearRow = true},
                         std::string_view(answers, sizeof answers));
    }
    CloseWindow();
  }
  ResetTextAttr();
  DrawBars();
  return key == 'Y';
}

// Whether the question can show `text` of a tag exactly as it is passed:
// 00h and FFh look blank on the screen but split nothing, and a NUL would
// end the argument there.
bool ShownAsPassed(std::string_view text) {
  return text.find_first_of(std::string_view("\0\xFF", 2)) ==
         std::string_view::npos;
}

// The failure message of the last run, kept for a redraw after a resize.
std::string FailedName;

// Draws everything from LaunchResult and FailedName, so it serves both for the first showing and
// as the resize hook; both must be set before the call.
void ShowFailure() {
  SetUpScreen();
  FillArea(1, 1, ScreenColumns, ScreenRows, LightGrey, Black, ' ');
  std::vector<std::string> lines;
  if (LaunchResult == DosFileNotFound) {
    lines = {FailedName + " not found.  " + std::string(PressAnyKey)};
  } else if (LaunchResult == DosNotEnoughMemory) {
    lines = {"Not enough memory to run program.",
             "Consider increasing the availability of",
             "either EMS memory or disk space on current drive.",
             std::string(PressAnyKey)};
  } else {
    lines = {"Cannot execute " + FailedName + "   " + std::string(PressAnyKey)};
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    WriteCentred(1, ScreenColumns, MessageRow + static_cast<int>(i), Yellow,
                 Black, lines[i]);
  }
}

void ReportFailure(const std::string& programName) {
  FailedName = programName;
  ShowFailure();
  // The message fills the screen: nothing underneath to redraw.
  ScopedResizeHook resize(ShowFailure);
  GetKey();
}

}  // namespace

LocatedProgram LocateProgram(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view fileName =
      slash == std::string_view::npos ? name : name.substr(slash + 1);
  const bool noExtension = fileName.find('.') == std::string_view::npos;
  std::string found = FindPath(".", name, FileWanted::AnyEntry);
  if (found.empty()) {
    std::vector<std::string> directories = {"."};
    const char* path = std::getenv("PATH");
    if (path != nullptr && path[0] != '\0') {
      std::vector<std::string> listed = SplitPathList(path);
      directories.insert(directories.end(), listed.begin(), listed.end());
    }
    for (std::string_view extension : {"", ".com", ".exe"}) {
      if (!extension.empty() && !noExtension) {
        break;
      }
      const std::string candidate = std::string(name) + std::string(extension);
      // As the shell does: a file that may not be executed hides nothing.
      for (const std::string& directory : directories) {
        found = FindPath(directory, candidate, FileWanted::Executable);
        if (!found.empty()) {
          return {.Path = found, .Found = true};
        }
      }
    }
    return {.Path = std::string(name), .Found = false};
  }
  return {.Path = found, .Found = true};
}

std::vector<std::string> SplitParameters(std::string_view parameters) {
  // 126 characters of the book, however many bytes UTF-8 makes of them: the
  // cut never splits a character.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const bool starts = (static_cast<uint8_t>(parameters[i]) & 0xC0) != 0x80;
    if (starts && ++characters > MaxCommandTailLength) {
      parameters = parameters.substr(0, i);
      break;
    }
  }
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while ((start = parameters.find_first_not_of(' ', start)) !=
         std::string_view::npos) {
    const std::size_t end = parameters.find(' ', start);
    arguments.emplace_back(parameters.substr(start, end - start));
    start = end;
  }
  return arguments;
}

uint32_t PackedDosDateTime(std::time_t time) {
  struct tm local = {};
  if (localtime_r(&time, &local) == nullptr) {
    return 0;
  }
  // The year field has seven bits and counts from 1980, so years are held within 1980 to 2107.
  // Only the year is clamped; month and day stay as they are.
  const int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
  const uint32_t date = static_cast<uint32_t>(
      year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Seconds have five bits and are stored halved: 14:30:20 gives 14 << 11 | 30 << 5 | 10 = 29642,
  // and an odd second is rounded down.
  const uint32_t clock = static_cast<uint32_t>(
      local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | clock;
}

bool IsStaleSwapFileOn(uint32_t fileDateTime, uint16_t today) {
  // The shift is done before the mask. The date is in the high word, so the day starts at bit 16
  // and the month five bits above it.
  const int fileDay = static_cast<int>(fileDateTime >> 16 & 31);
  const int fileMonth = static_cast<int>(fileDateTime >> 21 & 15);
  const int day = today & 31;
  const int month = today >> 5 & 15;
  return day - 1 > fileDay || month - 1 > fileMonth;
}

bool IsStaleSwapFile(uint32_t fileDateTime) {
  return IsStaleSwapFileOn(fileDateTime, Today());
}

std::string ChooseSwapFilePath() {
  return ChooseSwapFilePathOn(Today());
}

std::string ChooseSwapFilePathOn(uint16_t today) {
  const std::string root = TemporaryDirectory();
  for (;;) {
    const std::string path = root + SwapFileName;
    struct stat info;
    // lstat looks at the entry itself, so a symbolic link takes the name even when its target is
    // missing.
    if (lstat(path.c_str(), &info) != 0) {
      return path;
    }
    if (IsStaleSwapFileOn(PackedDosDateTime(info.st_mtime), today) &&
        unlink(path.c_str()) == 0) {
      // Goes round again with the same name instead of returning it, so a file created since the
      // deletion is noticed.
      continue;
    }
    // Fresh, or stale but kept by someone else: another copy's name.
    if (SwapFileName[SwapFileDigit] >= '9') {
      // Digit 9 is the last; the name is left alone, so later calls try it again.
      return {};
    }
    ++SwapFileName[SwapFileDigit];
  }
}

void RunInPlace(const std::string& path, std::string_view parameters) {
  LaunchResult = RunChildProcess(path, SplitParameters(parameters));
}

void RunProgram(const LocatedProgram& program, std::string_view parameters,
                bool noSwap) {
  if (!program.Found) {
    // Nothing of the name exists, so starting it could only fail the same
    // way.
    LaunchResult = DosFileNotFound;
    return;
  }
  // A kernel that never swaps makes no swap files: any file of the name is
  // someone else's, not one to clean up.
  const FarAddress top = CurrentHeapTop();
  if (CanSwapHook == nullptr || !CanSwapHook(top)) {
    RunInPlace(program.Path, parameters);
    return;
  }
  const std::string swapPath = ChooseSwapFilePath();
  if (!noSwap && PrepareSwapHook != nullptr && PrepareSwapHook(top, swapPath)) {
    LaunchResult = RunSwappedHook(program.Path,
                                  parameters.substr(0, MaxCommandTailLength));
    ReleaseSwapHook();
  } else {
    RunInPlace(program.Path, parameters);
  }
}

void LaunchProgram(std::string_view tagText) {
  const uint8_t rowsBefore = ScreenRows;
  const ProgramEntry entry = ParseProgramTag(tagText);
  if (entry.ProgramName.empty() || !ShownAsPassed(entry.ProgramName) ||
      !ShownAsPassed(entry.Parameters)) {
    MessageAndWait(NoProgramText);
    return;
  }
  if (!TerminalRunsPrograms()) {
    // Nothing can run here: the command as the tag gives it, and why, for
    // the reader to run it elsewhere.
    std::string command = entry.ProgramName;
    for (const std::string& argument : SplitParameters(entry.Parameters)) {
      command += ' ';
      command += argument;
    }
    ConfirmRun(command + std::string(RunsElsewhereText));
    return;
  }
  // The system's names are UTF-8, as every name the reader hands it.
  const std::string parameters = Cp437ToUtf8(entry.Parameters);
  const LocatedProgram program = LocateProgram(Cp437ToUtf8(entry.ProgramName));
  if (program.Found) {
    std::string command = Utf8ToShownCp437(program.Path);
    for (const std::string& argument : SplitParameters(parameters)) {
      command += ' ';
      command += Utf8ToShownCp437(argument);
    }
    if (!ConfirmRun(command)) {
      return;
    }
    ShutdownViewer();
    SuspendTerminalForChild();
    StartChildScreen("Executing " + entry.ProgramName);
  }
  RunProgram(program, parameters, entry.NoSwap);
  if (LaunchResult != 0) {
    ResumeTerminalAfterChild();
    ReportFailure(entry.ProgramName);
    return;
  }
  // Keys the child left unread were typed for it, not for the return
  // prompt nor for the viewer's commands.
  DiscardTypedKeys();
  if (!entry.NoPause) {
    const int column =
        1 + (ScreenColumns - static_cast<int>(ReturnPrompt.size())) / 2;
    WriteOverChildScreen(column, rowsBefore, MakeAttr(Yellow, Black),
                         ReturnPrompt);
    GetKey();
  }
  ResumeTerminalAfterChild();
  SetUpScreen();
  DrawBars();
}

void ResetLaunchState() {
  LaunchResult = 0;
  SwapFileName = StartSwapFileName;
  CanSwapHook = nullptr;
  PrepareSwapHook = nullptr;
  RunSwappedHook = nullptr;
  ReleaseSwapHook = nullptr;
  CommandLines.clear();
}

}  // namespace quire
