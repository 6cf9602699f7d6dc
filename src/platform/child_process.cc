#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace quire {
namespace {

// Reads the errno a child sends when its exec fails; false when the pipe
// closed without one, which means the exec went through.
bool ReadStartError(int fd, int* error) {
  return ReadUpTo(fd, error, sizeof *error) ==
         static_cast<ssize_t>(sizeof *error);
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

uint16_t RunChildProcess(const std::string& path,
                         const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // The exec's failure travels back through a pipe that a successful exec
  // closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return DosErrorOfStart(errno);
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return DosErrorOfStart(error);
  }
  if (child == 0) {
    close(report[0]);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The child gets the terminal, as the reader's keys come from it even
    // when the reader's own input is not one.
    if (isatty(STDIN_FILENO) == 0) {
      const int terminal = open("/dev/tty", O_RDONLY);
      if (terminal >= 0) {
        dup2(terminal, STDIN_FILENO);
        close(terminal);
      }
    }
    execv(path.c_str(), argv.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  const bool failed = ReadStartError(report[0], &error);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return failed ? DosErrorOfStart(error) : 0;
}

}  // namespace quire
