// The help viewer: the first screenful of HELP.DOC in a frame of its own,
// until a key, and then the page again. The file is read afresh each time.

#ifndef QUIRE_MENUS_HELP_VIEWER_H_
#define QUIRE_MENUS_HELP_VIEWER_H_

#include <cstddef>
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
  std::vector<std::string> Lines = {};  // Code page 437 bytes, no line ends.
};

// Reads at most `maxLines` lines of the text file at `path`. A line ends at
// LF, CR LF or a lone CR; a Ctrl+Z ends the file, as DOS text files do. A
// read error keeps the lines read before it; MaxHelpBytes ends the file. Opened
// is false for a missing file, a directory or anything else that is not a
// regular file.
HelpText ReadHelpText(const std::string& path, std::size_t maxLines);

// Shows the help screen, or "Cannot find HELP.DOC" on the bottom row when
// the file was not found at start-up or cannot be read now.
void HelpViewer();

}  // namespace quire

#endif  // QUIRE_MENUS_HELP_VIEWER_H_
