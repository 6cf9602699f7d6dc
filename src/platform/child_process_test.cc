#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "tests/support/scratch_directory.h"

namespace quire {
namespace {

class ChildProcessTest : public testing::Test {
 protected:
  std::string MakeFile(const std::string& name, const std::string& text,
                       mode_t mode) {
    const std::string path = Root + "/" + name;
    // The stream is a temporary, so the file is closed before any start; Linux refuses to execute
    // a file still open for writing.
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(Root + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Declared before Root, whose initializer calls Scratch.Path(): members are initialised in this
  // order.
  ScratchDirectory Scratch;
  const std::string Root = Scratch.Path().string();
};

TEST_F(ChildProcessTest, ArgumentsArriveAsGivenWithoutAShell) {
  const std::string script =
      MakeFile("args.sh",
               "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" +
                   Root + "/out\"\nexit 3\n",
               0755);
  // An exit code of the child's own is not a failure to start.
  EXPECT_EQ(0, RunChildProcess(script, {"*", "$HOME", "a;b"}));
  EXPECT_EQ("[*]\n[$HOME]\n[a;b]\n", Read("out"));
}

TEST_F(ChildProcessTest, StartsWithNoSignalBlocked) {
  const std::string script = MakeFile(
      "mask.sh",
      "#!/bin/sh\ngrep SigBlk /proc/self/status > \"" + Root + "/out\"\n",
      0755);
  // The blocked mask is inherited through fork and exec, so without a reset in the child its
  // SigBlk line would show these two signals.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGWINCH);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  EXPECT_EQ(0, RunChildProcess(script, {}));
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ("SigBlk:\t0000000000000000\n", Read("out"));
}

TEST_F(ChildProcessTest, StartFailuresGiveDosCodes) {
  struct Case {
    const char* Name;
    std::string Path;
    uint16_t Expected;
  };
  // A missing directory and a missing file are both ENOENT to exec, hence code 2 twice; a plain
  // file used as a directory is ENOTDIR, hence 3.
  const Case cases[] = {
      {"Missing", Root + "/missing", DosFileNotFound},
      {"MissingDirectory", Root + "/none/tool", DosFileNotFound},
      {"ThroughAFile", MakeFile("plain", "x", 0755) + "/tool", DosPathNotFound},
      {"NotExecutable", MakeFile("text.sh", "#!/bin/sh\n", 0644),
       DosAccessDenied},
      {"Directory", Root, DosAccessDenied},
      {"BadFormat",
       MakeFile("junk",
                "\x7f"
                "ELFjunk",
                0755),
       DosBadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, RunChildProcess(c.Path, {}));
  }
}

// The printer's command and the launcher's program start the same way; a
// child started with a descriptor for input reads it, its output can be
// thrown away.
TEST_F(ChildProcessTest, ChildTakesTheInputItIsGiven) {
  int ends[2];
  ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
  Child child;
  ASSERT_EQ(0, StartChild(
                   {.Path = "/bin/sh",
                    .Arguments = {"-c", "cat > '" + Root + "/out'; echo noise"},
                    .Input = ends[0],
                    .QuietOutput = true},
                   &child));
  close(ends[0]);
  ASSERT_EQ(4, write(ends[1], "page", 4));
  close(ends[1]);
  WaitForChild(child);
  EXPECT_EQ(-1, child.Pid);
  EXPECT_TRUE(WIFEXITED(child.Status));
  EXPECT_EQ("page", Read("out"));
}

TEST_F(ChildProcessTest, FailedExecIsAnErrno) {
  Child child;
  EXPECT_EQ(ENOENT, StartChild({.Path = Root + "/missing"}, &child));
  EXPECT_EQ(-1, child.Pid);
}

// A handler the reader installed is the default in the child; what the
// reader ignores stays ignored, but not a signal it only put aside for its
// own writes.
TEST_F(ChildProcessTest, CaughtSignalsAreDefaultIgnoredOnesStayIgnored) {
  const std::string script =
      MakeFile("signals.sh",
               "#!/bin/sh\ngrep -E 'SigIgn|SigCgt' /proc/self/status > \"" +
                   Root + "/out\"\n",
               0755);
  struct sigaction caught = {}, ignored = {}, oldUsr1 = {}, oldUsr2 = {};
  caught.sa_handler = [](int) {};
  ignored.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &caught, &oldUsr1);
  sigaction(SIGUSR2, &ignored, &oldUsr2);
  struct sigaction plain = {}, oldPipe = {}, oldFileSize = {};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &plain, &oldPipe);
  sigaction(SIGXFSZ, &plain, &oldFileSize);
  {
    SavedSignal pipe;
    IgnoreSignal(SIGPIPE, pipe);
    FileSizeSignalHeld held;
    EXPECT_EQ(0, RunChildProcess(script, {}));
    RestoreSignal(pipe);
  }
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGXFSZ, &oldFileSize, nullptr);
  sigaction(SIGUSR1, &oldUsr1, nullptr);
  sigaction(SIGUSR2, &oldUsr2, nullptr);
  const std::string out = Read("out");
  // SIGUSR1 is 10, SIGUSR2 12: bit 11 of the ignored mask, nothing caught
  // but what the shell itself catches.
  const std::size_t ignoredAt = out.find("SigIgn:\t");
  ASSERT_NE(std::string::npos, ignoredAt);
  const unsigned long long mask =
      std::stoull(out.substr(ignoredAt + 8, 16), nullptr, 16);
  EXPECT_NE(0u, mask & (1ull << (SIGUSR2 - 1)));
  EXPECT_EQ(0u, mask & (1ull << (SIGUSR1 - 1)));
  EXPECT_EQ(0u, mask & (1ull << (SIGPIPE - 1)));
  EXPECT_EQ(0u, mask & (1ull << (SIGXFSZ - 1)));
}

// SIGTERM, then SIGKILL after the grace for one that ignores it.
TEST_F(ChildProcessTest, EndChildEndsEvenAChildThatIgnoresTerm) {
  Child polite;
  ASSERT_EQ(0,
            StartChild({.Path = "/bin/sleep", .Arguments = {"1000"}}, &polite));
  const pid_t politePid = polite.Pid;
  EndChild(polite);
  EXPECT_EQ(-1, polite.Pid);
  EXPECT_TRUE(WIFSIGNALED(polite.Status));
  EXPECT_EQ(SIGTERM, WTERMSIG(polite.Status));
  EXPECT_NE(0, kill(politePid, 0));

  Child stubborn;
  const std::string ready = Root + "/ready";
  ASSERT_EQ(0,
            StartChild({.Path = "/bin/sh",
                        .Arguments = {"-c", "trap '' TERM; echo > '" + ready +
                                                "'; exec sleep 1000"},
                        .OwnGroup = true},
                       &stubborn));
  // Its trap in place before the signals come.
  for (int k = 0; k < 1000 && access(ready.c_str(), F_OK) != 0; ++k) {
    usleep(5000);
  }
  EndChild(stubborn);
  EXPECT_EQ(-1, stubborn.Pid);
  EXPECT_TRUE(WIFSIGNALED(stubborn.Status));
  EXPECT_EQ(SIGKILL, WTERMSIG(stubborn.Status));
}

TEST_F(ChildProcessTest, HangUpReachesEveryChildStillRunning) {
  Child first, second;
  ASSERT_EQ(0,
            StartChild({.Path = "/bin/sleep", .Arguments = {"1000"}}, &first));
  ASSERT_EQ(0,
            StartChild(
                {.Path = "/bin/sleep", .Arguments = {"1000"}, .OwnGroup = true},
                &second));
  HangUpChildren();
  WaitForChild(first);
  WaitForChild(second);
  EXPECT_EQ(SIGHUP, WTERMSIG(first.Status));
  EXPECT_EQ(SIGHUP, WTERMSIG(second.Status));
}

}  // namespace
}  // namespace quire
