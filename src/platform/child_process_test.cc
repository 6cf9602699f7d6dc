/*
 * Checks RunChildProcess by running real shell scripts written into a scratch directory. A script
 * leaves what it saw in the file `out`, and the test reads that back after the call, which works
 * because the call waits for the child to end. The failure cases compare only the returned DOS
 * code.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace quire
