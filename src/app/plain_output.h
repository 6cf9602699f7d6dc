// The book as plain text on standard output, when that is not a terminal
// (`quire > book.txt`, `quire | less`): every line as PreparePlainLine
// gives it, with "\n" line ends.

#ifndef QUIRE_APP_PLAIN_OUTPUT_H_
#define QUIRE_APP_PLAIN_OUTPUT_H_

#include <string>

namespace quire {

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
