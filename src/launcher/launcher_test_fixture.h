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
#include "tests/support/test_book.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {

class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quire-launch-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    Root = pattern;
    std::error_code error;
    Previous = std::filesystem::current_path(error);
    std::filesystem::current_path(Root, error);
    ASSERT_FALSE(error);
    for (const char* name : {"PATH", "TMPDIR", "QUIRE_SECURE"}) {
      const char* value = std::getenv(name);
      Saved.emplace_back(name, value == nullptr ? "" : value, value != nullptr);
    }
    MakeDirectory("tmp");
    setenv("TMPDIR", (Root + "/tmp").c_str(), 1);
    setenv("PATH", (Root + "/bin").c_str(), 1);
    unsetenv("QUIRE_SECURE");
    UseDisplay(3, 25);
  }
  void TearDown() override {
    EXPECT_FALSE(KeyScriptRanOut);
    for (const auto& [name, value, set] : Saved) {
      if (set) {
        setenv(name.c_str(), value.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code error;
    std::filesystem::current_path(Previous, error);
    std::filesystem::remove_all(Root, error);
    ResetLaunchState();
  }

  void UseDisplay(uint8_t videoMode, uint8_t rows) {
    ResetHeadless();
    SetHeadlessDisplay(videoMode, rows);
    Console.VideoMode = videoMode;
    ClearScreenMemory(rows);
    ResetVideoState();
    ResetKeyboardState();
    InitWindows();
    ResetViewerState();
    ResetColourState();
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

  std::string Root;
  std::filesystem::path Previous;
  std::vector<std::tuple<std::string, std::string, bool>> Saved;
};

}  // namespace quire

#endif  // QUIRE_LAUNCHER_LAUNCHER_TEST_FIXTURE_H_
