// What every launcher test starts from: a blank 25-row colour screen with
// the module state at its start, a scratch directory that is the current
// one (with PATH and TMPDIR pointing into it), and a check that the test
// scripted every key it read.

#ifndef QUIRE_LAUNCHER_LAUNCHER_TEST_FIXTURE_H_
#define QUIRE_LAUNCHER_LAUNCHER_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/colour_schemes.h"
#include "display/page.h"
#include "display/status_line.h"
#include "launcher/launch.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "tests/support/display_fixture.h"
#include "tests/support/saved_environment.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_book.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {

class LauncherTest : public DisplayTest {
 protected:
  void SetUp() override {
    Scratch.MakeCurrent();
    MakeDirectory("tmp");
    setenv("TMPDIR", (Root + "/tmp").c_str(), 1);
    setenv("PATH", (Root + "/bin").c_str(), 1);
    unsetenv("QUIRE_SECURE");
    DisplayTest::SetUp();
  }
  void TearDown() override {
    DisplayTest::TearDown();
    ResetLaunchState();
  }

  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetDisplayLayers(videoMode, rows);
    SelectScheme(0);
    SetMessageAttr();
    ResetLaunchState();
    SetUpScreen();
  }

  // `book` on the screen, as the command loop shows it.
  void ShowBook(const TestBook& book) {
    UseTestBook(book);
    DrawBars();
    DrawPage();
  }

  // A file under Root with `text`, and its directories.
  std::string MakeFile(const std::string& relative, const std::string& text,
                       mode_t mode = 0644) {
    std::filesystem::path path = std::filesystem::path(Root) / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path.string();
  }
  std::string MakeDirectory(const std::string& relative) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(Root) / relative,
                                        error);
    return Root + "/" + relative;
  }
  // A program that writes its arguments, one a line, to `output`.
  std::string MakeScript(const std::string& relative,
                         const std::string& output) {
    return MakeFile(relative,
                    "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                        Root + "/" + output + "\"\n",
                    0755);
  }
  std::string Read(const std::string& relative) {
    std::ifstream in(Root + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& relative) {
    return std::filesystem::exists(Root + "/" + relative);
  }

  ScratchDirectory Scratch;
  const std::string Root = Scratch.Path().string();
  SavedEnvironment Saved{"PATH", "TMPDIR", "QUIRE_SECURE"};
};

}  // namespace quire

#endif  // QUIRE_LAUNCHER_LAUNCHER_TEST_FIXTURE_H_
