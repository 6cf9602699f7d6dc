// The book as plain text on standard output, when that is not a terminal
// (`quire > book.txt`, `quire | less`): every line as the text-file output
// prepares it, without its style codes, in UTF-8 with "\n" line ends.

#ifndef QUIRE_APP_PLAIN_OUTPUT_H_
#define QUIRE_APP_PLAIN_OUTPUT_H_

#include <cstdint>
#include <string>

namespace quire {

// Line `line` of the loaded book as it goes out, without its line end, in
// `text` (cleared first): MarginText in front, the whole cut to 255
// characters, then style codes and the page-break marker left out, other
// control characters as blanks, in UTF-8. Returns false, with `text` empty,
// for a line only the screen shows.
bool PreparePlainLine(uint16_t line, std::string& text);

struct PlainOutputResult {
  int ExitCode = 0;
  std::string Problem = {};  // One line for standard error; empty: say nothing.
};

// Writes the whole book to `fd` when its output permission allows sending
// text to a file. Ignores SIGPIPE, so that a reader that goes away (a pipe
// closed early) ends the output quietly with a non-zero exit code; any other
// write error is a Problem.
PlainOutputResult WritePlainBook(int fd);

}  // namespace quire

#endif  // QUIRE_APP_PLAIN_OUTPUT_H_
