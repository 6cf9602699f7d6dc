// The prepared output line: how a stored line goes out to a file, a printer
// or standard output. Every sender of text prepares its lines here, so that
// the screen-only rule and the margin are decided once.

#ifndef QUIRE_OUTPUT_OUTPUT_LINE_H_
#define QUIRE_OUTPUT_OUTPUT_LINE_H_

#include <cstdint>
#include <string>

namespace quire {

// The prepared output line of `line` of the loaded book, without its line
// end, in `text` (cleared first): MarginText in front of its text with style
// codes kept, the whole cut to 255 characters. Returns false, with `text`
// empty, for a line only the screen shows (tested before the margin is put
// in front; an attribute-coded line always goes out).
bool PrepareOutputLine(uint16_t line, std::string& text);

// The prepared output line as plain text: style codes and the page-break
// marker left out, other control characters as blanks, in UTF-8. Returns
// false, with `text` empty, where PrepareOutputLine does.
bool PreparePlainLine(uint16_t line, std::string& text);

}  // namespace quire

#endif  // QUIRE_OUTPUT_OUTPUT_LINE_H_
