#include "platform/printer_port.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/watched_output.h"

#if defined(__linux__)
#include <linux/lp.h>
#endif

namespace quire {
namespace {

constexpr char DefaultPrinter[] = "/dev/lp0";
constexpr char Shell[] = "/bin/sh";
// The kernel's parallel port printers; every other printer device (a USB
// printer) has no busy line to report.
constexpr unsigned ParallelPrinterMajor = 6;

enum class PortKind { None, Device, File, Command };

struct PrinterPortState {
  PortKind Kind = PortKind::None;
  std::string Target = {};  // The device or file path, or the command.
  // A device: kept open. A file, or the pipe to a command: during a job.
  int Fd = -1;
  Child Command = {};
  WatchedBuffer Output = {};
  SavedSignal PipeSignal = {};  // Put aside during a command's job.
};

PrinterPortState Port;

void CloseFd() {
  if (Port.Fd >= 0) {
    close(Port.Fd);
    Port.Fd = -1;
  }
}

// A printer that cannot take more bytes now (out of paper, off line) does
// not hold the reader: it waits with the keyboard watched.
void OpenDevice() {
  Port.Fd =
      open(Port.Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
}

int OpenFile() {
  return open(Port.Target.c_str(),
              O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
}

bool IsParallelPort(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
         major(info.st_rdev) == ParallelPrinterMajor;
}

uint8_t DeviceStatus() {
  if (Port.Fd < 0) {
    OpenDevice();
  }
  if (Port.Fd < 0) {
    return PrinterStatusAbsent;
  }
  uint8_t lines = 0;
  switch (QueryPrinterStatusLines(Port.Fd, &lines)) {
    case StatusQuery::Answered:
      // A USB printer reports only paper, select and error: it reads as an
      // idle parallel port (not busy, no acknowledge pulse).
      return PcPrinterStatus(IsParallelPort(Port.Fd)
                                 ? lines
                                 : lines | PrinterNotBusy | PrinterAcknowledge);
    case StatusQuery::NotAPrinter:
      return PrinterStatusReady;
    case StatusQuery::Failed:
      break;
  }
  return PrinterStatusAbsent;
}

// The command with the read end of a new pipe as its standard input and its
// output thrown away, so that nothing it says lands on the reader's screen;
// in a process group of its own, so that ending it ends all it started, and
// killed should the reader be killed before it could end it. The
// pipe does not block the reader: a command that does not read is waited
// for with the keyboard watched.
bool StartCommand() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return false;
  }
  const int error = StartChild({.Path = Shell,
                                .Arguments = {"-c", Port.Target},
                                .Input = ends[0],
                                .QuietOutput = true,
                                .OwnGroup = true,
                                .EndsWithReader = true},
                               &Port.Command);
  close(ends[0]);
  if (error != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    close(ends[1]);
    EndChild(Port.Command);
    return false;
  }
  Port.Fd = ends[1];
  return true;
}

// Waits for the command of the job, the keyboard watched; true when it
// ended with status 0. Esc meanwhile ends it and cancels the job.
bool WaitForCommand() {
  if (Port.Command.Pid < 0) {
    return true;
  }
  if (WaitWatchingKeys(Port.Command) == Watched::Cancelled) {
    Port.Output.Cancelled = true;
    EndChild(Port.Command);
    return false;
  }
  const int status = Port.Command.Status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

StatusQuery QueryKernelPrinterStatus(int fd, uint8_t* lines) {
#if defined(LPGETSTATUS)
  // The parallel and the USB printer drivers both answer it.
  int status = 0;
  if (ioctl(fd, LPGETSTATUS, &status) == 0) {
    *lines = static_cast<uint8_t>(status);
    return StatusQuery::Answered;
  }
  return errno == ENOTTY || errno == EINVAL ? StatusQuery::NotAPrinter
                                            : StatusQuery::Failed;
#else
  (void)fd;
  (void)lines;
  return StatusQuery::NotAPrinter;
#endif
}

StatusQuery (*QueryPrinterStatusLines)(int,
                                       uint8_t*) = QueryKernelPrinterStatus;

uint8_t PcPrinterStatus(uint8_t statusLines) {
  constexpr uint8_t TimeOutAndUnused = 0x07;
  return static_cast<uint8_t>((statusLines & ~TimeOutAndUnused) ^
                              (PrinterAcknowledge | PrinterIoError));
}

void OpenPrinterPort(const char* setting) {
  ClosePrinterPort();
  struct stat info;
  if (setting == nullptr || *setting == '\0') {
    if (stat(DefaultPrinter, &info) == 0 && S_ISCHR(info.st_mode)) {
      Port.Kind = PortKind::Device;
      Port.Target = DefaultPrinter;
      OpenDevice();
    }
    return;
  }
  Port.Target = setting;
  if (setting[0] == '|') {
    Port.Kind = PortKind::Command;
    Port.Target.erase(0, 1);
    return;
  }
  if (stat(setting, &info) != 0 || S_ISREG(info.st_mode)) {
    Port.Kind = PortKind::File;
  } else if (S_ISCHR(info.st_mode)) {
    Port.Kind = PortKind::Device;
    OpenDevice();
  }
  // Anything else (a directory, a FIFO, a socket) is a printer that cannot
  // be opened: a FIFO without a reader would block the reader for good.
}

void ClosePrinterPort() {
  CloseFd();
  EndChild(Port.Command);
  RestoreSignal(Port.PipeSignal);
  Port = {};
}

uint8_t PrinterPortStatus() {
  switch (Port.Kind) {
    case PortKind::Device:
      return DeviceStatus();
    case PortKind::File: {
      // Opened again for each job: the file may have been moved meanwhile.
      const int fd = OpenFile();
      if (fd < 0) {
        return PrinterStatusAbsent;
      }
      close(fd);
      return PrinterStatusReady;
    }
    case PortKind::Command:
      return !Port.Target.empty() && access(Shell, X_OK) == 0
                 ? PrinterStatusReady
                 : PrinterStatusAbsent;
    case PortKind::None:
      break;
  }
  return PrinterStatusAbsent;
}

bool BeginPrinterJob() {
  Port.Output = {};
  Port.Output.Bytes.reserve(PrinterBufferSize);
  switch (Port.Kind) {
    case PortKind::Command:
      if (Port.Command.Pid >= 0 || Port.Target.empty()) {
        return false;
      }
      IgnoreSignal(SIGPIPE, Port.PipeSignal);
      if (!StartCommand()) {
        RestoreSignal(Port.PipeSignal);
        return false;
      }
      return true;
    case PortKind::File:
      CloseFd();
      Port.Fd = OpenFile();
      return Port.Fd >= 0;
    case PortKind::Device:
      return Port.Fd >= 0;
    case PortKind::None:
      break;
  }
  return false;
}

bool PrintBytes(std::string_view bytes) {
  return WriteWatchedBuffered(Port.Fd, Port.Output, PrinterBufferSize, bytes);
}

bool FlushPrinter() {
  return FlushWatched(Port.Fd, Port.Output);
}

bool PrinterJobCancelled() {
  return Port.Output.Cancelled;
}

bool EndPrinterJob() {
  bool sent = FlushPrinter();
  switch (Port.Kind) {
    case PortKind::Command:
      CloseFd();
      if (Port.Output.Cancelled) {
        EndChild(Port.Command);
      } else {
        sent = WaitForCommand() && sent;
      }
      RestoreSignal(Port.PipeSignal);
      break;
    case PortKind::File:
      CloseFd();
      break;
    case PortKind::Device:
    case PortKind::None:
      break;
  }
  Port.Output.Bytes.clear();
  return sent && !Port.Output.Cancelled;
}

}  // namespace quire
