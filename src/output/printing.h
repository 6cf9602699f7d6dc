// Printing the output range in numbered pages, with the style codes turned
// into the control codes of an HP laser (PCL) or an Epson dot-matrix (ESC/P)
// printer and, if the reader wants, the box-drawing characters as plain
// ASCII. The printer itself is the platform's printer port.

#ifndef QUIRE_OUTPUT_PRINTING_H_
#define QUIRE_OUTPUT_PRINTING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

enum class PrinterKind { HpLaser, Epson };

// What each style code prints as, and what starts a job: fixed byte
// strings of at most 7 bytes.
struct PrinterCodeSet {
  std::string_view BoldOn = {};
  std::string_view BoldOff = {};
  std::string_view ItalicOn = {};
  std::string_view ItalicOff = {};
  std::string_view UnderlineOn = {};
  std::string_view UnderlineOff = {};
  std::string_view PageLengthPrefix = {};  // Epson: the page length follows.
};

extern PrinterCodeSet PrinterCodes;

// The settings of a job; the last two are kept from one job to the next.
struct PrintSettings {
  PrinterKind Kind = PrinterKind::Epson;
  int16_t PageLength = 66;  // Lines; a job takes 13 to 199.
  bool PauseAfterPage = false;
  bool AlternativeLines = false;  // Box drawing printed as + - |.
  bool ContinueNextPage = true;   // The default of "Continue with next page".
};

extern PrintSettings Printing;

// Where a job is.
struct PrintJob {
  uint32_t PageNumber = 1;   // A long book may take more than 65,535.
  uint16_t LinesOnPage = 0;  // Text lines since the last page header.
  bool Ended = false;        // N at "Continue with next page".
  bool WriteFailed = false;  // The printer refused a write: the job stops.
};

extern PrintJob Job;

// Printing back to the start values of a run, for tests.
void ResetPrintingState();

// Fills PrinterCodes for `kind`.
void FillPrinterCodeSet(PrinterKind kind);

// The question with " ? (Y/N) " and the current answer on the bottom row;
// Y and N set `answer`, Enter keeps it (nothing else answers, not even
// Esc). Afterwards the cursor is hidden and the bars are drawn.
void AskYesNo(std::string_view question, bool& answer);

// Whether the printer is not busy, selected, has paper and no I/O error.
bool PrinterReady();

// Reads the first 8 characters of `answer` as a whole number: leading blanks
// and a sign allowed, "$" before the digits for hexadecimal, nothing after
// them, within 16 bits. False when it is not such a number.
bool ReadPageLength(std::string_view answer, int16_t* pageLength);

// The page number right-aligned in 73 columns, a full stop, a line end and
// five empty lines.
void PrintPageHeader();

// One character of `line` as the printer takes it: style codes as
// PrinterCodes, 13 as a line end, the page-break marker as a page break
// (except on the first line of a page and on the line before the first
// section), a form feed as a page break, box drawing as ASCII when
// AlternativeLines is on.
void PrintCharacter(uint8_t character, uint32_t line);

// The print command: printer ready, printer kind, range and page length,
// pause and line drawing, then the range in pages. Esc before any line ends
// the job where it is; so does Esc while the printer cannot go on (a print
// command that does not read or does not end, which is then ended). A failed
// write ends it with a bell and "Printer not ready".
void PrintRange();

}  // namespace quire

#endif  // QUIRE_OUTPUT_PRINTING_H_
