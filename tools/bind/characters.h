// The characters of a source text on their way into a book: UTF-8 (or code
// page 437) decoded with the column of each character, typographic
// characters put in as their stand-ins, code page 437 bytes out, and the
// messages of one parse, where each such character is reported once.

#ifndef QUIRE_TOOLS_BIND_CHARACTERS_H_
#define QUIRE_TOOLS_BIND_CHARACTERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/code_page_437.h"
#include "document/glyph_table.h"
#include "document/grouped_number.h"
#include "tools/bind/characters_unicode.h"

namespace quire {

constexpr std::size_t MaxReportedErrors = 50;

struct Piece;

// The line at `*p` as characters, each with its column, and `*p` moved past
// its end (LF or CR LF). Returns 0, or the column of the first byte that is
// not UTF-8; the rest of such a line is passed over.
int NextLine(std::string_view bytes, bool utf8, std::size_t* p,
             SourceText* line);

// "U+00E9": a character as messages name it.
std::string CodePointName(char32_t code);

// Whether `bytes` is valid UTF-8 holding at least one character above 127.
bool LooksLikeUtf8(std::string_view bytes);

bool IsAsciiPunct(char32_t code);
int HexValue(char32_t code);  // -1 for anything but a hex digit.

// A backslash escape at `i` (\ before ASCII punctuation, or \xHH): fills
// `byte` and the characters it takes. False when the backslash is just a
// backslash.
bool ReadEscape(const SourceText& text, std::size_t i, uint8_t* byte,
                std::size_t* length);

// What a typographic character without a code page 437 form becomes: an
// obvious ASCII form that every reader recognises, or nothing for the
// invisible ones.
struct Replacement {
  std::string_view Text = {};
  std::string Name = {};
};
bool FindStandIn(char32_t code, Replacement* out);

// The errors, warnings and character reports of one parse of `fileName`.
// Errors are kept up to MaxReportedErrors, so that one run shows them all.
class ParseReport {
 public:
  explicit ParseReport(std::string fileName) : FileName(std::move(fileName)) {}

  // "file:line:column: ".
  std::string Where(int line, int column) const;

  // Records an error, whole ("file: ...") or at a place.
  void Error(std::string message);
  void Error(int line, int column, const std::string& message);
  // "file:line:column: warning: ...".
  void Warning(int line, int column, const std::string& message);

  // Too many errors to go on.
  bool Stopped() const { return StoppedEarly; }
  bool HasErrors() const { return !Errors.empty(); }

  // The byte of a character; one without a code page 437 form is an error,
  // once for each, at its first place, with a count; '?' stands in so that
  // the rest is still read.
  uint8_t ToCp437(char32_t code, int line, int column);

  // Composes `text` (NFC) and makes each cluster of several code points one
  // character; the clusters are this parse's.
  void Compose(SourceText* text) { ComposeLine(text, &Clusters); }
  const ClusterTable& ClusterCodes() const { return Clusters; }

  // Characters `from` to `to` of `text` in UTF-8, as messages name what
  // the source holds (its controls are the message's to mask).
  std::string SourceUtf8(const SourceText& text, std::size_t from = 0,
                         std::size_t to = SIZE_MAX) const;

  // Typographic characters become their stand-ins, each kind counted; with
  // GlyphsAllowed only those no terminal shows (the invisible ones).
  void PutStandIns(SourceText* text, int line);

  // Characters beyond code page 437 go into the book's glyph table; false
  // (--cp437-only): each one is an error, as before.
  bool GlyphsAllowed = false;

  // A character as the cells of a line: its code page 437 byte, or a glyph
  // of the book's table (two pieces for a wide one, a blank on its right
  // half). Errors as ToCp437.
  void AppendCell(char32_t code, int line, int column, Piece piece,
                  std::vector<Piece>* to);

  // Whether a character of the source (not a byte escape, nor what the
  // binder draws) became a code page letter 127-254: what makes lines
  // literal in a book without a glyph table.
  bool CodePageLetters = false;

  // The glyph table the cells name, glyph n at n - 1.
  std::vector<BookGlyph> TakeGlyphs() { return std::move(Glyphs); }
  const std::vector<BookGlyph>& GlyphTable() const { return Glyphs; }
  // Takes the last glyph out of the table again, for a glyph that the text
  // no longer names.
  void ForgetLastGlyph();

  // The warnings and replacements of the run into `warnings` and
  // `replacements`; returns the errors, one a line, or "" when there are
  // none.
  std::string Finish(std::vector<std::string>* warnings,
                     std::vector<std::string>* replacements);

  const std::string FileName;
  // The file inside FileName that places are in (an EPUB's document), or "".
  std::string Part = {};

 private:
  // How often a character was met, and where it was reported first.
  struct Tally {
    char32_t Code = 0;
    std::size_t Count = 1;
    std::size_t Message = 0;  // Unknown: the index of its error.
    int Line = 0;             // Replaced: its first place.
    int Column = 0;
  };

  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
  bool StoppedEarly = false;
  std::vector<Tally> Unknown;
  std::vector<Tally> Replaced;
  ClusterTable Clusters;
  std::vector<BookGlyph> Glyphs;
  std::unordered_map<std::u32string, uint16_t> GlyphNumbers;
  bool TooManyGlyphs = false;
};

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_CHARACTERS_H_
