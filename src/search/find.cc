#include "search/find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/line_layout.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/character_folding.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
#include "document/line_decoding.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "search/candidate_lines.h"
#include "viewer/viewer_state.h"

namespace quire {

SearchState Search;

namespace {

constexpr uint32_t ProgressInterval = 80;
constexpr int ProgressColumn = 13;
constexpr uint32_t LinesAboveHit = 10;
constexpr unsigned FailureWaitMs = 1500;
constexpr uint8_t FailureFore = 14;  // Yellow.
constexpr uint8_t FailureBack = 0;   // Black.

constexpr char TextPrompt[] = "Text to find: ";
constexpr char ScopeQuestion[] = " <G>lobal or <L>ocal search? ";
constexpr char SearchingText[] = " Searching (    ) ";

// The one line buffer of the scan, kept between searches so that a scan
// allocates nothing once it has seen its longest line; with the glyphs of
// the line and, for a folded search, its folded form and the text position
// that starts at each byte of it.
std::string LineBuffer;
std::vector<GlyphCell> GlyphBuffer;
constexpr std::size_t MaxFolded = MaxLineLength * MaxGlyphText;
char FoldedBuffer[MaxFolded];
constexpr uint16_t NoCharacterHere = 0xFFFF;
uint16_t CharacterAt[MaxFolded + 1];

// Eight bytes at a time: this runs over every character of the book on a
// search that finds nothing.
void UpperCaseInPlace(std::string& text) {
  constexpr uint64_t Ones = 0x0101010101010101u;
  constexpr uint64_t HighBits = 0x80 * Ones;
  char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    // Per byte, on its low seven bits: the high bit of low + 0x1F is set
    // from 'a' up, that of low + 0x05 from '{' up; neither sum carries into
    // the next byte. Bytes from 0x80 up are left alone.
    uint64_t low = x & ~HighBits;
    uint64_t fromA = low + (0x80 - 'a') * Ones;
    uint64_t pastZ = low + (0x80 - 'z' - 1) * Ones;
    uint64_t lower = fromA & ~pastZ & ~x & HighBits;
    x ^= lower >> 2;  // 0x80 >> 2 is the case bit 0x20.
    std::memcpy(p, &x, 8);
  }
  for (; n > 0; ++p, --n) {
    *p = UpperCased(*p);
  }
}

// Rewrites in FindAttr the cells that show characters `position` ..
// `position` + `length` - 1 (from 1) of `line`, which the page shows.
void HighlightHit(uint32_t line, std::size_t position, std::size_t length) {
  if (line < Viewer.TopLine || line - Viewer.TopLine > ScreenRows - 3u) {
    return;
  }
  const int row = static_cast<int>(line - Viewer.TopLine) + 2;
  LineLayout layout;
  LayOutLine(line, layout);
  for (std::size_t k = 0; k < length; ++k) {
    int column = ColumnOfText(layout, position - 1 + k);
    if (column == 0) {
      continue;
    }
    // The attribute alone: the cell keeps its glyph, a wide one's half.
    SetAttrAt(column, row, FindAttr, 1);
  }
}

// Percentage of the range before `line`, to the nearest whole number.
unsigned ProgressPercent(uint32_t line) {
  const uint64_t done = line - Search.FirstLine;
  const uint64_t total = uint64_t{Search.LastLine} - Search.FirstLine + 1;
  return static_cast<unsigned>((200 * done + total) / (2 * total));
}

// Asks global or local on the bottom row; false when Esc cancels.
bool AskScope() {
  const char answers[] = {KeyEnter, KeyEsc, 'G', 'L'};
  const uint8_t key = AskOnBottomRow(
      {.Text = std::string(ScopeQuestion) + (Search.Global ? "G " : "L ")},
      std::string_view(answers, sizeof answers));
  if (key == 'G' || key == 'L') {
    Search.Global = key == 'G';
  }
  ResetTextAttr();
  DrawBars();
  return key != KeyEsc;
}

void SetSearchRange() {
  if (Search.Global) {
    Search.FirstLine = 1;
    Search.LastLine = LineCount;
  } else {
    Search.FirstLine = SectionFirstLine(Viewer.TopLine);
    Search.LastLine = SectionLastLine(Viewer.TopLine);
  }
}

const char* FailureMessage() {
  if (Search.Repeat) {
    return Search.Global ? "- Repeat (global) search unsuccessful -"
                         : "- Repeat (local) search unsuccessful -";
  }
  return Search.Global ? "- Global search unsuccessful -"
                       : "- Local search unsuccessful -";
}

enum class ScanResult { Hit, Miss, Cancelled };

// Where a hit is in its line's text: from position (from 1), length
// positions (a wide glyph takes two).
struct HitPlace {
  std::size_t Position = 0;
  std::size_t Length = 0;
};

// Whether `line`, decoded and upper-cased, holds `wanted`, and where. For
// a book without glyphs and a text of ASCII alone: every byte is what it
// shows.
bool LineHolds(uint32_t line, std::string_view wanted, HitPlace& hit) {
  GetLineTextInto(line, false, LineBuffer);
  UpperCaseInPlace(LineBuffer);
  const std::size_t found = std::string_view(LineBuffer).find(wanted);
  if (found == std::string_view::npos) {
    return false;
  }
  hit = {.Position = found + 1, .Length = wanted.size()};
  return true;
}

// Folds the line into FoldedBuffer, each character's form (a code page
// byte's, or a glyph's from the book, never its stand-in), and fills
// CharacterAt; returns the folded length.
std::size_t FoldLine(uint32_t line) {
  GetLineTextInto(line, false, LineBuffer, GlyphBuffer);
  const std::size_t length = LineBuffer.size();
  const bool glyphs = !GlyphBuffer.empty();
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const GlyphCell cell = glyphs ? GlyphBuffer[i] : NoGlyph;
    const auto byte = static_cast<uint8_t>(LineBuffer[i]);
    // Most of a line is printable ASCII, one byte that folds to one byte.
    if (cell == NoGlyph && byte >= 0x20 && byte < 0x7F) {
      CharacterAt[n] = static_cast<uint16_t>(i);
      FoldedBuffer[n++] = static_cast<char>(LowerCased(byte));
      continue;
    }
    if ((cell & SecondHalfOfGlyph) != 0) {
      continue;
    }
    std::string_view folded = "?";
    if (cell == NoGlyph) {
      folded = CodePageFolded(byte);
    } else if (const BookGlyph* glyph = GlyphOfCell(cell)) {
      folded = glyph->Folded;
    }
    // A table entry is at most MaxGlyphText bytes; this keeps the buffer
    // whole for any other.
    folded = folded.substr(0, MaxGlyphText);
    CharacterAt[n] = static_cast<uint16_t>(i);
    std::fill(CharacterAt + n + 1, CharacterAt + n + folded.size(),
              NoCharacterHere);
    std::memcpy(FoldedBuffer + n, folded.data(), folded.size());
    n += folded.size();
  }
  CharacterAt[n] = static_cast<uint16_t>(length);
  return n;
}

