#include "output/bottom_question.h"

#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

const BottomQuestion* Asked = nullptr;
void (*HookUnderQuestion)() = nullptr;

void ShowQuestion() {
  if (Asked->ClearRow) {
    WriteAt(1, ScreenRows, MessageAttr, std::string(ScreenColumns, ' '));
  }
  MoveCursor(1, ScreenRows);
  if (Asked->BarsFirst) {
    DrawBars();
  }
  Console.TextAttr = MessageAttr;
  // Twelve characters written from column 1 leave the cursor in column 13; two back is column 11,
  // the default letter before the closing blank.
  WriteAtCursor(Asked->Text);
  // Back over the blank onto the default answer.
  MoveCursor(CursorColumn() - 2, CursorRow());
  ShowCursor();
}

void RedrawWithQuestion() {
  if (HookUnderQuestion != nullptr) {
    HookUnderQuestion();
  }
  ShowQuestion();
}

}  // namespace

uint8_t AskOnBottomRow(const BottomQuestion& question,
                       std::string_view answers) {
  Asked = &question;
  HookUnderQuestion = ResizeHook;
  ResizeHook = RedrawWithQuestion;
  ShowQuestion();
  uint8_t key = 0;
  for (;;) {
    key = GetKey();
    if (ExtendedKey) {
      continue;
    }
    if (key >= 'a' && key <= 'z') {
      key = static_cast<uint8_t>(key - ('a' - 'A'));
    }
    if (answers.find(static_cast<char>(key)) != std::string_view::npos) {
      break;
    }
  }
  ResizeHook = HookUnderQuestion;
  Asked = nullptr;
  HideCursor();
  return key;
}

}  // namespace quire
