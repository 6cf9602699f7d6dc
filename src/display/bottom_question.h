// The one-key questions on the bottom row (the output commands', the search
// scope, the quit question, the confirmation before a program runs): a text
// with the cursor on its default answer, answered by one of a few keys, put
// back on the new bottom row when the terminal is resized while it waits.
// Keys typed before a question is shown answer nothing. Also the notices a
// command shows there while it works.

#ifndef QUIRE_DISPLAY_BOTTOM_QUESTION_H_
#define QUIRE_DISPLAY_BOTTOM_QUESTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_input.h"

namespace quire {

struct BottomQuestion {
  std::string Text = {};   // Ends with the default answer and blanks.
  bool ClearRow = false;   // The whole row blank in the question's colours.
  bool BarsFirst = false;  // The bars drawn first, the text over them.
  std::optional<uint8_t> Attr = {};  // MessageAttr unless given.
};

// Throws away the keys typed so far, shows `question` at column 1 of the
// bottom row with the cursor on its last character that is not a blank, and
// reads keys until one of `answers` arrives (letters given in upper case and
// taken in either case; Enter and Esc given as themselves); extended keys and
// every other key are ignored. Returns the key, letters upper-cased, with the
// cursor hidden and the console text attribute left at the question's.
uint8_t AskOnBottomRow(const BottomQuestion& question,
                       std::string_view answers);

// A notice on the bottom row while a command works (the sending notice, the
// printing banner): shown at once, and shown again on the new bottom row
// after the viewer has redrawn itself for a resize, until it goes.
class BottomRowNotice {
 public:
  BottomRowNotice(std::string text, uint8_t attr);
  ~BottomRowNotice();
  BottomRowNotice(const BottomRowNotice&) = delete;
  BottomRowNotice& operator=(const BottomRowNotice&) = delete;

  void Show() const;

 private:
  std::string text_;
  uint8_t attr_;
  const BottomRowNotice* noticeUnder_;
  ScopedResizeHook resize_;
};

}  // namespace quire

#endif  // QUIRE_DISPLAY_BOTTOM_QUESTION_H_
