// What every test of the whole viewer starts from: the headless terminal of
// the kind and size the test wants, every layer's state at its start value
// (each module above the display adds its reset to UseDisplay), a check that
// the test scripted every key it read, and a watchdog for a loop that never
// ends.

#ifndef QUIRE_APP_VIEWER_TEST_FIXTURE_H_
#define QUIRE_APP_VIEWER_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

#include "app/command_loop.h"
#include "app/reading_place.h"
#include "app/startup.h"
#include "display/colour_schemes.h"
#include "display/page.h"
#include "launcher/launch.h"
#include "menus/section_menu.h"
#include "output/output_test_fixture.h"
#include "platform/headless/headless.h"
#include "platform/key_input.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "search/find.h"
#include "tests/support/display_fixture.h"
#include "tests/support/test_book.h"
#include "viewer/viewer_state.h"

namespace quire {

// A script that runs out answers Esc for ever, and Esc only opens the quit
// question or the menu again: a loop that missed its q would never end. The
// watchdog turns that into a failure instead of a hung suite.
inline void ScriptNeverEnded(int) {
  constexpr char message[] = "the key script never ended the loop\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

class ViewerTest : public DisplayTest {
 protected:
  void SetUp() override {
    signal(SIGALRM, ScriptNeverEnded);
    alarm(WatchdogSeconds);
    DisplayTest::SetUp();
  }
  void TearDown() override {
    alarm(0);
    DisplayTest::TearDown();
  }

  static constexpr unsigned WatchdogSeconds = 20;

  // Every layer at its start values, then the modules started as the
  // program starts them.
  void UseDisplay(uint8_t videoMode, uint8_t rows) override {
    ResetOutputLayers(videoMode, rows);
    ResetSectionMenuState();
    ResetSearchState();
    ResetLaunchState();
    ResetReadingPlace();
    StartModules();
  }

  // Installs `book` and starts the viewer on it. A book with sections opens
  // on its menu, which C leaves for the first page.
  void Start(const TestBook& book, ColourArgument colour = {}) {
    UseTestBook(book);
    if (book.Sections.size() > 1) {
      ScriptKeys({Key('c')});
    }
    StartViewer(colour);
  }

  // The command loop on `keys` and then q; fails if the loop ended before
  // it read them all.
  void Run(std::initializer_list<PcKey> keys) {
    ScriptKeys(keys);
    ScriptKeys({Key('q')});
    CommandLoop();
    EXPECT_FALSE(KeyWaiting()) << "the loop ended before the last key";
  }
};

// Keys by name, as a reader presses them.
constexpr PcKey KeyUp = Scan(ScanUp);
constexpr PcKey KeyDown = Scan(ScanDown);
constexpr PcKey KeyLeft = Scan(ScanLeft);
constexpr PcKey KeyRight = Scan(ScanRight);
constexpr PcKey KeyPgUp = Scan(ScanPgUp);
constexpr PcKey KeyPgDn = Scan(ScanPgDn);
constexpr PcKey KeyHome = Scan(ScanHome);
constexpr PcKey KeyEnd = Scan(ScanEnd);
constexpr PcKey KeyF10 = Scan(ScanF10);
constexpr PcKey KeyShiftTab = Scan(15);
constexpr PcKey KeyCtrlLeft = Scan(115);
constexpr PcKey KeyCtrlRight = Scan(116);
constexpr PcKey KeyCtrlPgDn = Scan(118);
constexpr PcKey KeyCtrlF7 = Scan(100);
constexpr PcKey KeyCtrlF10 = Scan(103);
constexpr PcKey KeyAltF1 = Scan(104);
constexpr PcKey KeyAltF10 = Scan(113);
constexpr PcKey KeyAltC = Scan(46);
constexpr PcKey KeyTabKey = Key(9);
constexpr PcKey KeyCtrlS = Key(19);
constexpr PcKey KeyEnterKey = Key(13);
constexpr PcKey KeyEscKey = Key(27);

}  // namespace quire

#endif  // QUIRE_APP_VIEWER_TEST_FIXTURE_H_
