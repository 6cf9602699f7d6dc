// The prepared output line: how a stored line goes out to a file, a printer
// or standard output. Every sender of text prepares its lines here, so that
// the screen-only rule and the margin are decided once.

#ifndef QUIRE_OUTPUT_OUTPUT_LINE_H_
#define QUIRE_OUTPUT_OUTPUT_LINE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quire {

// The prepared output line of `line` of the loaded book, without its line
// end, in `text` (cleared first): MarginText in front of its text with style
// codes kept, the whole cut to 255 characters. Returns false, with `text`
// empty, for a line only the screen shows (tested before the margin is put
// in front; an attribute-coded line always goes out). This is the line the
// printer gets: an attribute-coded line's characters below 32 are blanks
// there, since those bytes are printer controls.
bool PrepareOutputLine(uint32_t line, std::string& text);

// How a text file shows the style codes: "<" for those that switch a style
// on (3, 6, 16) and ">" for those that switch it off (4, 5, 17), or not at
// all.
enum class StyleMarks { Shown, LeftOut };

// What the bytes below 32 of a prepared line are: style codes and form
// feeds in a plain line; characters (♥ ♦ ♣ ♠ ...) in an attribute-coded one.
enum class LineKind { Plain, AttributeCoded };

// Appends `prepared` as a line of a text file of this system, without its
// line end: UTF-8, the page-break marker left out; in a plain line the style
// codes as `marks` says and a form feed as a blank; every other character as
// its code page 437 glyph (0 as a blank), so that no byte of the book reaches
// a file as a control character.
// A glyph of the book's table (`glyphs`, one a character of `prepared`, or
// none) goes out as its UTF-8 text.
void AppendTextFileLine(std::string_view prepared, StyleMarks marks,
                        std::string& out, LineKind kind = LineKind::Plain,
                        std::span<const uint16_t> glyphs = {});

// The prepared output line of `line` as a line of a text file (as
// AppendTextFileLine makes it, into `out`, cleared first), with an
// attribute-coded line's characters below 32 as their glyphs, as the screen
// shows them. Returns false, with `out` empty, where PrepareOutputLine does.
bool PrepareTextFileLine(uint32_t line, StyleMarks marks, std::string& out);

// The prepared output line as the plain output writes it: a text file line
// without the style codes. Returns false, with `text` empty, where
// PrepareOutputLine does.
bool PreparePlainLine(uint32_t line, std::string& text);

}  // namespace quire

#endif  // QUIRE_OUTPUT_OUTPUT_LINE_H_
