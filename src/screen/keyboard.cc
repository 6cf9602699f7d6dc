#include "screen/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "document/code_page_437.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"
#include "platform/touch_input.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace quire {

bool ExtendedKey = false;
bool InsertMode = true;
bool MonoScreen = false;

namespace {

constexpr uint8_t MonochromeMode = 7;
constexpr uint8_t CtrlBreak = 3;
constexpr uint8_t CtrlL = 12;
constexpr int MaxFieldLength = 255;
constexpr uint8_t MonoFieldAttr = 0x70;    // Black on light grey.
constexpr uint8_t ColourFieldAttr = 0x1F;  // White on blue.

int FieldLength(int maxLength) {
  return maxLength < 0
             ? 0
             : (maxLength > MaxFieldLength ? MaxFieldLength : maxLength);
}

// The blank to the tilde, and the code page 437 characters 80h to FEh that
// a UTF-8 keyboard types (accented letters, symbols, line drawing); not 7Fh
// and not FFh, which show as nothing.
bool Accepted(uint8_t key) {
  return (key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFE);
}

std::string Blanks(int64_t count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), ' ')
                   : std::string();
}

void ShowEditCursor() {
  if (MonoScreen) {
    SetCursorShape(12, 13);
  } else {
    SetCursorShape(6, 7);
  }
}

int Length(const InputField& field) {
  return static_cast<int>(field.Text.size());
}

// Removes the character at the field's position (if any), rewrites the text
// and one blank to clear the freed cell, and leaves the cursor where it was.
void DeleteAtPosition(InputField& field) {
  const int column = ConsoleWhereX();
  if (field.Position <= Length(field)) {
    field.Text.erase(field.Position - 1, 1);
  }
  WriteTextAt(field.FirstColumn, field.Row, field.Text + " ");
  MoveCursor(column, field.Row);
}

void TypeCharacter(InputField& field) {
  const char c = static_cast<char>(field.Key);
  if (!InsertMode) {
    if (field.Position == Length(field) + 1) {
      field.Text.push_back(c);
    } else {
      field.Text[field.Position - 1] = c;
    }
    ConsoleWrite(std::string_view(&c, 1));
    // The last cell of the field keeps the cursor, so that further typing
    // replaces the last character.
    if (field.Position == field.MaxLength) {
      MoveCursor(ConsoleWhereX() - 1, ConsoleWhereY());
    } else {
      ++field.Position;
    }
    return;
  }
  if (Length(field) >= field.MaxLength) {
    return;
  }
  const int column = ConsoleWhereX();
  field.Text.insert(field.Position - 1, 1, c);
  WriteTextAt(field.FirstColumn, field.Row, field.Text);
  if (field.Position == field.MaxLength) {
    MoveCursor(column, field.Row);
  } else {
    ++field.Position;
    MoveCursor(column + 1, field.Row);
  }
}

void HandlePlainKey(InputField& field) {
  switch (field.Key) {
    case KeyBackspace:
      if (field.Position > 1) {
        --field.Position;
        DeleteAtPosition(field);
        MoveCursor(ConsoleWhereX() - 1, ConsoleWhereY());
      }
      break;
    case KeyEsc:
      field.Text = field.InitialText;
      WriteTextAt(field.FirstColumn, field.Row, field.Text);
      ConsoleWrite(Blanks(field.MaxLength - Length(field)));
      break;
    default:
      break;
  }
}

void HandleExtendedKey(InputField& field) {
  const int length = Length(field);
  switch (field.Key) {
    case ScanDel:
      DeleteAtPosition(field);
      break;
    case ScanIns:
      InsertMode = !InsertMode;
      break;
    case ScanLeft:
      if (field.Position != 1) {
        MoveCursor(ConsoleWhereX() - 1, ConsoleWhereY());
        --field.Position;
      }
      break;
    case ScanRight:
      if (field.Position < field.MaxLength && field.Position < length + 1) {
        MoveCursor(ConsoleWhereX() + 1, ConsoleWhereY());
        ++field.Position;
      }
      break;
    case ScanHome:
      MoveCursor(field.FirstColumn, field.Row);
      field.Position = 1;
      break;
    case ScanEnd:
      // A full field has no cell after its text: stop on the last character.
      // A field of no cells has no last character either: stay on the first.
      if (length < field.MaxLength || length == 0) {
        MoveCursor(field.FirstColumn + length, field.Row);
        field.Position = static_cast<uint16_t>(length + 1);
      } else {
        MoveCursor(field.FirstColumn + length - 1, field.Row);
        field.Position = static_cast<uint16_t>(length);
      }
      break;
    default:
      break;
  }
}

// The edit in progress, so that a resize can draw it again where the reader
// now expects it: a field on the bottom row moves to the new bottom row.
struct ActiveEdit {
  InputField* Field = nullptr;
  bool OnBottomRow = false;
  bool HasPrompt = false;  // PromptInput's prompt and highlight.
  int PromptColumn = 0;
  std::string Prompt = {};
  uint8_t PromptAttr = 0;
  uint8_t FieldAttr = 0;
  uint8_t FinalRow = 0;  // Where the edit ended, for PromptInput.
};
ActiveEdit Edit;

