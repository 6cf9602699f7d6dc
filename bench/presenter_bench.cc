// What the presenter costs the terminal: bytes and time per present for a
// full repaint, for a one-line scroll with one new row, and for one changed
// cell, on an 80 x 25 pseudo-terminal of type xterm-256color. A thread reads
// the terminal's side so that the presenter never waits on a full buffer.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/screen_memory.h"
#include "platform/terminal.h"
#include "platform/terminal/terminal_session.h"

namespace quire {
namespace {

// Times PresentScreen and counts the bytes it sends for three kinds of change to ScreenMemory.
// main opens the pseudo-terminal first, since the benchmarks present to it, and closes it after
// the last. A detached thread drains the master side and adds what it reads to BytesSeen, which is
// atomic because the benchmark thread reads it meanwhile. Each benchmark calls Start, takes a
// settled count, presents once per iteration and ends in ReportBytes, which divides the growth by
// the iterations.
std::atomic<uint64_t> BytesSeen = 0;
int Master = -1;

void ReadTerminalSide() {
  char buffer[65536];
  for (;;) {
    ssize_t count = read(Master, buffer, sizeof buffer);
    if (count <= 0) {
      return;
    }
    BytesSeen += static_cast<uint64_t>(count);
  }
}

// The bytes seen once the terminal side has been quiet for a while.
uint64_t SettledBytes() {
  // Output may still be on its way through the pseudo-terminal when PresentScreen returns, so the
  // count is taken as final once two readings 30 ms apart agree. That costs at least one pause, so
  // calls belong outside the timed loop.
  uint64_t last = BytesSeen;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint64_t now = BytesSeen;
    if (now == last) {
      return now;
    }
    last = now;
  }
}

bool OpenPseudoTerminal() {
  Master = posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) {
    return false;
  }
  int slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    return false;
  }
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  // A new pseudo-terminal is 0 by 0, so the size is set before OpenTerminalOn gets the other side.
  ioctl(Master, TIOCSWINSZ, &size);
  setenv("TERM", "xterm-256color", 1);
  unsetenv("NO_COLOR");
  std::string error;
  if (!OpenTerminalOn(slave, slave, &error)) {
    std::fprintf(stderr, "presenter_bench: %s\n", error.c_str());
    return false;
  }
  std::thread(ReadTerminalSide).detach();
  return true;
}

// Text in two colours: words in the normal colour, every fourth one bold.
void DrawPage(int seed) {
  static const char* const Words[] = {"the",   "reader", "turns", "a",
                                      "page",  "of",     "text",  "while",
                                      "lines", "scroll", "by"};
  for (int row = 1; row <= 25; ++row) {
    int column = 1;
    // Raising the seed by one starts each row one word later, so successive pages differ. With
    // seed 0, row 1 starts at word 3, "a" in 0x17, and goes on with word 4, "page" in 0x1F.
    int word = seed + row * 3;
    while (column <= 80) {
      const char* text = Words[word % 11];
      uint8_t attr = word % 4 == 0 ? 0x1F : 0x17;
      for (const char* c = text; *c != '\0' && column <= 80; ++c, ++column) {
        ScreenMemory[CellOffset(column, row)] = static_cast<uint8_t>(*c);
        ScreenMemory[CellOffset(column, row) + 1] = attr;
      }
      if (column <= 80) {
        ScreenMemory[CellOffset(column, row)] = ' ';
        ScreenMemory[CellOffset(column, row) + 1] = 0x17;
        ++column;
      }
      ++word;
    }
  }
}

void ReportBytes(benchmark::State& state, uint64_t before) {
  // Waiting after the loop adds nothing to the measured time and still catches the last present's
  // bytes.
  uint64_t after = SettledBytes();
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(after - before) /
                         static_cast<double>(state.iterations()));
}

void Start() {
  ClearScreenMemory(25);
  Console.CursorStart = 0;
  Console.CursorEnd = 0;
  DrawPage(0);
  PresentScreen();
}

void FullRepaint(benchmark::State& state) {
  Start();
  // Taken once the first paint from Start has settled, which keeps that paint out of the result.
  uint64_t before = SettledBytes();
  int seed = 0;
  for (auto _ : state) {
    DrawPage(++seed);
    PresentScreen();
  }
  ReportBytes(state, before);
}
BENCHMARK(FullRepaint);

void OneLineScroll(benchmark::State& state) {
  Start();
  uint64_t before = SettledBytes();
  int seed = 0;
  for (auto _ : state) {
    Console.TextAttr = 0x17;
    SetConsoleWindow(2, 24);
    ConsoleDeleteRow();
    SetConsoleWindow(1, 25);
    ++seed;
    // Each pass moves every column on by one letter: column 1 gets 'c' at seed 1 and 'd' at seed
    // 2. The new row thus differs from the previous one in all 80 cells.
    for (int column = 1; column <= 80; ++column) {
      ScreenMemory[CellOffset(column, 24)] =
          static_cast<uint8_t>('a' + (seed + column) % 26);
    }
    PresentScreen();
  }
  ReportBytes(state, before);
}
BENCHMARK(OneLineScroll);

void SingleCell(benchmark::State& state) {
  Start();
  uint64_t before = SettledBytes();
  uint8_t c = 'a';
  for (auto _ : state) {
    ScreenMemory[CellOffset(40, 12)] = c;
    // A new letter each pass, with 'z' wrapping to 'a', keeps later presents from finding the
    // screen unchanged.
    c = c == 'z' ? 'a' : static_cast<uint8_t>(c + 1);
    PresentScreen();
  }
  ReportBytes(state, before);
}
BENCHMARK(SingleCell);

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  if (!quire::OpenPseudoTerminal()) {
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  quire::CloseTerminal();
  return 0;
}