// Whether `line`, folded, holds the folded text `wanted` as whole
// characters (a text folded to "s" is not found in the "ss" of ß), and
// where.
bool LineHoldsFolded(uint32_t line, std::string_view wanted, HitPlace& hit) {
  const std::string_view folded(FoldedBuffer, FoldLine(line));
  for (std::size_t from = 0;; ++from) {
    from = folded.find(wanted, from);
    if (from == std::string_view::npos) {
      return false;
    }
    const uint16_t first = CharacterAt[from];
    const uint16_t after = CharacterAt[from + wanted.size()];
    if (first != NoCharacterHere && after != NoCharacterHere) {
      hit = {.Position = std::size_t{first} + 1u,
             .Length = std::size_t{after} - first};
      return true;
    }
  }
}

// What a scan looks for: in a book of code page 437 alone the text's bytes
// upper-cased, in a book of glyphs the text folded.
struct Wanted {
  bool Folded = false;
  std::string Text = {};
  // The characters every line that holds the text must show as bytes of
  // its own (upper-cased), for the lines that may be passed over.
  std::string KeyCharacters = {};
  // Without them, in a book with glyphs: the scan of glyph references that
  // passes lines over.
  bool GlyphScan = false;
  TextScan Glyphs = {};
};

// The ASCII letters and digits of the folded text that only themselves can
// put into a line: none that a glyph of the book folds to, nor s (ß).
std::string KeyCharactersOf(std::string_view folded) {
  std::array<bool, 128> foldedTo = {};
  for (const BookGlyph& glyph : BookGlyphs) {
    for (char c : glyph.Folded) {
      if (static_cast<uint8_t>(c) < 0x80) {
        foldedTo[static_cast<uint8_t>(c)] = true;
      }
    }
  }
  std::string key;
  for (char c : folded) {
    const auto byte = static_cast<uint8_t>(c);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (byte < 0x80 && alnum && c != 's' && !foldedTo[byte]) {
      key += UpperCased(c);
    }
  }
  return key;
}

