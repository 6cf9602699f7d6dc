#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/files.h"

namespace quire {

void (*ChildWaitInterruptedHook)() = nullptr;

namespace {

// The children still running, for HangUpChildren: a pid, negative for a
// child in a group of its own (the group is signalled), 0 for a free slot.
// Written only outside signal handlers, read in them.
constexpr int MaxChildren = 8;
volatile sig_atomic_t Running[MaxChildren] = {};

// Children that outlived even SIGKILL (stuck in the kernel): reaped later,
// whenever a child is started, so that none is waited on.
constexpr int MaxLost = 8;
pid_t Lost[MaxLost] = {};

void Remember(pid_t pid, bool ownGroup) {
  for (volatile sig_atomic_t& slot : Running) {
    if (slot == 0) {
      slot = ownGroup ? -pid : pid;
      return;
    }
  }
}

void Forget(pid_t pid) {
  for (volatile sig_atomic_t& slot : Running) {
    if (slot == pid || slot == -pid) {
      slot = 0;
    }
  }
}

void ReapLost() {
  for (pid_t& pid : Lost) {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) {
      Forget(pid);
      pid = 0;
    }
  }
}

void KeepLost(pid_t pid) {
  for (pid_t& slot : Lost) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
}

// A descriptor that becomes readable when `pid` ends, where the system has
// one (Linux's pidfd).
int OpenEndFd(pid_t pid) {
#if defined(SYS_pidfd_open)
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

void Signal(const Child& child, int signal) {
  if (child.Pid > 0) {
    kill(child.OwnGroup ? -child.Pid : child.Pid, signal);
  }
}

void Reaped(Child& child, int status) {
  Forget(child.Pid);
  child.Pid = -1;
  child.Status = status;
  if (child.EndFd >= 0) {
    close(child.EndFd);
    child.EndFd = -1;
  }
}

uint64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 +
         static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// In the child, before the exec: every caught signal back at its default
// (a handler of the reader must not run in the child before the exec
// replaces it), a signal the reader put aside (SIGPIPE, SIGXFSZ) as it was
// before, nothing blocked.
void ResetSignalsInChild() {
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current = {};
    if (signal == SIGKILL || signal == SIGSTOP ||
        (!SignalPutAside(signal, &current) &&
         sigaction(signal, nullptr, &current) != 0)) {
      continue;
    }
    // Only what was ignored before the reader put anything aside stays so.
    if (current.sa_handler != SIG_IGN) {
      sigaction(signal, &plain, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void BecomeChild(const ChildStart& start, char* const* argv,
                              int report, pid_t reader) {
  if (start.OwnGroup) {
    setpgid(0, 0);
  }
#if defined(__linux__)
  if (start.EndsWithReader) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The reader may have gone before the request was made.
    if (getppid() != reader) {
      _exit(127);
    }
  }
#else
  (void)reader;
#endif
  if (start.Input >= 0) {
    if (start.Input != STDIN_FILENO) {
      dup2(start.Input, STDIN_FILENO);
    }
  } else if (isatty(STDIN_FILENO) == 0) {
    // The child gets the terminal, as the reader's keys come from it even
    // when the reader's own input is not one.
    const int terminal = open("/dev/tty", O_RDONLY);
    if (terminal >= 0) {
      dup2(terminal, STDIN_FILENO);
      close(terminal);
    }
  }
  if (start.QuietOutput) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) {
        close(null);
      }
    }
  }
  ResetSignalsInChild();
  execv(start.Path.c_str(), argv);
  const int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

uint16_t DosErrorOfStart(int error) {
  switch (error) {
    case ENOENT:
      return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return DosAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return DosNotEnoughMemory;
    case E2BIG:
      return DosBadEnvironment;
    case ENOEXEC:
    case ELIBBAD:
      return DosBadFormat;
    default:
      return DosGeneralFailure;
  }
}

int StartChild(const ChildStart& start, Child* child) {
  *child = {};
  ReapLost();
  std::vector<char*> argv;
  argv.reserve(start.Arguments.size() + 2);
  argv.push_back(const_cast<char*>(start.Path.c_str()));
  for (const std::string& argument : start.Arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // The exec's failure travels back through a pipe that a successful exec
  // closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return errno;
  }
  std::fflush(nullptr);
  // No signal reaches the child before it has put the reader's handlers
  // aside, nor the reader before the child is remembered.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t reader = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    BecomeChild(start, argv.data(), report[1], reader);
  }
  const int forkError = errno;
  if (pid > 0) {
    if (start.OwnGroup) {
      // Also here, so that the group exists before the first signal to it.
      setpgid(pid, pid);
    }
    Remember(pid, start.OwnGroup);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return forkError;
  }
  int error = 0;
  const bool failed = ReadUpTo(report[0], &error, sizeof error) ==
                      static_cast<ssize_t>(sizeof error);
  close(report[0]);
  child->Pid = pid;
  child->OwnGroup = start.OwnGroup;
  if (failed) {
    // It ends at once.
    WaitForChild(*child);
    return error != 0 ? error : EIO;
  }
  child->EndFd = OpenEndFd(pid);
  return 0;
}

bool ChildEnded(Child& child) {
  if (child.Pid <= 0) {
    return true;
  }
  int status = 0;
  const pid_t ended = waitpid(child.Pid, &status, WNOHANG);
  if (ended == 0) {
    return false;
  }
  // Someone else reaped it (ECHILD): it has ended all the same.
  Reaped(child, ended < 0 ? 0 : status);
  return true;
}

void WaitForChild(Child& child) {
  if (child.Pid <= 0) {
    return;
  }
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(child.Pid, &status, 0)) < 0 && errno == EINTR) {
    if (ChildWaitInterruptedHook != nullptr) {
      ChildWaitInterruptedHook();
    }
  }
  Reaped(child, ended < 0 ? 0 : status);
}

bool WaitForChildFor(Child& child, int milliseconds) {
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(milliseconds);
  for (;;) {
    if (ChildEnded(child)) {
      return true;
    }
    const uint64_t now = NowMs();
    if (now >= deadline) {
      return false;
    }
    const int left = static_cast<int>(deadline - now);
    if (child.EndFd >= 0) {
      struct pollfd end = {.fd = child.EndFd, .events = POLLIN, .revents = 0};
      poll(&end, 1, left);
    } else {
      // No descriptor to wait on: look again every few milliseconds.
      struct timespec tick = {.tv_sec = 0, .tv_nsec = 5 * 1000000L};
      nanosleep(&tick, nullptr);
    }
  }
}

void EndChild(Child& child) {
  if (ChildEnded(child)) {
    return;
  }
  Signal(child, SIGTERM);
  Signal(child, SIGCONT);
  if (WaitForChildFor(child, ChildEndGraceMs)) {
    return;
  }
  Signal(child, SIGKILL);
  if (WaitForChildFor(child, ChildEndGraceMs)) {
    return;
  }
  // Not even SIGKILL ends it now: reaped later, never waited on.
  KeepLost(child.Pid);
  if (child.EndFd >= 0) {
    close(child.EndFd);
  }
  child = {};
}

void HangUpChildren() {
  for (const volatile sig_atomic_t& slot : Running) {
    const pid_t target = slot;
    if (target != 0) {
      kill(target, SIGHUP);
      kill(target, SIGCONT);
    }
  }
}

uint16_t RunChildProcess(const std::string& path,
                         const std::vector<std::string>& arguments) {
  Child child;
  const int error = StartChild({.Path = path, .Arguments = arguments}, &child);
  if (error != 0) {
    return DosErrorOfStart(error);
  }
  WaitForChild(child);
  return 0;
}

}  // namespace quire
