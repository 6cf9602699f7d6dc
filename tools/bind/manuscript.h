// The manuscript an author writes, read into the lines, sections and
// settings of a book. Everything about the format's syntax lives here; the
// binder turns the result into stored bytes, and the unbinder writes the
// same syntax back.

#ifndef QUIRE_TOOLS_BIND_MANUSCRIPT_H_
#define QUIRE_TOOLS_BIND_MANUSCRIPT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_table.h"
#include "tools/bind/characters.h"
#include "tools/bind/settings.h"

namespace quire {

constexpr std::size_t MaxPictureLines = 255;

enum class LineKind {
  Text,        // An ordinary line: characters and style codes.
  Runs,        // Characters only, shown in the text colour (the NUL form).
  ColourRuns,  // Characters each with its own attribute (the ESC form).
};

struct BookLine {
  LineKind Kind = LineKind::Text;
  // Text: the line as the reader decodes it, style codes included (a TAB of
  // the manuscript is already eight blanks). Runs and ColourRuns: the
  // characters, any code page 437 byte.
  std::string Chars = {};
  std::string Attrs = {};  // ColourRuns: one attribute per character.
  int SourceLine = 0;      // Where the line came from, for messages.
  // Text: the glyph of the book's table that each character of Chars is
  // (Chars holding its stand-in), or none at all.
  std::vector<uint16_t> Glyphs = {};
};

struct BookSection {
  std::string Title = {};
  std::size_t FirstLine = 0;  // Index into Manuscript::Lines.
  int SourceLine = 0;
};

struct Manuscript {
  BookSettings Settings = {};
  std::vector<BookLine> Lines = {};
  std::vector<BookLine> PictureLines = {};
  std::vector<BookSection> Sections = {};
  // "file:line:column: warning: ...": markup that is probably a slip.
  std::vector<std::string> Warnings = {};
  // "file:line:column: ...": typographic characters replaced by their
  // stand-ins, one message for each kind, at its first place.
  std::vector<std::string> Replacements = {};
  std::vector<std::string> Includes = {};  // The files @ansi read.
  // The characters beyond code page 437 that the lines name, glyph n at
  // n - 1.
  std::vector<BookGlyph> Glyphs = {};
  bool GlyphsAllowed = false;  // As the source said.
  // A character of the source is a code page letter 127-254 (an author's
  // letter, not a byte escape or a line the binder draws).
  bool CodePageLetters = false;
};

// Reads a file that a manuscript includes; fills `error` when it cannot.
using IncludeReader = std::function<bool(
    const std::string& path, std::string* contents, std::string* error)>;

struct ManuscriptSource {
  std::string FileName = {};   // As messages name it.
  std::string Directory = {};  // Included files are found relative to this.
  bool Cp437 = false;          // The bytes are code page 437, not UTF-8.
  bool Strict = false;         // Typographic characters are errors too.
  // Characters beyond code page 437 go into the book's glyph table (else
  // they are errors, or take their stand-ins).
  bool Glyphs = false;
  IncludeReader ReadInclude = {};  // Unset: includes are refused.
};

// Parses `bytes`. Returns false and fills `error` with "file:line:column:
// message" for each fault, one a line (up to MaxReportedErrors).
bool ParseManuscript(std::string_view bytes, const ManuscriptSource& source,
                     Manuscript* out, std::string* error);

// Adds `line` to the text or the picture of `out`: a book has no limit on
// its lines, the binder puts them in as many volumes as they need.
void StoreLine(BookLine line, bool picture, Manuscript* out);

// The end of a parse, the same for every source format: a book with no
// text (`noText` says so) is refused, and every message gathered goes to
// `error`. Returns whether none is an error.
bool FinishParse(Manuscript* out, std::string_view noText,
                 ParseReport& messages, std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_MANUSCRIPT_H_