// Whether `folded` (one character's folded form) is a single code point
// beyond ASCII that no code page character's folded form holds: then only
// glyphs of the book's table can show it.
bool OnlyGlyphsShow(std::string_view folded) {
  std::size_t at = 0;
  char32_t code = 0;
  if (!DecodeUtf8(folded, &at, &code) || at != folded.size() || code < 0x80) {
    return false;
  }
  for (int byte = 0; byte < 256; ++byte) {
    if (CodePageFolded(static_cast<uint8_t>(byte)).find(folded) !=
        std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The last byte of the reference to glyph `number`.
uint8_t LastReferenceByte(std::size_t number) {
  const std::size_t digit = number <= ShortGlyphs
                                ? number - 1
                                : (number - ShortGlyphs - 1) % ReferenceDigits;
  return static_cast<uint8_t>(0x20 + digit);
}

// For a text without key characters: a scan of the
// lines' bytes for the characters of the text that only glyphs show. Each
// gives the glyphs whose folded form holds it, and its bit is set by the
// last byte of a reference to any of them: a line without one is passed
// over. False when the text has no such character.
bool GlyphScanOf(std::string_view typed, TextScan* scan) {
  *scan = {};
  std::size_t k = 0;
  for (std::size_t at = 0; at < typed.size() && k < MaxScanCharacters;) {
    const std::size_t length = CharacterLength(typed, at);
    std::string folded;
    AppendFoldedCharacter(typed.substr(at, length), folded);
    at += length;
    if (!OnlyGlyphsShow(folded)) {
      continue;
    }
    const auto bit = static_cast<uint8_t>(1u << k++);
    scan->All |= bit;
    // A character no glyph shows leaves its bit unset: no line holds it.
    for (std::size_t n = 1; n <= BookGlyphs.size(); ++n) {
      if (BookGlyphs[n - 1].Folded.find(folded) != std::string::npos) {
        scan->Shows[LastReferenceByte(n)] |= bit;
      }
    }
  }
  // The top bit ends a line's scan.
  scan->Shows[CarriageReturn] = 0x80;
  return k > 0;
}

// The code page 437 bytes of UTF-8 `typed`; a character the code page has
// no letter for is a carriage return, which no line's text holds.
std::string CodePageTextOf(std::string_view typed) {
  std::string bytes;
  for (std::size_t at = 0; at < typed.size();) {
    char32_t code = 0;
    uint8_t byte = 0;
    if (!DecodeUtf8(typed, &at, &code)) {
      ++at;
      byte = CarriageReturn;
    } else if (!UnicodeToCp437(code, &byte) || byte < 0x20) {
      byte = CarriageReturn;
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

Wanted WhatToFind() {
  Wanted wanted;
  // A book without a glyph table is one of code page 437 alone and finds as
  // such books always have: a to z in either case, every other letter only
  // itself.
  if (!BookHasGlyphTable) {
    wanted.Text = UpperCase(CodePageTextOf(Search.Text));
    if (wanted.Text.find(CarriageReturn) == std::string::npos) {
      wanted.KeyCharacters = wanted.Text;
    }
    return wanted;
  }
  wanted.Folded = true;
  wanted.Text = FoldedText(Search.Text);
  wanted.KeyCharacters = KeyCharactersOf(wanted.Text);
  // In a book without glyphs no plain line passes it: a text of such
  // characters is not looked for line by line.
  wanted.GlyphScan =
      wanted.KeyCharacters.empty() && GlyphScanOf(Search.Text, &wanted.Glyphs);
  return wanted;
}

// The figure for `line` and a look at the keyboard; true when Esc cancels.
bool ShowProgressAndPoll(uint32_t line) {
  // The figure goes up before the poll, which is when the terminal is
  // brought up to date.
  WriteAt(ProgressColumn, ScreenRows, MessageAttr,
          NumberText(ProgressPercent(line), 3) + "%");
  if (KeyWaiting()) {
    uint8_t key = GetKey();
    if (key == KeyEsc && !ExtendedKey) {
      return true;
    }
  }
  return false;
}

// The first line from `from` to `last` whose bytes pass `scan`, or
// last + 1.
uint32_t NextShowing(uint32_t from, uint32_t last, const TextScan& scan) {
  const uint32_t stop = std::min(last, LineCount);
  for (uint32_t line = from; line <= stop; ++line) {
    if (LineMayShow(line, scan)) {
      return line;
    }
  }
  return last + 1;
}

// Looks for the text from Search.CurrentLine to the end of the range; on a
// hit Search.CurrentLine is the line after it and `hit` the place of the
// text in its line. Only the lines whose stored bytes may show the text are
// decoded; the figure and the keyboard check of every line in between that
// is a multiple of 80 come first, in order, as if each line had been
// examined.
ScanResult Scan(const Wanted& wanted, HitPlace& hit) {
  // A text with no key character has every line looked at; an empty one
  // is found nowhere, as the candidates of an empty text say.
  const bool everyLine = wanted.KeyCharacters.empty() && !wanted.Text.empty();
  CandidateLines candidates(wanted.KeyCharacters);
  const uint32_t last = Search.LastLine;
  uint32_t line = Search.CurrentLine;
  uint64_t poll = (uint64_t{line} + ProgressInterval - 1) / ProgressInterval *
                  ProgressInterval;
  // A Repeat goes on from a hit without stopping at the line it resumes at.
  if (Search.Repeat && poll == line) {
    poll += ProgressInterval;
  }
  while (line <= last) {
    const uint32_t next = !everyLine ? candidates.Next(line, last)
                          : wanted.GlyphScan
                              ? NextShowing(line, last, wanted.Glyphs)
                              : line;
    for (; poll <= next && poll <= last; poll += ProgressInterval) {
      Search.CurrentLine = static_cast<uint32_t>(poll);
      if (ShowProgressAndPoll(Search.CurrentLine)) {
        return ScanResult::Cancelled;
      }
    }
    if (next > last) {
      break;
    }
    line = next + 1;
    Search.CurrentLine = line;
    if (wanted.Folded ? LineHoldsFolded(next, wanted.Text, hit)
                      : LineHolds(next, wanted.Text, hit)) {
      return ScanResult::Hit;
    }
  }
  // A range already behind the start leaves the current line where it was.
  Search.CurrentLine = std::max<uint32_t>(Search.CurrentLine, last + 1);
  return ScanResult::Miss;
}

}  // namespace

void ResetSearchState() {
  Search = {};
  LineBuffer.clear();
}

void FindText() {
  if (!Search.Repeat) {
    PromptResult typed = PromptLine(TextPrompt, Search.Text);
    Search.Text = typed.Text;
    Viewer.EnterRepeats = !typed.Cancelled;
    if (typed.Cancelled) {
      DrawBars();
      return;
    }
    Search.UpperText = UpperCase(Search.Text);
    bool answered = AskScope();
    SetSearchRange();
    if (!answered) {
      DrawBars();
      return;
    }
  }
  WriteAt(1, ScreenRows, MessageAttr, SearchingText);
  // Line 0 (no hit yet) and a resume line before the range both start a
  // Repeat at the range's first line; a Repeat never looks outside its range.
  uint32_t start = Search.FirstLine > 0 ? Search.FirstLine : 1;
  if (Search.Repeat && Search.ResumeLine > start) {
    start = Search.ResumeLine;
  }
  Search.CurrentLine = start;
  HitPlace place;
  switch (Scan(WhatToFind(), place)) {
    case ScanResult::Cancelled:
      DrawBars();
      DrawPage();
      return;
    case ScanResult::Hit: {
      const uint32_t hit = Search.CurrentLine - 1;
      Search.ResumeLine = hit + 1;
      Viewer.TopLine = hit > LinesAboveHit ? hit - LinesAboveHit : 1;
      DrawPage();
      HighlightHit(hit, place.Position, place.Length);
      break;
    }
    case ScanResult::Miss:
      WriteAt(1, ScreenRows, Colours.NormalAttr,
              std::string(ScreenColumns, ' '));
      WriteCentred(1, ScreenColumns, ScreenRows, FailureFore, FailureBack,
                   FailureMessage());
      WaitMilliseconds(FailureWaitMs);
      break;
  }
  DrawBars();
}

}  // namespace quire
