// The book's settings as an author names them ("Banner: ...", "Wrap: 76"):
// the values a book gets without them, and the checks and messages of each,
// for every source format that takes them.

#ifndef QUIRE_TOOLS_BIND_SETTINGS_H_
#define QUIRE_TOOLS_BIND_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bind/characters.h"

namespace quire {

constexpr uint8_t MaxLeftMarginSetting = 40;
constexpr std::size_t MinWrapWidth = 10;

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

// What is wrong with a setting.
struct SettingProblem {
  std::string Message = {};  // Empty: the setting was taken.
  bool AtValue = false;      // The message is about the value, not the line.
  bool Unknown = false;      // No setting has this name.
};

// A setting's value from `from` on: trimmed, out of its double quotes, its
// escapes read and its characters in code page 437.
std::string SettingValue(const SourceText& text, std::size_t from, int line,
                         ParseReport* report);

enum class SettingLine {
  Taken,
  Refused,  // The value is wrong: the error is in the report.
  Unknown,  // No setting has this name.
  NoColon,  // Not "Name: value" at all.
};

// Reads the "Name: value" line `text` (line `line` of the source) into
// `settings`, and fills `name` with the name as Normalised.
SettingLine ReadSetting(const SourceText& text, int line, ParseReport* report,
                        BookSettings* settings, std::string* name);

// Whether `name`, as Normalised, names a setting.
bool IsSettingName(std::string_view name);

// Takes setting `name` (Normalised) with `value` (code page 437, its quotes
// and escapes already read) into `settings`.
// Strings that name glyphs of `glyphs` count their columns.
SettingProblem ApplySetting(std::string_view name, const std::string& value,
                            BookSettings* settings,
                            std::span<const BookGlyph> glyphs = {});

// Lower case, blanks collapsed to one and trimmed at both ends, for names
// and colours.
std::string Normalised(std::string_view text);
std::string Lower(std::string_view text);

// A whole number from `low` to `high`, blanks around it allowed.
bool ParseNumber(std::string_view text, std::size_t low, std::size_t high,
                 std::size_t* number);

// A colour as the manuscript writes it: "yellow on blue", "white", "1E".
bool ParseColour(std::string_view text, uint8_t* attr);

// The name form of an attribute, which ParseColour reads back.
std::string ColourName(uint8_t attr);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_SETTINGS_H_
