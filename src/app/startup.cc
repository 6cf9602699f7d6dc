#include "app/startup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/command_loop.h"
#include "app/reading_place.h"
#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "document/header_glyphs.h"
#include "launcher/launch.h"
#include "launcher/swap_kernel.h"
#include "menus/section_menu.h"
#include "platform/key_input.h"
#include "platform/printer_port.h"
#include "platform/screen_memory.h"
#include "platform/search_path.h"
#include "platform/terminal.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "search/find.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr std::size_t ColourArgumentLength = 6;
#ifndef QUIRE_DATA_DIRECTORY
#define QUIRE_DATA_DIRECTORY ""
#endif
// Where an installed Quire keeps HELP.DOC, looked at last.
constexpr char DataDirectory[] = QUIRE_DATA_DIRECTORY;
constexpr uint8_t MaxMarginLength = 80;

// The directories that exist, each once, in their first place. The same
// directory is often listed twice (/bin is /usr/bin on most systems, PATH
// entries repeat), and reading it again cannot find what the first reading
// did not; the large ones cost the most of the whole start.
std::vector<std::string> DistinctDirectories(
    const std::vector<std::string>& directories) {
  std::vector<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> distinct;
  for (const std::string& directory : directories) {
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      continue;
    }
    const std::pair<dev_t, ino_t> identity = {info.st_dev, info.st_ino};
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
      continue;
    }
    seen.push_back(identity);
    distinct.push_back(directory);
  }
  return distinct;
}

constexpr std::string_view HelpFileName = "HELP.DOC";

// The places in the order they are searched, as named, without looking at
// them.
std::vector<std::string> HelpFilePlaces() {
  const char* path = std::getenv("PATH");
  return HelpSearchDirectories(path == nullptr ? "" : path,
                               ExecutableDirectory(), DataDirectory);
}

std::vector<std::string> HelpFileDirectories() {
  return DistinctDirectories(HelpFilePlaces());
}

// The places the full search at the first wait reads: those of the start,
// up to the one where a usual form of the name was found, since no later one
// can come before it.
std::vector<std::string> FullSearchPlaces;

void (*AfterFirstScreen)() = nullptr;

// The full search for the help file waits for the next wait for a key, so
// that what the first wait adds (the remembered place, offered) is shown
// first: reading every directory along PATH takes longer than the rest of
// the start.
void FinishStart() {
  if (AfterFirstScreen != nullptr) {
    AfterFirstScreen();
  }
  FirstWaitHook = FinishHelpFileSearch;
}

}  // namespace

ColourArgument ParseColourArgument(
    std::span<const std::string_view> arguments) {
  if (arguments.size() != 1) {
    return {};
  }
  int number = 0;
  std::string_view text = arguments[0].substr(0, ColourArgumentLength);
  if (!ReadWholeNumber(text, false, &number) || number < 0 ||
      number >= SchemeCount) {
    return {.Given = true};
  }
  return {.Given = true, .Valid = true, .Scheme = static_cast<uint8_t>(number)};
}

namespace {

// A name with a directory in it, or an extension that begins with a letter
// ("story.quire", not "1.5").
bool LooksLikeFileName(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    return true;
  }
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= name.size()) {
    return false;
  }
  const char first = name[dot + 1];
  return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            bool (*exists)(const std::string& name)) {
  // A number 0..18 stays the colour, even where a file has its name.
  const auto bookFile = [exists](std::string_view argument) {
    const std::string name(argument);
    return !ParseColourArgument({&argument, 1}).Valid &&
           (LooksLikeFileName(name) || (!name.empty() && exists(name)));
  };
  CommandLine line;
  if (arguments.size() == 1 && bookFile(arguments[0])) {
    line.BookFileGiven = true;
    line.BookFile = arguments[0];
  } else if (arguments.size() == 2 && bookFile(arguments[0])) {
    line.BookFileGiven = true;
    line.BookFile = arguments[0];
    line.Colour = ParseColourArgument(arguments.subspan(1));
  } else {
    line.Colour = ParseColourArgument(arguments);
  }
  return line;
}

