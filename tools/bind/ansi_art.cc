#include "tools/bind/ansi_art.h"

#include <algorithm>
#include <string>
#include <utility>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "platform/pc_colours.h"

namespace quire {
namespace {

constexpr std::size_t ArtColumns = 80;
constexpr uint8_t SubstituteByte =
    26;  // Ends ANSI art; a SAUCE record may follow.

struct ArtState {
  uint8_t Fore = 7;  // PC colours.
  uint8_t Back = 0;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;

  uint8_t Attr() const {
    // Bold and blink set the high bit of their half before the swap, so reversing carries them
    // along: bold 7 on 0 is 0x0F, and reversed it is 0xF0.
    uint8_t fore = Fore | (Bold ? 8 : 0);
    uint8_t back = Back | (Blink ? 8 : 0);
    if (Reverse) {
      std::swap(fore, back);
    }
    return static_cast<uint8_t>(fore | (back << 4));
  }

  void Apply(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int n = params[i];
      if (n == 0) {
        *this = ArtState{};
      } else if (n == 1) {
        Bold = true;
      } else if (n == 2 || n == 22) {
        Bold = false;
      } else if (n == 5 || n == 6) {
        Blink = true;
      } else if (n == 25) {
        Blink = false;
      } else if (n == 7) {
        Reverse = true;
      } else if (n == 27) {
        Reverse = false;
      } else if (n >= 30 && n <= 37) {
        Fore = PcColourOfAnsi(static_cast<uint8_t>(n - 30));
      } else if (n == 39) {
        Fore = 7;
      } else if (n >= 40 && n <= 47) {
        Back = PcColourOfAnsi(static_cast<uint8_t>(n - 40));
      } else if (n == 49) {
        Back = 0;
      } else if (n >= 90 && n <= 97) {
        Fore = PcColourOfAnsi(static_cast<uint8_t>(n - 90 + 8));
      } else if (n >= 100 && n <= 107) {
        Back = PcColourOfAnsi(static_cast<uint8_t>(n - 100 + 8));
      } else if ((n == 38 || n == 48) && i + 1 < params.size()) {
        // Extended colours: the low sixteen map to their PC colour, the
        // rest are passed over.
        uint8_t* target = n == 38 ? &Fore : &Back;
        if (params[i + 1] == 5 && i + 2 < params.size()) {
          const int c = params[i + 2];
          if (c >= 0 && c < 16) {
            *target = PcColourOfAnsi(static_cast<uint8_t>(c));
          }
          i += 2;
        } else if (params[i + 1] == 2) {
          i += 4;
        }
      }
    }
  }
};

}  // namespace

bool ParseAnsiArt(std::string_view bytes, bool utf8, const std::string& name,
                  std::vector<BookLine>* lines, std::string* error) {
  ArtState state;
  uint8_t stateAttr = state.Attr();  // Kept as the state changes.
  BookLine row;
  row.Kind = LineKind::ColourRuns;
  bool wrapped = false;  // The row just ended at the right edge.
  int lineNumber = 1;
  int column = 1;
  auto fail = [&](const std::string& message) {
    *error = name + ":" + std::to_string(lineNumber) + ":" +
             std::to_string(column) + ": " + message;
    return false;
  };
  auto endRow = [&]() {
    lines->push_back(row);
    row.Chars.clear();
    row.Attrs.clear();
  };
  auto add = [&](uint8_t byte, uint8_t attr) {
    row.Chars += static_cast<char>(byte);
    row.Attrs += static_cast<char>(attr);
    wrapped = false;
    if (row.Chars.size() == ArtColumns) {
      endRow();
      wrapped = true;
    }
  };
  std::size_t p = 0;
  std::vector<int> params;  // Of each ESC [ sequence, in one memory.
  while (p < bytes.size()) {
    if (lines->size() > MaxLines) {
      return fail("the art has more than " + Grouped(MaxLines) +
                  " rows, more lines than a book holds");
    }
    const auto byte = static_cast<uint8_t>(bytes[p]);
    if (byte == SubstituteByte) {
      break;
    }
    if (byte == EscByte) {
      if (p + 1 >= bytes.size() || bytes[p + 1] != '[') {
        return fail("an ESC that does not begin ESC [ cannot be read");
      }
      std::size_t q = p + 2;
      params.assign(1, 0);
      bool any = false;
      while (q < bytes.size() && ((bytes[q] >= '0' && bytes[q] <= '9') ||
                                  bytes[q] == ';' || bytes[q] == '?')) {
        if (bytes[q] == ';') {
          params.push_back(0);
        } else if (bytes[q] != '?') {
          params.back() = std::min(params.back() * 10 + (bytes[q] - '0'), 9999);
          any = true;
        }
        ++q;
      }
      if (q >= bytes.size()) {
        return fail("the art ends inside an ESC [ sequence");
      }
      const char final = bytes[q];
      if (final == 'm') {
        state.Apply(params);
        stateAttr = state.Attr();
      } else if (final == 'C') {
        const int n = any ? std::max(params[0], 1) : 1;
        for (int k = 0; k < n; ++k) {
          add(' ', ArtDefaultAttr);
        }
      } else if (final != 'J' && final != 'K' && final != 'h' && final != 'l' &&
                 final != 's' && final != 'u') {
        return fail(std::string("ESC [ ... ") + final +
                    " moves the cursor; art can only change colours and "
                    "move right");
      }
      column += static_cast<int>(q - p + 1);
      p = q + 1;
      continue;
    }
    if (byte == '\r') {
      ++p;
      continue;
    }
    if (byte == '\n') {
      if (!wrapped) {
        endRow();
      }
      wrapped = false;
      ++lineNumber;
      column = 1;
      ++p;
      continue;
    }
    if (byte == Tab) {
      do {
        add(' ', stateAttr);
      } while (row.Chars.size() % TabWidth != 0);
      ++p, ++column;
      continue;
    }
    // ASCII is itself in either encoding.
    uint8_t stored = byte;
    if (byte < 0x80 || !utf8) {
      ++p;
    } else {
      char32_t code = byte;
      if (!DecodeUtf8(bytes, &p, &code)) {
        return fail("the bytes are not UTF-8 (add cp437 after the file name)");
      }
      if (!UnicodeToCp437(code, &stored)) {
        return fail("character " + CodePointName(code) +
                    " has no code page 437 form");
      }
    }
    add(stored, stateAttr);
    ++column;
  }
  if (!row.Chars.empty()) {
    endRow();
  }
  return true;
}

}  // namespace quire
