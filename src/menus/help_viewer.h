// The help viewer: the first screenful of the help in a frame of its own,
// until a key, and then the page again. The help is HELP.DOC where one was
// found, read afresh each time; else the help the book carries; else the
// reader's own.

#ifndef QUIRE_MENUS_HELP_VIEWER_H_
#define QUIRE_MENUS_HELP_VIEWER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

// A longer line of HELP.DOC is cut to this; the rest of it is skipped.
constexpr std::size_t MaxHelpLineLength = 255;
// Reading stops this far into the file, as if it ended there: a huge file
// with few line ends would otherwise stall the reader while its long lines
// are skipped. The first screenful of any real help file lies well within.
constexpr std::size_t MaxHelpBytes = std::size_t{1} << 20;
constexpr std::string_view HelpMissingMessage = "Cannot find HELP.DOC";

struct HelpText {
  bool Opened = false;                  // A regular file that could be opened.
  bool Missing = false;                 // No file at all at the path.
  std::vector<std::string> Lines = {};  // Code page 437 bytes, no line ends.
};

// Reads at most `maxLines` lines of the text file at `path`. A line ends at
// LF, CR LF or a lone CR; a Ctrl+Z ends the file, as DOS text files do. A
// read error keeps the lines read before it; MaxHelpBytes ends the file. Opened
// is false for a missing file, a directory or anything else that is not a
// regular file; Missing is set when there is nothing at the path.
HelpText ReadHelpText(const std::string& path, std::size_t maxLines);

// The lines of help text held in `bytes`, as ReadHelpText splits a file's.
std::vector<std::string> SplitHelpText(std::span<const uint8_t> bytes,
                                       std::size_t maxLines);

// The reader's own help: the HELP.DOC it was built with.
std::span<const uint8_t> ReaderHelp();

// Shows the help screen, or "Cannot find HELP.DOC" on the bottom row when
// the HELP.DOC found at start-up is there and cannot be read now.
void HelpViewer();

}  // namespace quire

#endif  // QUIRE_MENUS_HELP_VIEWER_H_
