#include "app/command_loop.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "app/reading_place.h"
#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "launcher/program_list.h"
#include "menus/help_viewer.h"
#include "menus/info_screen.h"
#include "menus/section_menu.h"
#include "output/printing.h"
#include "output/text_file.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "search/find.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr uint8_t KeyCtrlL = 12;
constexpr uint8_t KeyTab = 9;
constexpr uint8_t ScanShiftTab = 15;
constexpr uint8_t ScanAltC = 46;
constexpr uint8_t ScanCtrlRight = 84;  // Also Shift+F1.
constexpr uint8_t ScanCtrlPgUp = 132;
constexpr uint8_t ScanCtrlPgDn = 86;  // Ctrl+PgDn (118) upper-cased.
constexpr uint8_t MaxSingleStepOffset = 185;
constexpr std::string_view QuitQuestion = "  Quit? (Y/N) Y  ";

// Lines one page step moves: one less than the text rows, so that the last
// line of a page is the first of the next.
uint32_t PageStep() {
  return static_cast<uint32_t>(ScreenRows - 3);
}

void MovedTo(uint32_t topLine) {
  Viewer.TopLine = topLine;
  FollowBlock();
  DrawPage();
}

void LineUp() {
  if (Viewer.TopLine <= 1) {
    return;
  }
  ScrollTextArea(ScrollDirection::Down);
  --Viewer.TopLine;
  FollowBlock();
  // A following block changes which rows are marked, not only the new one.
  if (Viewer.BlockFollows) {
    DrawPage();
  } else {
    DrawTextLine(Viewer.TopLine, 2);
  }
}

void ColumnLeft() {
  if (Viewer.ColumnOffset > 0) {
    --Viewer.ColumnOffset;
    DrawPage();
  }
}

void ColumnRight() {
  if (Viewer.ColumnOffset <= MaxSingleStepOffset) {
    ++Viewer.ColumnOffset;
    DrawPage();
  }
}

void PageDown() {
  if (uint64_t{Viewer.TopLine} + PageStep() < LineCount) {
    MovedTo(Viewer.TopLine + PageStep());
  }
}

void PageUp() {
  if (Viewer.TopLine <= 1) {
    return;
  }
  MovedTo(Viewer.TopLine < ScreenRows - 2u ? 1 : Viewer.TopLine - PageStep());
}

void GoHome() {
  MovedTo(1);
}

void GoEnd() {
  if (ScreenRows - 2u < LineCount) {
    MovedTo(LineCount - PageStep());
  }
}

void NextColourScheme() {
  if (!IsColourDisplay()) {
    return;
  }
  Header.StartScheme =
      Header.StartScheme >= SchemeCount - 1 ? 0 : Header.StartScheme + 1;
  SelectScheme(Header.StartScheme);
  SetMessageAttr();
  DrawBars();
  DrawPage();
}

void NextSection() {
  if (BookSectionCount() == 0) {
    return;
  }
  SectionFirstLine(Viewer.TopLine);
  if (CurrentSection < BookSectionCount()) {
    MovedTo(SectionStart(CurrentSection + 1));
  }
}

void PreviousSection() {
  uint32_t topLine = 1;
  if (BookSectionCount() > 1) {
    SectionFirstLine(Viewer.TopLine);
    // Section 0 is the text before the first section: its start is line 1.
    if (CurrentSection == 0) {
      topLine = 1;
    } else if (SectionStart(CurrentSection) != Viewer.TopLine) {
      topLine = SectionStart(CurrentSection);
    } else if (CurrentSection > 1) {
      topLine = SectionStart(CurrentSection - 1);
    } else {
      topLine = Viewer.TopLine;
    }
  }
  MovedTo(topLine);
}

void SetBookmark() {
  Viewer.BookmarkLine = Viewer.TopLine;
  Viewer.BookmarkColumn = Viewer.ColumnOffset;
}

// Before any S, the place where the last run of the book ended stands in
// for the bookmark.
void GoToBookmark() {
  if (MoveToBookmark()) {
    DrawPage();
  }
}

void NewSearch() {
  Search.Repeat = false;
  FindText();
}

