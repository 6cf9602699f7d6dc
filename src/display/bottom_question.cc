#include "display/bottom_question.h"

#include <utility>

#include "display/colour_schemes.h"
#include "display/status_line.h"
#include "document/code_page_437.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

const BottomQuestion* Asked = nullptr;
const BottomRowNotice* Notice = nullptr;

void ShowQuestion() {
  const uint8_t attr = Asked->Attr.value_or(MessageAttr);
  if (Asked->ClearRow) {
    WriteAt(1, ScreenRows, attr, std::string(ScreenColumns, ' '));
  }
  MoveCursor(1, ScreenRows);
  if (Asked->BarsFirst) {
    DrawBars();
  }
  Console.TextAttr = attr;
  WriteAtCursor(Asked->Text);
  // Back over the blanks onto the default answer.
  const std::size_t answer = Asked->Text.find_last_not_of(' ');
  const int back = static_cast<int>(
      answer == std::string::npos ? 0 : Asked->Text.size() - answer);
  MoveCursor(CursorColumn() - back, CursorRow());
  ShowCursor();
}

void RedrawWithQuestion() {
  ScopedResizeHook::RedrawUnderneath();
  ShowQuestion();
}

}  // namespace

BottomRowNotice::BottomRowNotice(std::string text, uint8_t attr)
    : text_(std::move(text)), attr_(attr), noticeUnder_(Notice), resize_([] {
        ScopedResizeHook::RedrawUnderneath();
        Notice->Show();
      }) {
  Notice = this;
  Show();
}

BottomRowNotice::~BottomRowNotice() {
  Notice = noticeUnder_;
}

void BottomRowNotice::Show() const {
  WriteAt(1, ScreenRows, attr_, text_);
}

uint8_t AskOnBottomRow(const BottomQuestion& question,
                       std::string_view answers) {
  // What was typed before the question was there (during a child program,
  // or ahead of a slow command) is no answer to it.
  DiscardTypedKeys();
  Asked = &question;
  uint8_t key = 0;
  {
    ScopedResizeHook resize(RedrawWithQuestion);
    ShowQuestion();
    for (;;) {
      key = GetKey();
      if (ExtendedKey) {
        continue;
      }
      key = UpperCased(key);
      if (answers.find(static_cast<char>(key)) != std::string_view::npos) {
        break;
      }
    }
  }
  Asked = nullptr;
  HideCursor();
  return key;
}

}  // namespace quire
