// The reader on the headless platform, for the web edition's tests: shows
// BOOK with ROWS rows, types the keys given, and writes every screen it
// waited on to standard output, as the terminal edition's screen memory
// holds it. Files it sends go to the current directory.
//   quire_screen_dump BOOK ROWS [COLOUR] -- ITEM...
// Each ITEM is k:ASCII:SCAN (a key, both numbers decimal), c:CODE (a
// character typed beyond ASCII, its code point decimal) or r:ROWS (the
// window resized). Each screen is "screen ROWS ROW,COLUMN" (where the cursor
// shows; "-" when it is hidden), then ROWS rows of glyphs (UTF-8, 0 and 255
// as blanks; a glyph of the book's table as its text, once, and half of a
// wide one alone as "?" or a blank, as the terminal shows them), then ROWS
// rows of attributes in hex.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_loop.h"
#include "app/open_book.h"
#include "app/reading_place.h"
#include "app/startup.h"
#include "document/book_payload.h"
#include "document/code_page_437.h"
#include "document/glyph_table.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"
#include "viewer/screen_setup.h"

namespace {

using namespace quire;

struct Item {
  bool Resize = false;
  PcKey Key = {};
  uint8_t Rows = 0;
};

std::deque<Item> Items;
uint32_t BookCrc = 0;

void WriteScreen() {
  const std::string cursor = ConsoleCursorVisible()
                                 ? std::to_string(Console.CursorRow) + "," +
                                       std::to_string(Console.CursorColumn)
                                 : "-";
  std::string out =
      "screen " + std::to_string(Console.Rows) + " " + cursor + "\n";
  for (int row = 1; row <= Console.Rows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const uint16_t glyph = ScreenGlyphs[GlyphOffset(column, row)];
      const ScreenGlyphShape* shape = ShapeOfGlyph(glyph);
      if (shape == nullptr) {
        const uint8_t c = CharCodeAt(column, row);
        AppendUtf8(c == 0 || c == 255 ? U' ' : Cp437ToUnicode(c), out);
      } else if ((glyph & ScreenSecondHalf) != 0) {
        out += ' ';
      } else if (shape->Width == 1 ||
                 (column < ScreenColumns &&
                  ScreenGlyphs[GlyphOffset(column + 1, row)] ==
                      (glyph | ScreenSecondHalf))) {
        out += shape->Text;
        column += shape->Width - 1;
      } else {
        out += '?';
      }
    }
    out += '\n';
  }
  for (int row = 1; row <= Console.Rows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", AttrAt(column, row));
      out += hex;
    }
    out += '\n';
  }
  std::fputs(out.c_str(), stdout);
}

// At each wait: the screen, then the next key (or resize) of the list; when
// the list is done, the run is.
void NextItem() {
  WriteScreen();
  if (Items.empty()) {
    std::fflush(stdout);
    std::_Exit(0);
  }
  const Item item = Items.front();
  Items.pop_front();
  if (item.Resize) {
    ScriptResize(item.Rows);
  } else {
    ScriptKeys({item.Key});
  }
}

bool ParseItem(std::string_view text, Item* item) {
  unsigned a = 0;
  unsigned b = 0;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "k:%u:%u", &a, &b) == 2 && a < 256 && b < 256) {
    item->Key = {.Ascii = static_cast<uint8_t>(a),
                 .ScanCode = static_cast<uint8_t>(b)};
    return true;
  }
  if (std::sscanf(copy.c_str(), "c:%u", &a) == 1 && a > 0x7F && a <= 0x10FFFF) {
    item->Key = CharacterKey(a);
    return true;
  }
  if (std::sscanf(copy.c_str(), "r:%u", &a) == 1 && a >= 1 && a <= 50) {
    item->Resize = true;
    item->Rows = static_cast<uint8_t>(a);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> colour;
  int i = 3;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    colour.push_back(argv[i]);
  }
  if (argc < 4 || i == argc) {
    std::fputs("usage: quire_screen_dump BOOK ROWS [COLOUR] -- ITEM...\n",
               stderr);
    return 2;
  }
  for (++i; i < argc; ++i) {
    Item item;
    if (!ParseItem(argv[i], &item)) {
      std::fprintf(stderr, "quire_screen_dump: bad item %s\n", argv[i]);
      return 2;
    }
    Items.push_back(item);
  }
  const PayloadCheck check = LoadBookFromFile(argv[1], {});
  if (!check.PayloadValid) {
    std::fprintf(stderr, "quire_screen_dump: %s\n", check.Problem.c_str());
    return 1;
  }
  BookCrc = check.BookCrc;
  if (std::string problem; !LoadBookGlyphs(&problem)) {
    std::fprintf(stderr, "quire_screen_dump: %s\n", problem.c_str());
    return 1;
  }
  for (const BookGlyph& glyph : BookGlyphs) {
    ScreenGlyphShapes.push_back(
        {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
  }
  ResetHeadless();
  SetHeadlessDisplay(3, static_cast<uint8_t>(std::atoi(argv[2])));
  const ColourArgument argument = ParseColourArgument(colour);
  if (argument.Given && !argument.Valid) {
    return 2;
  }
  KeyReadHook = NextItem;
  std::string error;
  OpenTerminal(&error);
  StartModules();
  StartViewer(argument, [] { RecallPlace(BookCrc); });
  NotePlace();
  CommandLoop();
  // The reader has ended: no screen is left to show.
  ShutdownViewer();
  return 0;
}
