// The reader: the book it carries, shown full-screen, or written out as text
// when standard output is not a terminal.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_loop.h"
#include "app/open_book.h"
#include "app/plain_output.h"
#include "app/reader_book.h"
#include "app/reading_place.h"
#include "app/startup.h"
#include "document/code_page_437.h"
#include "document/glyph_table.h"
#include "platform/screen_memory.h"
#include "platform/search_path.h"
#include "platform/terminal.h"
#include "viewer/screen_setup.h"

#ifndef QUIRE_VERSION
#define QUIRE_VERSION "unknown"
#endif

namespace {

constexpr char HelpText[] =
    "Usage: quire [FILE] [COLOUR]\n"
    "\n"
    "Shows the book bound into this program full-screen, or Quire's own\n"
    "guide when none is bound; with FILE, the book in FILE instead: a bound\n"
    "book for any processor, a .quire payload file or a web edition page,\n"
    "read as data and never run. When standard output is not a terminal,\n"
    "the book's text is written there instead, if the book allows copying.\n"
    "\n"
    "  FILE        the book to read (./NAME for a file named like a number)\n"
    "  COLOUR      the colour scheme to start in, 0 to 18\n"
    "  --help      this help\n"
    "  --version   the version\n"
    "\n"
    "The help screen (F1) shows HELP.DOC, found in the current directory,\n"
    "along PATH, beside this program or in Quire's data directory.\n"
    "Valid colours 0..18\n";

// The file the program was started from, as the shell found it: the name
// itself when it has a directory, else the first executable regular file of
// exactly that name along PATH. Empty when there is none.
std::string ProgramPath(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    return {};
  }
  if (std::strchr(name, '/') != nullptr) {
    return name;
  }
  const char* path = std::getenv("PATH");
  for (const std::string& directory :
       quire::SplitPathList(path == nullptr ? "" : path)) {
    const std::string candidate =
        (directory.empty() ? std::string(".") : directory) + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

uint32_t BookCrc = 0;

// One line on standard error. Its text names files and settings from
// outside (the program's own name, TERM): no control among them may act on
// the terminal it is shown on.
void Complain(const std::string& text) {
  const std::string shown = quire::WithControlsShownAsQuestionMarks(text);
  std::fprintf(stderr, "quire: %s\n", shown.c_str());
}

// The book installed, with the colour the command line gives, its place
// kept by `crc`.
int ShowBook(const quire::ColourArgument& colour, uint32_t crc) {
  using namespace quire;
  if (std::string problem; !LoadBookGlyphs(&problem)) {
    Complain("damaged book: " + problem);
    return 1;
  }
  ScreenGlyphShapes.reserve(BookGlyphs.size());
  for (const BookGlyph& glyph : BookGlyphs) {
    ScreenGlyphShapes.push_back(
        {.Text = glyph.Text, .StandIn = glyph.StandIn, .Width = glyph.Width});
  }
  // Checked before the terminal is taken, so that the message stays on the
  // normal screen where the reader can read it.
  if (colour.Given && !colour.Valid) {
    std::fwrite(ColourMessage.data(), 1, ColourMessage.size(), stdout);
    return 0;
  }
  if (!isatty(STDOUT_FILENO)) {
    PlainOutputResult result = WritePlainBook(STDOUT_FILENO);
    if (!result.Problem.empty()) {
      Complain(result.Problem);
    }
    return result.ExitCode;
  }
  std::string error;
  if (!OpenTerminal(&error)) {
    Complain(error);
    return 1;
  }
  BookCrc = crc;
  // Every way the viewer ends goes through exit: Q here, the quit questions
  // and the menu's Q inside a command.
  std::atexit(KeepPlace);
  StartModules();
  // The remembered place is read once the first screen is out, and then
  // offered on it.
  StartViewer(colour, [] {
    RecallPlace(BookCrc);
    OfferPlace();
  });
  NotePlace();
  CommandLoop();
  ShutdownViewer();
  // Through ExitProgram as every other end, which holds the signals that
  // end the reader until its place is kept.
  ExitProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quire;
  // Answered before the book is looked at, so that even a damaged book says
  // what it is.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(HelpText, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("quire " QUIRE_VERSION);
    return 0;
  }
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                          argv + argc);
  const CommandLine line = ReadCommandLine(arguments, NameExists);
  if (line.BookFileGiven) {
    const PayloadCheck check = OpenBookFile(line.BookFile);
    if (!check.PayloadValid) {
      Complain(check.Problem);
      return 1;
    }
    return ShowBook(line.Colour, check.BookCrc);
  }
  PayloadCheck check = LoadBook(ExecutablePath());
  // Where the system's name for it cannot be opened: the program as it was
  // started, looked for along PATH only now.
  if (check.FileUnreadable) {
    const std::string started = ProgramPath(argc > 0 ? argv[0] : nullptr);
    if (!started.empty()) {
      PayloadCheck fallback = LoadBookFromFile(started.c_str());
      if (!fallback.FileUnreadable) {
        check = std::move(fallback);
      }
    }
  }
  if (check.FileUnreadable) {
    // The book may be there, in a file this reader may run but not read:
    // the built-in guide would be the wrong book.
    Complain("cannot read its own file to find the book (" + check.Problem +
             ")");
    return 1;
  }
  if (!check.PayloadValid) {
    // Nothing has touched the terminal yet, so one line on stderr is all
    // the reader sees.
    Complain("damaged book: " + check.Problem);
    return 1;
  }
  return ShowBook(line.Colour, check.BookCrc);
}
