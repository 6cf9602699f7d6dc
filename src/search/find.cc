#include "search/find.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/line_layout.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/code_page_437.h"
#include "document/document_header.h"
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
// allocates nothing once it has seen its longest line.
std::string LineBuffer;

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
    uint8_t shown = CharAt(column, row);
    WriteAt(column, row, FindAttr,
            std::string_view(reinterpret_cast<const char*>(&shown), 1));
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

// Whether `line`, decoded and upper-cased, holds `wanted`; if so `position`
// is where (from 1).
bool LineHolds(uint32_t line, std::string_view wanted, std::size_t& position) {
  GetLineTextInto(line, false, LineBuffer);
  UpperCaseInPlace(LineBuffer);
  const std::size_t found = std::string_view(LineBuffer).find(wanted);
  if (found == std::string_view::npos) {
    return false;
  }
  position = found + 1;
  return true;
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

// Looks for the upper-case text from Search.CurrentLine to the end of the
// range; on a hit Search.CurrentLine is the line after it and `position`
// the place of the text in LineBuffer (from 1). Only the lines whose stored
// bytes may show the text are decoded; the figure and the keyboard check of
// every line in between that is a multiple of 80 come first, in order, as
// if each line had been examined.
ScanResult Scan(std::size_t& position) {
  const std::string_view wanted = Search.UpperText;
  CandidateLines candidates(wanted);
  const uint32_t last = Search.LastLine;
  uint32_t line = Search.CurrentLine;
  uint64_t poll = (uint64_t{line} + ProgressInterval - 1) / ProgressInterval *
                  ProgressInterval;
  // A Repeat goes on from a hit without stopping at the line it resumes at.
  if (Search.Repeat && poll == line) {
    poll += ProgressInterval;
  }
  while (line <= last) {
    const uint32_t next = candidates.Next(line, last);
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
    if (LineHolds(next, wanted, position)) {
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
  std::size_t position = 0;
  switch (Scan(position)) {
    case ScanResult::Cancelled:
      DrawBars();
      DrawPage();
      return;
    case ScanResult::Hit: {
      const uint32_t hit = Search.CurrentLine - 1;
      Search.ResumeLine = hit + 1;
      Viewer.TopLine = hit > LinesAboveHit ? hit - LinesAboveHit : 1;
      DrawPage();
      HighlightHit(hit, position, Search.UpperText.size());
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
