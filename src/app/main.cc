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

#ifndef QUIRE_VERSION
#define QUIRE_VERSION "unknown"
#endif

namespace {

constexpr char HelpText[] =
    "Usage: quire [COLOUR]\n"
    "\n"
    "Shows the book bound into this program full-screen, or Quire's own\n"
    "guide when none is bound. When standard output is not a terminal, the\n"
    "book's text is written there instead, if the book allows copying.\n"
    "\n"
    "  COLOUR      the colour scheme to start in, 0 to 18\n"
    "  --help      this help\n"
    "  --version   the version\n"
    "\n"
    "The help screen (F1) shows HELP.DOC, found in the current directory,\n"
    "along PATH, beside this program or in Quire's data directory.\n"
    "Valid colours 0..18\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace quire;
  // Answered before the book is looked at, so that even a damaged book says
  // what it is. Any other single argument is a colour number.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(HelpText, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("quire " QUIRE_VERSION);
    return 0;
  }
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
