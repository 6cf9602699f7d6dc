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

namespace quire {

constexpr std::size_t MaxPictureLines = 255;
constexpr uint8_t MaxLeftMarginSetting = 40;
constexpr std::size_t MinWrapWidth = 10;
constexpr std::size_t MaxReportedErrors = 50;

// The header values of a book, with the defaults a manuscript gets when it
// does not name them.
struct BookSettings {
  std::string Banner = {};
  std::vector<std::string> TitleLines = {};
  std::vector<std::string> InfoLines = {};
  uint8_t StartScheme = 0;
  uint8_t CustomScheme[5] = {0x70, 0x07, 0x0E, 0x0A, 0x0F};  // Bar first.
  uint8_t MenuStyle = 2;
  uint8_t MenuColours[2] = {0x1F, 0x30};
  uint8_t LeftMargin = 0;
  uint8_t OutputPermission = 2;
  uint8_t PageBreakMarker = 0;  // 0: none.
  bool Compressed = true;
  std::size_t WrapWidth = 0;  // 0: off. Only shapes the lines; not stored.
};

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
};

// Reads a file that a manuscript includes; fills `error` when it cannot.
using IncludeReader = std::function<bool(
    const std::string& path, std::string* contents, std::string* error)>;

struct ManuscriptSource {
  std::string FileName = {};       // As messages name it.
  std::string Directory = {};      // Included files are found relative to this.
  bool Cp437 = false;              // The bytes are code page 437, not UTF-8.
  bool Strict = false;             // Typographic characters are errors too.
  IncludeReader ReadInclude = {};  // Unset: includes are refused.
};

// Parses `bytes`. Returns false and fills `error` with "file:line:column:
// message" for each fault, one a line (up to MaxReportedErrors). Limits that
// depend on the whole book (the size of the store) are the binder's to
// check; the parse stops as soon as the book has more lines than fit.
bool ParseManuscript(std::string_view bytes, const ManuscriptSource& source,
                     Manuscript* out, std::string* error);

// Decodes one UTF-8 sequence at `*p` into `code` and moves `*p` past it;
// false for any malformed, overlong or surrogate form.
bool DecodeUtf8(std::string_view bytes, std::size_t* p, char32_t* code);

// "U+00E9": a character as messages name it.
std::string CodePointName(char32_t code);

// Whether `bytes` is valid UTF-8 holding at least one character above 127.
bool LooksLikeUtf8(std::string_view bytes);

// A colour as the manuscript writes it: "yellow on blue", "white", "1E".
bool ParseColour(std::string_view text, uint8_t* attr);

// The name form of an attribute, which ParseColour reads back.
std::string ColourName(uint8_t attr);

// "64,512": sizes in messages are easier to compare with separators.
std::string Grouped(std::size_t value);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_MANUSCRIPT_H_
