// The printer that QUIRE_PRINTER names, reached the way the PC reached LPT1:
// a status byte as the BIOS printer service gives it, and bytes written
// unchanged. Printing is its one user. The port is a character device kept
// open, a regular file opened for appending at each job, or a command that
// takes each job on its standard input. Writes and the wait for a command
// that cannot go on watch the keyboard: Esc cancels the job, and a command
// is then ended.

#ifndef QUIRE_PLATFORM_PRINTER_PORT_H_
#define QUIRE_PLATFORM_PRINTER_PORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quire {

// Bits of the PC printer status byte.
constexpr uint8_t PrinterNotBusy = 0x80;
constexpr uint8_t PrinterAcknowledge = 0x40;
constexpr uint8_t PrinterOutOfPaper = 0x20;
constexpr uint8_t PrinterSelected = 0x10;
constexpr uint8_t PrinterIoError = 0x08;
constexpr uint8_t PrinterTimeOut = 0x01;

// What a printer that takes bytes answers, and one that cannot be reached.
constexpr uint8_t PrinterStatusReady = PrinterNotBusy | PrinterSelected;
constexpr uint8_t PrinterStatusAbsent = PrinterIoError | PrinterTimeOut;

// Bytes gathered before they are written: at most one write per this many.
constexpr std::size_t PrinterBufferSize = 1024;

// The PC status of the status lines the kernel's printer status query
// reports: the same register the BIOS read, with the acknowledge and error
// lines turned the BIOS's way up (both are active low on the port).
uint8_t PcPrinterStatus(uint8_t statusLines);

enum class StatusQuery {
  Answered,     // `lines` holds the status lines.
  NotAPrinter,  // The device does not know the query (/dev/null).
  Failed,       // The printer is there but cannot say (unplugged, no access).
};

// The kernel's printer status query on an open character device.
StatusQuery QueryKernelPrinterStatus(int fd, uint8_t* lines);

// How the port asks a device for its status lines: the kernel's query in
// the reader; the headless platform puts a twin here whose answer the test
// chooses, since the machine has no printer port.
extern StatusQuery (*QueryPrinterStatusLines)(int fd, uint8_t* lines);

// Takes the printer `setting` names (QUIRE_PRINTER's value; nullptr or empty
// when unset: /dev/lp0 if it exists, else none). A character device is
// opened now and stays open; a file waits for the first job. Closes the port
// taken before.
void OpenPrinterPort(const char* setting);

// Closes whatever is open, ends a command still running and forgets the
// printer.
void ClosePrinterPort();

// The PC status byte. A device answers through its status lines (a USB
// printer, which has no busy or acknowledge line, as an idle one; one that
// does not know the query is ready while it is open; one that failed to open
// is tried again); a file is ready when it can be opened for appending
// (created if need be); a command is ready when /bin/sh can run it. No
// printer: PrinterStatusAbsent.
uint8_t PrinterPortStatus();

// Starts a print job: a file printer is opened (for appending, created if
// need be) for this job alone; a command printer starts its command here,
// with the job on its standard input and its other output thrown away, so
// that a broken pipe is then a failed write, not the end of the reader.
// False when the job cannot start.
bool BeginPrinterJob();

// Adds `bytes` to the job, writing each time PrinterBufferSize are gathered.
// The screen is presented before a write; a printer that cannot take more
// now is waited for with the keyboard watched: Esc cancels the job, other
// keys are thrown away. False once any write of the job has failed or the
// job was cancelled; nothing more is sent then.
bool PrintBytes(std::string_view bytes);

// Writes what is gathered, so that the printer has the page before the
// reader is asked anything. False as PrintBytes.
bool FlushPrinter();

// Whether Esc cancelled the job while the printer could not go on.
bool PrinterJobCancelled();

// Ends the job: writes what is gathered and closes a file printer; a command
// gets the end of its input and is waited for with the keyboard watched. A
// cancelled job (before or during that wait) ends its command: SIGTERM, then
// SIGKILL after a short grace. False when a write failed, the job was
// cancelled or the command did not end with status 0.
bool EndPrinterJob();

}  // namespace quire

#endif  // QUIRE_PLATFORM_PRINTER_PORT_H_
