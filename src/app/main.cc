// The reader: the book it carries, shown full-screen, or written out as text
// when standard output is not a terminal.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_loop.h"
#include "app/plain_output.h"
#include "app/startup.h"
#include "document/builtin_book.h"
#include "platform/terminal.h"
#include "viewer/screen_setup.h"

int main(int argc, char** argv) {
  using namespace quire;
  PayloadCheck check = LoadBook();
  if (!check.PayloadValid) {
    // Nothing has touched the terminal yet, so one line on stderr is all
    // the reader sees.
    std::fprintf(stderr, "quire: damaged book: %s\n", check.Problem.c_str());
    return 1;
  }
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                          argv + argc);
  ColourArgument colour = ParseColourArgument(arguments);
  // Checked before the terminal is taken, so that the message stays on the
  // normal screen where the reader can read it.
  if (colour.Given && !colour.Valid) {
    std::fwrite(ColourMessage.data(), 1, ColourMessage.size(), stdout);
    return 0;
  }
  if (!isatty(STDOUT_FILENO)) {
    PlainOutputResult result = WritePlainBook(STDOUT_FILENO);
    if (!result.Problem.empty()) {
      std::fprintf(stderr, "quire: %s\n", result.Problem.c_str());
    }
    return result.ExitCode;
  }
  std::string error;
  if (!OpenTerminal(&error)) {
    std::fprintf(stderr, "quire: %s\n", error.c_str());
    return 1;
  }
  StartModules();
  StartViewer(colour);
  CommandLoop();
  ShutdownViewer();
  CloseTerminal();
  return 0;
}