void RedrawEditAfterResize() {
  InputField& field = *Edit.Field;
  const uint8_t attr = Console.TextAttr;
  ScopedResizeHook::RedrawUnderneath();
  if (Edit.OnBottomRow) {
    field.Row = Console.Rows;
  }
  if (Edit.HasPrompt) {
    MoveCursor(Edit.PromptColumn, field.Row);
    Console.TextAttr = Edit.PromptAttr;
    ConsoleWrite(Edit.Prompt);
    Console.TextAttr = Edit.FieldAttr;
    ConsoleWrite(Blanks(field.MaxLength));
  }
  Console.TextAttr = attr;
  WriteTextAt(field.FirstColumn, field.Row, field.Text);
  MoveCursor(field.FirstColumn + field.Position - 1, field.Row);
  ShowEditCursor();
}

bool EndsEdit(const InputField& field) {
  if (ExtendedKey) {
    return field.Key == ScanUp || field.Key == ScanDown;
  }
  return field.Key == KeyEnter || field.Key == KeyEsc;
}

}  // namespace

void InitKeyboard() {
  MonoScreen = GetVideoMode() == MonochromeMode;
  // The console output has no retrace wait of its own to agree with
  // SnowCheck: it writes into the same screen memory as everything else.
}

void ResetKeyboardState() {
  InsertMode = true;
  ExtendedKey = false;
  InitKeyboard();
}

void (*KeyArrivedHook)() = nullptr;

uint8_t GetKey() {
  const PcKey key = ReadPcKey();
  if (KeyArrivedHook != nullptr) {
    std::exchange(KeyArrivedHook, nullptr)();
  }
  // Ctrl+L is the terminal's own key for showing the screen again, wanted
  // most when something else wrote over it: on every screen, before the key
  // does whatever it does there.
  if (key.Ascii == CtrlL) {
    RepaintTerminal();
  }
  if (key.Ascii != 0) {
    ExtendedKey = false;
    return key.Ascii;
  }
  if (key.ScanCode == 0) {
    ExtendedKey = false;
    return CtrlBreak;
  }
  ExtendedKey = true;
  return key.ScanCode;
}

void WriteTextAt(int column, int row, std::string_view text) {
  MoveCursor(column, row);
  ConsoleWrite(text);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    c = UpperCased(c);
  }
  return upper;
}

std::string EditLine(int column, int row, int maxLength,
                     std::string_view initialText, uint8_t& lastKey) {
  InputField field;
  field.MaxLength = static_cast<int16_t>(FieldLength(maxLength));
  // Texts are at most 255 characters; a longer one would wrap the position.
  field.InitialText = std::string(initialText.substr(0, MaxFieldLength));
  field.Text = field.InitialText;
  field.FirstKey = true;

  MoveCursor(column, row);
  field.FirstColumn = ConsoleWhereX();
  field.Row = static_cast<uint8_t>(row);
  WriteTextAt(field.FirstColumn, field.Row, field.Text);
  ShowEditCursor();
  field.Position = static_cast<uint16_t>(Length(field) + 1);

  Edit.Field = &field;
  Edit.OnBottomRow = field.Row == Console.Rows;
  WantTextEntry(true);
  {
    ScopedResizeHook resize(RedrawEditAfterResize);
    do {
      field.Key = GetKey();
      if (field.FirstKey && !ExtendedKey && Accepted(field.Key)) {
        field.Text.clear();
        field.Position = 1;
        WriteTextAt(field.FirstColumn, field.Row, Blanks(field.MaxLength));
        MoveCursor(field.FirstColumn, field.Row);
      }
      field.FirstKey = false;
      if (!ExtendedKey && Accepted(field.Key)) {
        if (field.Position <= field.MaxLength) {
          TypeCharacter(field);
        }
      } else if (ExtendedKey) {
        HandleExtendedKey(field);
      } else {
        HandlePlainKey(field);
      }
    } while (!EndsEdit(field));
  }
  WantTextEntry(false);
  Edit.Field = nullptr;
  Edit.FinalRow = field.Row;

  lastKey = field.Key;
  return field.Text;
}

void PromptInput(int column, int row, int maxLength, std::string_view prompt,
                 std::string& value, uint8_t& lastKey) {
  maxLength = FieldLength(maxLength);
  MoveCursor(column, row);
  const uint8_t callerAttr = Console.TextAttr;
  // White on the caller's background; bit 7 is dropped with the old
  // foreground.
  Console.TextAttr = static_cast<uint8_t>((callerAttr & 0x70) | 0x0F);
  ConsoleWrite(prompt);
  Console.TextAttr = MonoScreen ? MonoFieldAttr : ColourFieldAttr;
  ConsoleWrite(Blanks(maxLength));
  const int fieldColumn = column + static_cast<int>(prompt.size());
  Edit.HasPrompt = true;
  Edit.PromptColumn = column;
  Edit.Prompt = std::string(prompt);
  Edit.PromptAttr = static_cast<uint8_t>((callerAttr & 0x70) | 0x0F);
  Edit.FieldAttr = Console.TextAttr;
  value = EditLine(fieldColumn, row, maxLength, value, lastKey);
  Edit.HasPrompt = false;
  // A resize during the edit may have moved it to another row.
  row = Edit.FinalRow;
  Console.TextAttr = callerAttr;
  WriteTextAt(column, row, std::string(prompt) + value);
  ConsoleWrite(Blanks(static_cast<int64_t>(maxLength) -
                      static_cast<int64_t>(value.size())));
}

}  // namespace quire
