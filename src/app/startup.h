// The reader's start: the order in which the modules start, the colour
// number on the command line, the help file, the section titles and the
// first screen. Runs once, before the command loop reads its first key.

#ifndef QUIRE_APP_STARTUP_H_
#define QUIRE_APP_STARTUP_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quire {

// Written on standard output for a colour argument that is not 0..18.
constexpr std::string_view ColourMessage = "\nValid colours 0..18\n";

// What the command line says about the colour scheme.
struct ColourArgument {
  bool Given = false;  // Exactly one argument.
  bool Valid = false;  // It reads as a number 0..18.
  uint8_t Scheme = 0;  // That number, when Valid.
};

// Reads the arguments after the program name. Only a single argument counts:
// its first 6 characters read as a whole decimal number (leading blanks and
// a sign allowed). None, or two or more, give Given false.
ColourArgument ParseColourArgument(std::span<const std::string_view> arguments);

// What the command line names: a book file to read, the colour, or both.
struct CommandLine {
  bool BookFileGiven = false;  // Else the reader's own book.
  std::string BookFile = {};
  ColourArgument Colour = {};
};

// Reads the arguments after the program name. The first names a book file
// when it does not read as a colour (0..18) and `exists` says it is
// something in the file system or it looks like a file name (a directory in
// it, or an extension); a second argument is then the colour. Otherwise the
// arguments are the colour argument alone: one argument is read as the
// colour, none or more than one change nothing.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            bool (*exists)(const std::string& name));

// The run-time services and the screen and keyboard toolkit, in the order
// they depend on one another. The console takes the terminal's size and
// display kind, so the terminal is open by then.
void StartModules();

// The start scheme (0 on a monochrome display), then the scheme the
// argument names, on either display; StartScheme itself is left as the book
// has it. `argument` must not be Given and invalid: the caller has printed
// the message and ended.
void ApplyColourArgument(const ColourArgument& argument);

// The full path of HELP.DOC from the current directory, then the PATH
// directories, then the reader's own directory; empty when there is none.
std::string FindHelpFile();

// HelpFilePath and HelpFound as FindHelpFile gives them, along the
// directories StartViewer read. StartViewer leaves it to the second wait
// for a key.
void FinishHelpFileSearch();

// Trailing blanks off every section title, TitleWidth the longest that is
// left, then every title padded with blanks to TitleWidth.
void PrepareSectionTitles();

// Everything the viewer sets up before the reader sees a screen, ending with
// the first screen: the section menu with more than one section, else the
// bars and the first page. Sets ResizeHook to RedrawViewer, and
// FirstWaitHook to `afterFirstScreen` (when given), which leaves it to
// FinishHelpFileSearch: until then the help file is the first of HELP.DOC's
// usual forms along the search.
void StartViewer(const ColourArgument& argument,
                 void (*afterFirstScreen)() = nullptr);

}  // namespace quire

#endif  // QUIRE_APP_STARTUP_H_
