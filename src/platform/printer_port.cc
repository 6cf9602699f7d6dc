#include "platform/printer_port.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"

#if defined(__linux__)
#include <linux/lp.h>
#endif

extern char** environ;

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
  int Fd = -1;              // For a command: the pipe to it, during a job.
  pid_t Child = -1;
  std::string Buffer = {};
  bool JobFailed = false;
  SavedPipeSignal PipeSignal = {};  // Put aside during a command's job.
};

PrinterPortState Port;

void CloseFd() {
  if (Port.Fd >= 0) {
    close(Port.Fd);
    Port.Fd = -1;
  }
}

void OpenDevice() {
  Port.Fd = open(Port.Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void OpenFile() {
  Port.Fd = open(Port.Target.c_str(),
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
// output thrown away, so that nothing it says lands on the reader's screen.
bool StartCommand() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_init(&attributes);
  // The job ignores SIGPIPE, and an ignored signal stays ignored across exec.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::string shell = Shell;
  std::string flag = "-c";
  char* arguments[] = {shell.data(), flag.data(), Port.Target.data(), nullptr};
  pid_t child = -1;
  int failed =
      posix_spawn(&child, Shell, &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (failed != 0) {
    close(ends[1]);
    return false;
  }
  Port.Child = child;
  Port.Fd = ends[1];
  return true;
}

// Waits for the command of the job; true when it ended with status 0.
bool WaitForCommand() {
  if (Port.Child < 0) {
    return true;
  }
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(Port.Child, &status, 0);
  } while (ended < 0 && errno == EINTR);
  Port.Child = -1;
  // Someone else reaped it: its status is gone, not known to be bad.
  if (ended < 0) {
    return true;
  }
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
  if (Port.Child >= 0) {
    CloseFd();
    WaitForCommand();
  }
  CloseFd();
  RestoreBrokenPipe(Port.PipeSignal);
  Port = {};
}

uint8_t PrinterPortStatus() {
  switch (Port.Kind) {
    case PortKind::Device:
      return DeviceStatus();
    case PortKind::File:
      if (Port.Fd < 0) {
        OpenFile();
      }
      return Port.Fd >= 0 ? PrinterStatusReady : PrinterStatusAbsent;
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
  Port.Buffer.clear();
  Port.Buffer.reserve(PrinterBufferSize);
  Port.JobFailed = false;
  if (Port.Kind == PortKind::Command) {
    if (Port.Child >= 0 || Port.Target.empty()) {
      return false;
    }
    IgnoreBrokenPipe(Port.PipeSignal);
    if (!StartCommand()) {
      RestoreBrokenPipe(Port.PipeSignal);
      return false;
    }
  }
  return Port.Kind != PortKind::None && Port.Fd >= 0;
}

bool PrintBytes(std::string_view bytes) {
  return WriteBuffered(Port.Fd, Port.Buffer, PrinterBufferSize, bytes,
                       Port.JobFailed);
}

bool FlushPrinter() {
  return FlushBuffered(Port.Fd, Port.Buffer, Port.JobFailed);
}

bool EndPrinterJob() {
  bool sent = FlushPrinter();
  if (Port.Kind == PortKind::Command) {
    CloseFd();
    sent = WaitForCommand() && sent;
    RestoreBrokenPipe(Port.PipeSignal);
  }
  Port.Buffer.clear();
  return sent;
}

}  // namespace quire
