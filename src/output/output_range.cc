#include "output/output_range.h"

#include <algorithm>
#include <string_view>

#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "screen/keyboard.h"
#include "viewer/viewer_state.h"

namespace quire {

OutputRangeState OutputRange;

namespace {

// The default letter and one blank are appended when asking, as the cursor placement of the
// question needs them.
constexpr char RangeQuestion[] =
    " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ";
constexpr char NothingMarked[] =
    "No text has been marked.  Press \"B\" to mark a block";

// Sets the range for `key`; false for M with nothing marked.
bool SetRange(uint8_t key) {
  if (key == 'S' && BookSectionCount() == 0) {
    key = 'W';
  }
  switch (key) {
    case 'W':
      OutputRange = {.FirstLine = 1, .LastLine = LineCount};
      return true;
    case 'S':
      OutputRange = {.FirstLine = SectionFirstLine(Viewer.TopLine),
                     .LastLine = SectionLastLine(Viewer.TopLine)};
      return true;
    case 'C':
      OutputRange = {.FirstLine = Viewer.TopLine,
                     .LastLine = LastVisibleLine()};
      return true;
    default:
      break;
  }
  if (!Viewer.BlockMarked) {
    DrawBars();
    MessageAndWait(NothingMarked);
    return false;
  }
  OutputRange = {.FirstLine = Viewer.MarkFirst,
                 .LastLine = Viewer.MarkLast,
                 .MarkedBlock = true};
  return true;
}

}  // namespace

void ResetOutputRange() {
  OutputRange = {};
}

bool ChooseOutputRange() {
  Viewer.BlockFollows = false;
  const char defaultKey = Viewer.BlockMarked ? 'M' : 'S';
  BottomQuestion question = {
      .Text = std::string(RangeQuestion) + defaultKey + ' ', .ClearRow = true};
  const char answers[] = {KeyEnter, KeyEsc, 'W', 'S', 'C', 'M'};
  uint8_t key =
      AskOnBottomRow(question, std::string_view(answers, sizeof answers));
  if (key == KeyEnter) {
    key = static_cast<uint8_t>(defaultKey);
  }
  // Esc is tested first, so SetRange does not run for it.
  const bool cancelled = key == KeyEsc || !SetRange(key);
  ResetTextAttr();
  DrawBars();
  return cancelled;
}

}  // namespace quire