void RepeatSearch() {
  if (Search.Text.empty()) {
    return;
  }
  Search.Repeat = true;
  FindText();
  Search.Repeat = false;
}

// Printing needs the book's permission to print (1) or to print and send
// to a file (2).
void Print() {
  if (Header.OutputPermission == 1 || Header.OutputPermission == 2) {
    PrintRange();
  }
}

// Sending to a file needs the book's permission to print and send to a file.
void SendText() {
  if (Header.OutputPermission == 2) {
    SendToFile();
  }
}

void OpenSectionMenu() {
  if (BookSectionCount() > 1) {
    SectionMenu();
  }
}

void AskToQuit() {
  const char answers[] = {KeyEnter, KeyEsc, 'Y', 'N'};
  const uint8_t key =
      AskOnBottomRow({.Text = std::string(QuitQuestion), .Attr = 0x07},
                     std::string_view(answers, sizeof answers));
  if (key == KeyEnter || key == 'Y') {
    EndViewer(0);
  }
  DrawBars();
}

void EscapeKey() {
  if (BookSectionCount() > 1) {
    SectionMenu();
  } else {
    AskToQuit();
  }
}

struct KeyBinding {
  uint8_t Key = 0;
  void (*Command)() = nullptr;
};

// By scan code after upper-casing, which is why Alt+F1 (104) arrives as Up
// (72), Ctrl+Left (115) as Del (83) and so on. F10 never gets here: the
// loop turns it into M.
constexpr KeyBinding ExtendedBindings[] = {
    {ScanUp, LineUp},
    {ScanDown, StepForward},
    {ScanLeft, ColumnLeft},
    {ScanRight, ColumnRight},
    {ScanCtrlRight, ShiftRight},
    {ScanShiftTab, ShiftLeft},
    {ScanDel, ShiftLeft},
    {ScanPgDn, PageDown},
    {ScanPgUp, PageUp},
    {ScanHome, GoHome},
    {ScanCtrlPgUp, GoHome},
    {ScanEnd, GoEnd},
    {ScanCtrlPgDn, GoEnd},
    {ScanAltC, NextColourScheme},
    {ScanF1, HelpViewer},
};

// Letters are upper case here; Q ends the loop itself, and Enter is only
// ever seen as R while a search repeats.
constexpr KeyBinding PlainBindings[] = {
    {' ', StepForward},       {KeyTab, ShiftRight},       {'B', ToggleBlock},
    {'+', NextSection},       {'-', PreviousSection},     {'S', SetBookmark},
    {CtrlS, GoToBookmark},    {'F', NewSearch},           {'R', RepeatSearch},
    {KeyCtrlL, RepeatSearch}, {'I', InfoScreen},          {'H', HelpViewer},
    {'M', OpenSectionMenu},   {KeyEsc, EscapeKey},        {'P', Print},
    {'T', SendText},          {'X', SelectAndRunProgram},
};

const KeyBinding* FindBinding(std::span<const KeyBinding> table, uint8_t key) {
  for (const KeyBinding& binding : table) {
    if (binding.Key == key) {
      return &binding;
    }
  }
  return nullptr;
}

}  // namespace

void CommandLoop() {
  do {
    // Scan codes are upper-cased too: the extended table relies on it.
    Viewer.LastKey = UpperCased(GetKey());
    if (ExtendedKey && Viewer.LastKey == ScanF10) {
      ExtendedKey = false;
      Viewer.LastKey = 'M';
    } else if (Viewer.EnterRepeats) {
      Viewer.EnterRepeats = !ExtendedKey && Viewer.LastKey == KeyEnter;
      if (Viewer.EnterRepeats) {
        Viewer.LastKey = 'R';
      }
    }
    const KeyBinding* binding =
        ExtendedKey ? FindBinding(ExtendedBindings, Viewer.LastKey)
                    : FindBinding(PlainBindings, Viewer.LastKey);
    if (binding != nullptr) {
      binding->Command();
    }
    NotePlace();
    ShowPosition();
  } while (ExtendedKey || Viewer.LastKey != 'Q');
}

void RedrawViewer() {
  SetUpScreen();
  FollowBlock();
  DrawBars();
  DrawPage();
}

}  // namespace quire
