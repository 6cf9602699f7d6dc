#include "output/printing.h"

#include <array>

#include "display/bottom_question.h"
#include "display/colour_schemes.h"
#include "display/prompt_line.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "output/output_line.h"
#include "output/output_range.h"
#include "platform/key_input.h"
#include "platform/printer_port.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "viewer/viewer_state.h"

namespace quire {

PrinterCodeSet PrinterCodes;
PrintSettings Printing;
PrintJob Job;

namespace {

// Only these status bits are compared; the others may have any value.
constexpr uint8_t ReadyMask =
    PrinterNotBusy | PrinterOutOfPaper | PrinterSelected | PrinterIoError;
constexpr int16_t DefaultPageLength = 66;
// The header and the foot take 6 lines each, so 13 is the shortest page with room for a line of
// text.
constexpr int16_t MinPageLength = 13;
// The length goes to an Epson as one byte, which 199 still fits.
constexpr int16_t MaxPageLength = 199;
constexpr int HeaderLines = 6;
constexpr int PageNumberWidth = 73;
constexpr std::size_t PageLengthDigits = 8;
constexpr uint8_t BannerAttr = 0x1E;  // Yellow on blue.

constexpr char KindQuestion[] =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
constexpr char PageLengthPrompt[] = "Printing page length: ";
constexpr char Banner[] = "  PRINTING (press Esc to cancel)  ";
constexpr char NotReady[] = "Printer not ready";
constexpr char LineEnd[] = "\r\n";
constexpr char Bell[] = "\a";

using namespace std::string_view_literals;

// ESC as an octal escape, which ends after three digits whatever follows.
constexpr PrinterCodeSet HpLaserCodes = {
    .BoldOn = "\033(s5B"sv,
    .BoldOff = "\033(s0B"sv,
    .ItalicOn = "\033(s1S"sv,
    .ItalicOff = "\033(s0S"sv,
    .UnderlineOn = "\033&dD"sv,
    .UnderlineOff = "\033&d@"sv,
    .PageLengthPrefix = ""sv,
};

// The sv suffix keeps the zero byte that ends UnderlineOff; a view made from a plain pointer would
// stop before it. PageLengthPrefix is completed by a byte with the number of lines, sent by
// PrintPages.
constexpr PrinterCodeSet EpsonCodes = {
    .BoldOn = "\033E"sv,
    .BoldOff = "\033F"sv,
    .ItalicOn = "\0334"sv,
    .ItalicOff = "\0335"sv,
    .UnderlineOn = "\033-\001"sv,
    .UnderlineOff = "\033-\000"sv,
    .PageLengthPrefix = "\033C"sv,
};

// Code page 437 box drawing as ASCII; 0 where a character prints as itself,
// the junctions of a single and a double line (C1h, C2h, CAh, CBh) among
// them.
constexpr std::array<char, 256> AsciiLines = [] {
  std::array<char, 256> table = {};
  for (int c : {0xC4, 0xCD}) {
    table[c] = '-';
  }
  for (int c : {0xB3, 0xBA}) {
    table[c] = '|';
  }
  for (int c : {0xBF, 0xBB, 0xDA, 0xC9, 0xC0, 0xC8, 0xD9, 0xBC, 0xC5, 0xCE,
                0xCC, 0xB9, 0xC3, 0xB4}) {
    table[c] = '+';
  }
  return table;
}();

// A failure is remembered, not returned, so callers can send several pieces and test
// Job.WriteFailed once. A later success does not clear it.
void Send(std::string_view bytes) {
  if (!PrintBytes(bytes)) {
    Job.WriteFailed = true;
  }
}

int TextLinesPerPage() {
  // The 6 lines are taken off twice, for the header and for the foot: 66 leaves 54 lines of text.
  return Printing.PageLength - 2 * HeaderLines;
}

void ShowBanner() {
  WriteAt(1, ScreenRows, BannerAttr, Banner);
}

// The form feed and the next page's header, unless the reader stops at
// "Continue with next page" (Job.Ended).
void PageBreak() {
  Send("\f");
  ++Job.PageNumber;
  if (Printing.PauseAfterPage) {
    // The printer has the whole page before the reader is asked, and a
    // printer that refused it ends the job without a question.
    if (!FlushPrinter()) {
      Job.WriteFailed = true;
      Job.Ended = true;
      return;
    }
    // The answer is kept in Printing and so is the default at the next page.
    AskYesNo("Continue with next page", Printing.ContinueNextPage);
    if (!Printing.ContinueNextPage) {
      Job.Ended = true;
      return;
    }
    // The question and the bars drawn after it have replaced the banner on the bottom row.
    ShowBanner();
  }
  PrintPageHeader();
  // The header's lines are not counted; LinesOnPage is about text only.
  Job.LinesOnPage = 0;
}

// Is `line` the one just before the first section starts?
bool BeforeFirstSection(uint32_t line) {
  // Without sections, the start word the first volume holds all the same.
  const uint32_t first = BookSectionCount() > 0
                             ? SectionStart(1)
                             : Header.SectionStarts[0].Value();
  return uint64_t{line} + 1 == first;
}

// Asks for the printer kind, the range and the page length; false when the
// reader cancelled one of them.
bool AskJobQuestions() {
  const char answers[] = {KeyEnter, KeyEsc, 'E', 'H'};
  uint8_t key = AskOnBottomRow({.Text = KindQuestion},
                               std::string_view(answers, sizeof answers));
  DrawBars();
  if (key == KeyEsc) {
    return false;
  }
  // Enter takes this path to Epson too, the default the question shows.
  Printing.Kind = key == 'H' ? PrinterKind::HpLaser : PrinterKind::Epson;
  FillPrinterCodeSet(Printing.Kind);
  Printing.PageLength = DefaultPageLength;
  bool numberRead = false;
  // A bad page length leads back to the range question. An unreadable one is replaced by 66, while
  // a number out of range, such as 12, is offered again as it was typed.
  do {
    if (ChooseOutputRange()) {
      return false;
    }
    PromptResult answer =
        PromptLine(PageLengthPrompt, std::to_string(Printing.PageLength));
    if (answer.Cancelled) {
      return false;
    }
    numberRead = ReadPageLength(answer.Text, &Printing.PageLength);
    if (!numberRead) {
      Printing.PageLength = DefaultPageLength;
    }
  } while (!numberRead || Printing.PageLength < MinPageLength ||
           Printing.PageLength > MaxPageLength);
  return true;
}

// The range in pages; returns when it is printed, or when Esc, the reader's
// N or a failed or cancelled write ends it early.
void PrintPages() {
  Send(PrinterCodes.PageLengthPrefix);
  if (Printing.Kind == PrinterKind::Epson) {
    Send(std::string(1, static_cast<char>(Printing.PageLength)));
  }
  PrintPageHeader();
  std::string text;
  for (uint32_t n = OutputRange.FirstLine; n <= OutputRange.LastLine; ++n) {
    if (KeyWaiting() && GetKey() == KeyEsc && !ExtendedKey) {
      return;
    }
    if (Job.LinesOnPage == TextLinesPerPage()) {
      PageBreak();
      if (Job.Ended) {
        return;
      }
    }
    const uint32_t line = n;
    if (!PrepareOutputLine(line, text)) {
      continue;
    }
    for (char c : text) {
      PrintCharacter(static_cast<uint8_t>(c), line);
      if (Job.Ended) {
        return;
      }
    }
    Send(LineEnd);
    ++Job.LinesOnPage;
    if (Job.WriteFailed) {
      return;
    }
  }
  if (!OutputRange.MarkedBlock) {
    for (int k = Job.LinesOnPage + 1; k <= Printing.PageLength - HeaderLines;
         ++k) {
      Send(LineEnd);
    }
  }
}

}  // namespace

void ResetPrintingState() {
  PrinterCodes = {};
  Printing = {};
  Job = {};
}

void FillPrinterCodeSet(PrinterKind kind) {
  PrinterCodes = kind == PrinterKind::HpLaser ? HpLaserCodes : EpsonCodes;
}

// `answer` is both the default shown and the result; Enter leaves it as it was. Esc is not among
// the answers, so the question stays until Enter, Y or N.
void AskYesNo(std::string_view question, bool& answer) {
  std::string text = " ";
  text += question;
  text += " ? (Y/N) ";
  text += answer ? "Y " : "N ";
  const char answers[] = {KeyEnter, 'Y', 'N'};
  uint8_t key =
      AskOnBottomRow({.Text = text}, std::string_view(answers, sizeof answers));
  if (key != KeyEnter) {
    answer = key == 'Y';
  }
  ResetTextAttr();
  DrawBars();
}

bool PrinterReady() {
  return (PrinterPortStatus() & ReadyMask) == PrinterStatusReady;
}

// Reads at most the first eight characters; on false *pageLength keeps its value.
bool ReadPageLength(std::string_view answer, int16_t* pageLength) {
  int number = 0;
  if (!ReadWholeNumber(answer.substr(0, PageLengthDigits), true, &number)) {
    return false;
  }
  *pageLength = static_cast<int16_t>(number);
  return true;
}

// The first line end closes the line with the number and the other five leave blank lines, six
// lines in all.
void PrintPageHeader() {
  std::string header = NumberText(Job.PageNumber, PageNumberWidth);
  header += '.';
  for (int k = 0; k < HeaderLines; ++k) {
    header += LineEnd;
  }
  Send(header);
}

void PrintCharacter(uint8_t character, uint32_t line) {
  switch (character) {
    case BoldOn:
      Send(PrinterCodes.BoldOn);
      return;
    case BoldOff:
      Send(PrinterCodes.BoldOff);
      return;
    case ItalicOn:
      Send(PrinterCodes.ItalicOn);
      return;
    case ItalicOff:
      Send(PrinterCodes.ItalicOff);
      return;
    case UnderlineOn:
      Send(PrinterCodes.UnderlineOn);
      return;
    case UnderlineOff:
      Send(PrinterCodes.UnderlineOff);
      return;
    case CarriageReturn:
      Send(LineEnd);
      return;
    default:
      break;
  }
  if (AsciiLines[character] != 0) {
    const char c = Printing.AlternativeLines ? AsciiLines[character]
                                             : static_cast<char>(character);
    Send(std::string_view(&c, 1));
    return;
  }
  if (character != 0 && character == Header.PageBreakMarker) {
    if (!BeforeFirstSection(line) && Job.LinesOnPage != 0) {
      PageBreak();
    }
    return;
  }
  if (character == FormFeed) {
    PageBreak();
    return;
  }
  const char c = static_cast<char>(character);
  Send(std::string_view(&c, 1));
}

void PrintRange() {
  if (!PrinterReady()) {
    ConsoleWrite(Bell);
    MessageAndWait(NotReady);
    return;
  }
  if (!AskJobQuestions()) {
    return;
  }
  DrawBars();
  Printing.PauseAfterPage = false;
  AskYesNo("Pause after each page", Printing.PauseAfterPage);
  AskYesNo("Use alternative line drawing characters",
           Printing.AlternativeLines);
  Job = {};
  bool printed = false;
  {
    // The banner stays while the job is written and while a print command
    // is waited for: Esc cancels the job all that time.
    BottomRowNotice banner(Banner, BannerAttr);
    if (BeginPrinterJob()) {
      PrintPages();
      banner.Show();  // Again after N at "Continue with next page".
      printed = EndPrinterJob() && !Job.WriteFailed;
    }
  }
  // A failed write ends the job with a message; Esc, N and the end of the
  // range with the bars back.
  if (printed || PrinterJobCancelled()) {
    DrawBars();
    return;
  }
  ConsoleWrite(Bell);
  MessageAndWait(NotReady);
}

}  // namespace quire