void StartModules() {
  OpenPrinterPort(std::getenv("QUIRE_PRINTER"));
  // The console runtime, on the terminal as it is now.
  ClearScreenMemory(TerminalRows());
  Console.VideoMode = TerminalVideoMode();
  InitVideo();
  InitWindows();
  InitKeyboard();
  // The swap kernel last, so that its exit handler runs first; the launcher
  // reaches it only through the hook slots.
  InitSwapKernel(HostSwapMachine());
  CanSwapHook = CanSwap;
  PrepareSwapHook = PrepareSwap;
  RunSwappedHook = RunSwapped;
  ReleaseSwapHook = ReleaseSwap;
  SwapKernel.PreferEms = true;
}

void ApplyColourArgument(const ColourArgument& argument) {
  SelectScheme(IsColourDisplay() ? Header.StartScheme : 0);
  // The number selects a scheme without becoming the book's: Alt+C goes on
  // from the book's own scheme.
  if (argument.Given && argument.Valid) {
    SelectScheme(argument.Scheme);
  }
}

std::string FindHelpFile() {
  return FindInDirectories(HelpFileDirectories(), HelpFileName,
                           FileWanted::Regular);
}

void FinishHelpFileSearch() {
  const std::string found = FindInDirectories(
      DistinctDirectories(FullSearchPlaces), HelpFileName, FileWanted::Regular);
  // A directory that may be searched but not listed hides the name from the
  // full search; the file looked up there directly is still the one to show.
  if (found.empty() || found == HelpFilePath) {
    return;
  }
  // The bars name F1 whether or not a file was found, so nothing on screen
  // changes (and the offer of the remembered place stays).
  HelpFilePath = found;
  HelpFound = !HelpFilePath.empty();
}

void PrepareSectionTitles() {
  const uint32_t count = BookSectionCount();
  TitleWidth = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    ShortString<TitleLength>& title = SectionTitle(i);
    const auto length = static_cast<uint8_t>(
        TrimmedLength(HeaderString::SectionTitle, i, title.View()));
    title.Length = length;
    TitleWidth = std::max(TitleWidth, length);
  }
  for (uint32_t i = 1; i <= count; ++i) {
    ShortString<TitleLength>& title = SectionTitle(i);
    std::fill(title.Chars + title.Length, title.Chars + TitleWidth, ' ');
    title.Length = TitleWidth;
  }
}

void StartViewer(const ColourArgument& argument, void (*afterFirstScreen)()) {
  SavedTextAttr = Console.TextAttr;
  SetUpScreen();
  ResetSearchState();
  Viewer.BookmarkLine = 0;
  Viewer.BookmarkColumn = 0;
  ApplyColourArgument(argument);
  Viewer.ColumnOffset = 0;
  ResetTextAttr();
  if (IsColourDisplay()) {
    FindAttr = 0x30;
    SetMessageAttr();
  } else {
    FindAttr = 0x70;
    MessageAttr = 0x0F;
  }
  // A block that looked like the page around it could not be seen.
  if (Background(BlockAttr) == Background(Colours.NormalAttr)) {
    BlockAttr = 0x07;
  }
  // Reading every directory along PATH for a name in any case costs more
  // than the rest of the start together, so the first screen goes by the
  // name's usual forms, looked up directly; the full search follows once it
  // is shown, and puts F1 on the bar should it find what they missed.
  FullSearchPlaces = HelpFilePlaces();
  HelpFilePath.clear();
  for (std::size_t i = 0; i < FullSearchPlaces.size(); ++i) {
    const auto earlier = FullSearchPlaces.begin() + static_cast<long>(i);
    if (std::find(FullSearchPlaces.begin(), earlier, *earlier) != earlier) {
      continue;  // Named twice along PATH: looked at already.
    }
    HelpFilePath = FindUsualFormInDirectories(
        {FullSearchPlaces[i]}, HelpFileName, FileWanted::Regular);
    if (!HelpFilePath.empty()) {
      FullSearchPlaces.resize(i + 1);
      break;
    }
  }
  HelpFound = !HelpFilePath.empty();
  AfterFirstScreen = afterFirstScreen;
  FirstWaitHook = FinishStart;
  FillArea(1, 1, ScreenColumns, ScreenRows, 7, 0, ' ');
  HideCursor();
  Viewer.TopLine = 1;
  SelectedSection = 1;
  MarginText.assign(std::min(Header.LeftMargin, MaxMarginLength), ' ');
  PrepareSectionTitles();
  ResizeHook = RedrawViewer;
  MenuBookmarkHook = MoveToBookmark;
  if (BookSectionCount() > 1) {
    SectionMenu();
  } else {
    DrawBars();
    DrawPage();
  }
}

}  // namespace quire
