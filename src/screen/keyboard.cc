#include "screen/keyboard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/character_folding.h"
#include "document/code_page_437.h"
#include "document/glyph_table.h"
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

// The most glyph shapes a screen can name: the top bit of a cell's glyph
// marks a second half.
constexpr std::size_t MaxScreenGlyphs = ScreenSecondHalf - 1;

// The screen glyph for a character neither the code page nor the book has:
// a shape added once for the run, the width decided by its code points.
uint16_t ScreenGlyphOf(std::string_view character, uint8_t* width) {
  // The book's glyphs are the screen's first ones, whoever filled the
  // table; what is added comes after them.
  for (std::size_t i = ScreenGlyphShapes.size(); i < BookGlyphs.size(); ++i) {
    const BookGlyph& glyph = BookGlyphs[i];
    ScreenGlyphShapes.push_back(
        {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
  }
  if (const GlyphCell book = GlyphOfText(character); book != NoGlyph) {
    *width = ScreenGlyphShapes[book - 1].Width;
    return book;
  }
  for (std::size_t i = BookGlyphs.size(); i < ScreenGlyphShapes.size(); ++i) {
    if (ScreenGlyphShapes[i].Text == character) {
      *width = ScreenGlyphShapes[i].Width;
      return static_cast<uint16_t>(i + 1);
    }
  }
  if (ScreenGlyphShapes.size() >= MaxScreenGlyphs) {
    return 0;
  }
  *width = ColumnsOfUnknownCharacter(character);
  ScreenGlyphShapes.push_back(
      {.Text = std::string(character), .StandIn = "?", .Width = *width});
  return static_cast<uint16_t>(ScreenGlyphShapes.size());
}

// How one character (UTF-8, a code point and its marks) shows.
FieldCharacter CharacterOf(std::string_view text) {
  FieldCharacter shown{.Text = std::string(text)};
  std::size_t at = 0;
  char32_t code = 0;
  uint8_t byte = 0;
  if (DecodeUtf8(text, &at, &code) && at == text.size() &&
      UnicodeToCp437(code, &byte) && (code >= 0x20 || byte == 0)) {
    shown.Byte = byte;
    return shown;
  }
  if (const GlyphCell book = GlyphOfText(text); book != NoGlyph) {
    // The book's own glyph, for its stand-in: its number is the screen's.
    const BookGlyph& glyph = *GlyphOfCell(book);
    shown.Byte = static_cast<uint8_t>(glyph.StandIn[0]);
  } else {
    shown.Byte = '?';
  }
  shown.Glyph = ScreenGlyphOf(text, &shown.Width);
  if (shown.Glyph == 0) {
    shown.Width = 1;
  }
  return shown;
}

FieldCharacter CodePageCharacter(uint8_t byte) {
  FieldCharacter shown{.Byte = byte};
  AppendUtf8(Cp437ToUnicode(byte), shown.Text);
  return shown;
}

std::vector<FieldCharacter> CharactersOf(std::string_view text,
                                         std::size_t most) {
  std::vector<FieldCharacter> characters;
  for (std::size_t at = 0; at < text.size() && characters.size() < most;) {
    const std::size_t length = CharacterLength(text, at);
    characters.push_back(CharacterOf(text.substr(at, length)));
    at += length;
  }
  return characters;
}

std::string Utf8Of(const std::vector<FieldCharacter>& characters) {
  std::string text;
  for (const FieldCharacter& c : characters) {
    text += c.Text;
  }
  return text;
}

void AppendShown(const FieldCharacter& c, ShownCells& shown) {
  shown.Bytes.push_back(static_cast<char>(c.Byte));
  if (c.Glyph != 0 || !shown.Glyphs.empty()) {
    shown.Glyphs.resize(shown.Bytes.size() - 1, 0);
    shown.Glyphs.push_back(c.Glyph);
  }
  if (c.Width == 2) {
    shown.Bytes.push_back(' ');
    shown.Glyphs.push_back(static_cast<uint16_t>(c.Glyph | ScreenSecondHalf));
  }
}

int Columns(const std::vector<FieldCharacter>& characters, std::size_t from,
            std::size_t to) {
  int columns = 0;
  for (std::size_t i = from; i < to && i < characters.size(); ++i) {
    columns += characters[i].Width;
  }
  return columns;
}

int Length(const InputField& field) {
  return static_cast<int>(field.Text.size());
}

int WidthOf(const InputField& field) {
  return Columns(field.Text, 0, field.Text.size());
}

// The columns before the character at `position`.
int ColumnsBefore(const InputField& field, int position) {
  return Columns(field.Text, 0, static_cast<std::size_t>(position - 1));
}

// The cursor on the cell `columns` after the field's first, the next row
// on past the last column, as the console's writes go on.
void CursorAfter(const InputField& field, int columns) {
  const int linear = field.FirstColumn - 1 + columns;
  MoveCursor(linear % ScreenColumns + 1, field.Row + linear / ScreenColumns);
}

void CursorOnPosition(const InputField& field) {
  CursorAfter(field, ColumnsBefore(field, field.Position));
}

// Writes the text from the field's first column in the console attribute,
// then `blanks` blanks, and leaves the cursor after them, as a console
// write would.
void WriteFieldText(const InputField& field, int64_t blanks = 0) {
  ShownCells shown;
  for (const FieldCharacter& c : field.Text) {
    AppendShown(c, shown);
  }
  shown.Bytes += Blanks(blanks);
  WriteGlyphsAt(field.FirstColumn, field.Row, Console.TextAttr, shown.Bytes,
                shown.Glyphs);
  CursorAfter(field, static_cast<int>(shown.Bytes.size()));
}

// Removes the character at the field's position (if any), rewrites the text
// and blanks to clear the freed cells, and leaves the cursor where it was.
void DeleteAtPosition(InputField& field) {
  int freed = 1;
  if (field.Position <= Length(field)) {
    freed = field.Text[field.Position - 1].Width;
    field.Text.erase(field.Text.begin() + (field.Position - 1));
  }
  WriteFieldText(field, freed);
  CursorOnPosition(field);
}

// Whether the character at the field's position ends at or past its last
// cell, so that the cursor stays on it.
bool EndsTheField(const InputField& field) {
  return ColumnsBefore(field, field.Position + 1) >= field.MaxLength;
}

void TypeCharacter(InputField& field, const FieldCharacter& c) {
  const int p = field.Position - 1;
  if (!InsertMode) {
    const int replaced = p < Length(field) ? field.Text[p].Width : 0;
    if (WidthOf(field) - replaced + c.Width > field.MaxLength) {
      return;
    }
    if (p == Length(field)) {
      field.Text.push_back(c);
    } else {
      field.Text[p] = c;
    }
    WriteFieldText(field, replaced > c.Width ? replaced - c.Width : 0);
    // The last cell of the field keeps the cursor, so that further typing
    // replaces the last character.
    if (!EndsTheField(field)) {
      ++field.Position;
    }
    CursorOnPosition(field);
    return;
  }
  if (WidthOf(field) + c.Width > field.MaxLength) {
    return;
  }
  field.Text.insert(field.Text.begin() + p, c);
  WriteFieldText(field);
  if (!EndsTheField(field)) {
    ++field.Position;
  }
  CursorOnPosition(field);
}

// A mark or joiner typed after a character becomes part of it, when the
// field has room for what it now shows.
void JoinToPrevious(InputField& field, std::string_view code) {
  if (field.Position <= 1) {
    return;
  }
  FieldCharacter& before = field.Text[field.Position - 2];
  const FieldCharacter joined = CharacterOf(before.Text + std::string(code));
  if (WidthOf(field) - before.Width + joined.Width > field.MaxLength) {
    return;
  }
  const int freed =
      before.Width > joined.Width ? before.Width - joined.Width : 0;
  before = joined;
  WriteFieldText(field, freed);
  CursorOnPosition(field);
}

void HandlePlainKey(InputField& field) {
  switch (field.Key) {
    case KeyBackspace:
      if (field.Position > 1) {
        --field.Position;
        DeleteAtPosition(field);
      }
      break;
    case KeyEsc:
      field.Text = field.InitialText;
      WriteFieldText(field, field.MaxLength - WidthOf(field));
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
        --field.Position;
        CursorOnPosition(field);
      }
      break;
    case ScanRight:
      if (field.Position < length + 1 &&
          ColumnsBefore(field, field.Position + 1) < field.MaxLength) {
        ++field.Position;
        CursorOnPosition(field);
      }
      break;
    case ScanHome:
      field.Position = 1;
      CursorOnPosition(field);
      break;
    case ScanEnd:
      // A full field has no cell after its text: stop on the last character.
      // A field of no cells has no last character either: stay on the first.
      if (WidthOf(field) < field.MaxLength || length == 0) {
        field.Position = static_cast<uint16_t>(length + 1);
      } else {
        field.Position = static_cast<uint16_t>(length);
      }
      CursorOnPosition(field);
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
  WriteFieldText(field);
  CursorOnPosition(field);
  ShowEditCursor();
}

bool EndsEdit(const InputField& field) {
  if (ExtendedKey) {
    return field.Key == ScanUp || field.Key == ScanDown;
  }
  return field.Key == KeyEnter || field.Key == KeyEsc;
}

// A character typed beyond the code page that stands on its own: not a
// C1 control, not a mark or joiner that belongs to the character before.
bool TypedOnItsOwn(char32_t code) {
  return code >= 0xA0 && !JoinsPrevious(code, 0);
}

std::string Utf8OfCode(char32_t code) {
  std::string text;
  AppendUtf8(code, text);
  return text;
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

char32_t TypedCharacter = 0;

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
  if (key.ScanCode == ScanCharacter) {
    // What a PC keyboard could type is the key it typed.
    uint8_t byte = 0;
    if (UnicodeToCp437(key.Character, &byte) && Accepted(byte)) {
      ExtendedKey = false;
      return byte;
    }
    TypedCharacter = key.Character;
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

ShownCells ShowUtf8(std::string_view utf8) {
  ShownCells shown;
  for (const FieldCharacter& c : CharactersOf(utf8, SIZE_MAX)) {
    AppendShown(c, shown);
  }
  return shown;
}

void WriteUtf8At(int column, int row, uint8_t attr, std::string_view utf8) {
  const ShownCells shown = ShowUtf8(utf8);
  WriteGlyphsAt(column, row, attr, shown.Bytes, shown.Glyphs);
}

std::string EditLine(int column, int row, int maxLength,
                     std::string_view initialText, uint8_t& lastKey) {
  InputField field;
  field.MaxLength = static_cast<int16_t>(FieldLength(maxLength));
  // Texts are at most 255 characters; a longer one would wrap the position.
  field.InitialText = CharactersOf(initialText, MaxFieldLength);
  field.Text = field.InitialText;
  field.FirstKey = true;

  MoveCursor(column, row);
  field.FirstColumn = ConsoleWhereX();
  field.Row = static_cast<uint8_t>(row);
  WriteFieldText(field);
  ShowEditCursor();
  field.Position = static_cast<uint16_t>(Length(field) + 1);

  Edit.Field = &field;
  Edit.OnBottomRow = field.Row == Console.Rows;
  WantTextEntry(true);
  {
    ScopedResizeHook resize(RedrawEditAfterResize);
    do {
      field.Key = GetKey();
      const bool typed = ExtendedKey ? field.Key == ScanCharacter &&
                                           TypedOnItsOwn(TypedCharacter)
                                     : Accepted(field.Key);
      const bool joining = ExtendedKey && field.Key == ScanCharacter &&
                           JoinsPrevious(TypedCharacter, 0);
      if (field.FirstKey && typed) {
        field.Text.clear();
        field.Position = 1;
        WriteFieldText(field, field.MaxLength);
        CursorOnPosition(field);
      }
      const bool first = field.FirstKey;
      field.FirstKey = false;
      if (typed) {
        if (ColumnsBefore(field, field.Position) < field.MaxLength) {
          TypeCharacter(field, ExtendedKey
                                   ? CharacterOf(Utf8OfCode(TypedCharacter))
                                   : CodePageCharacter(field.Key));
        }
      } else if (joining) {
        if (!first) {
          JoinToPrevious(field, Utf8OfCode(TypedCharacter));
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
  return Utf8Of(field.Text);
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
  const ShownCells shown = ShowUtf8(value);
  std::string bytes = std::string(prompt) + shown.Bytes;
  std::vector<uint16_t> glyphs;
  if (!shown.Glyphs.empty()) {
    glyphs.assign(prompt.size(), 0);
    glyphs.insert(glyphs.end(), shown.Glyphs.begin(), shown.Glyphs.end());
  }
  bytes += Blanks(static_cast<int64_t>(maxLength) -
                  static_cast<int64_t>(shown.Bytes.size()));
  MoveCursor(column, row);
  const int first = ConsoleWhereX();
  WriteGlyphsAt(first, row, callerAttr, bytes, glyphs);
  // The cursor after them, as the console's writes leave it.
  const int linear = first - 1 + static_cast<int>(bytes.size());
  MoveCursor(linear % ScreenColumns + 1, row + linear / ScreenColumns);
}

}  // namespace quire
