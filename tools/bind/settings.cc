#include "tools/bind/settings.h"

#include <charconv>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tools/bind/characters.h"
#include "tools/bind/header_text.h"

namespace quire {
namespace {

constexpr const char* ColourNames[16] = {
    "black",     "blue",          "green",       "cyan",
    "red",       "magenta",       "brown",       "grey",
    "dark grey", "light blue",    "light green", "light cyan",
    "light red", "light magenta", "yellow",      "white"};

constexpr const char* SettingNames[] = {
    "banner",      "title",         "info",
    "scheme",      "custom bar",    "custom text",
    "custom bold", "custom italic", "custom underline",
    "menu style",  "menu colours",  "menu colors",
    "margin",      "output",        "page break",
    "compression", "wrap"};

SettingProblem Bad(std::string message) {
  return {.Message = std::move(message), .AtValue = true};
}

SettingProblem Line(std::string message) {
  return {.Message = std::move(message)};
}

}  // namespace

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = LowerCased(c);
  }
  return out;
}

// Blanks collapsed to one and trimmed at both ends, for names and colours.
std::string Normalised(std::string_view text) {
  std::string out;
  for (char c : Lower(text)) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') {
        out += ' ';
      }
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

bool ParseNumber(std::string_view text, std::size_t low, std::size_t high,
                 std::size_t* number) {
  const std::string trimmed = Normalised(text);
  std::size_t value = 0;
  const char* end = trimmed.data() + trimmed.size();
  auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  if (ec != std::errc() || ptr != end || trimmed.empty() || value < low ||
      value > high) {
    return false;
  }
  *number = value;
  return true;
}

std::string SettingValue(const SourceText& text, std::size_t from, int line,
                         ParseReport* report) {
  std::string value;
  std::size_t end = text.size();
  while (from < end && (text[from].Code == ' ' || text[from].Code == '\t')) {
    ++from;
  }
  while (end > from &&
         (text[end - 1].Code == ' ' || text[end - 1].Code == '\t')) {
    --end;
  }
  if (end - from >= 2 && text[from].Code == '"' && text[end - 1].Code == '"' &&
      !text[from].StandIn && !text[end - 1].StandIn) {
    ++from;
    --end;
  }
  for (std::size_t i = from; i < end;) {
    uint8_t byte = 0;
    std::size_t length = 1;
    if (text[i].Code == '\\' && ReadEscape(text, i, &byte, &length)) {
      // In a glyph book the bytes that begin an escape are glyphs, as the
      // characters they are.
      if (report->GlyphsAllowed && byte < 0x20) {
        AppendHeaderCharacter(report, Cp437ToUnicode(byte), line,
                              text[i].Column, &value);
      } else {
        value += static_cast<char>(byte);
      }
    } else if (text[i].Code == '\t') {
      value.append(TabWidth, ' ');
    } else {
      AppendHeaderCharacter(report, text[i].Code, line, text[i].Column, &value);
    }
    i += length;
  }
  return value;
}

SettingLine ReadSetting(const SourceText& text, int line, ParseReport* report,
                        BookSettings* settings, std::string* name) {
  std::size_t colon = 0;
  while (colon < text.size() && text[colon].Code != ':') {
    ++colon;
  }
  if (colon == text.size()) {
    return SettingLine::NoColon;
  }
  *name = Normalised(report->SourceUtf8(text, 0, colon));
  const std::string value = SettingValue(text, colon + 1, line, report);
  std::size_t valueStart = colon + 1;
  while (valueStart < text.size() && text[valueStart].Code == ' ') {
    ++valueStart;
  }
  const SettingProblem problem =
      ApplySetting(*name, value, settings, report->GlyphTable());
  if (problem.Message.empty()) {
    return SettingLine::Taken;
  }
  if (problem.Unknown) {
    return SettingLine::Unknown;
  }
  report->Error(line, problem.AtValue ? static_cast<int>(valueStart) + 1 : 1,
                problem.Message);
  return SettingLine::Refused;
}

bool IsSettingName(std::string_view name) {
  for (const char* known : SettingNames) {
    if (name == known) {
      return true;
    }
  }
  return false;
}

SettingProblem ApplySetting(std::string_view name, const std::string& value,
                            BookSettings* settings,
                            std::span<const BookGlyph> glyphs) {
  BookSettings& s = *settings;
  const std::size_t columns = HeaderColumns(value, glyphs);
  const std::string plain = Normalised(value);
  std::size_t number = 0;
  static const char* const CustomNames[5] = {"custom bar", "custom text",
                                             "custom bold", "custom italic",
                                             "custom underline"};
  for (int i = 0; i < 5; ++i) {
    if (name == CustomNames[i]) {
      if (!ParseColour(value, &s.CustomScheme[i])) {
        return Bad("\"" + HeaderTextUtf8(value, glyphs) +
                   "\" is not a colour (write, say, "
                   "\"yellow on blue\" or \"1E\")");
      }
      return {};
    }
  }
  if (name == "banner") {
    if (columns > BannerLength) {
      return Bad("the banner is " + Grouped(columns) +
                 " characters long; shorten it to " + Grouped(BannerLength));
    }
    s.Banner = value;
  } else if (name == "title") {
    if (s.TitleLines.size() == MaxTitleLines) {
      return Line("more than " + Grouped(MaxTitleLines) +
                  " title lines; remove one");
    }
    if (columns > TitleLength) {
      return Bad("the title line is " + Grouped(columns) +
                 " characters long; shorten it to " + Grouped(TitleLength));
    }
    s.TitleLines.push_back(value);
  } else if (name == "info") {
    if (s.InfoLines.size() == MaxInfoLines) {
      return Line("more than " + Grouped(MaxInfoLines) +
                  " information lines; remove one");
    }
    if (columns > InfoLineLength) {
      return Bad("the information line is " + Grouped(columns) +
                 " characters long; shorten it to " + Grouped(InfoLineLength));
    }
    s.InfoLines.push_back(value);
  } else if (name == "scheme") {
    if (!ParseNumber(value, 0, 18, &number)) {
      return Bad("the colour scheme must be a number from 0 to 18");
    }
    s.StartScheme = static_cast<uint8_t>(number);
  } else if (name == "menu style") {
    if (!ParseNumber(value, 1, 50, &number)) {
      return Bad("the menu style must be a number from 1 to 50");
    }
    s.MenuStyle = static_cast<uint8_t>(number);
  } else if (name == "menu colours" || name == "menu colors") {
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos ||
        !ParseColour(std::string_view(value).substr(0, comma),
                     &s.MenuColours[0]) ||
        !ParseColour(std::string_view(value).substr(comma + 1),
                     &s.MenuColours[1])) {
      return Bad(
          "the menu colours are two colours, the menu's and the "
          "highlight's, such as \"white on blue, black on cyan\"");
    }
  } else if (name == "margin") {
    if (!ParseNumber(value, 0, MaxLeftMarginSetting, &number)) {
      return Bad("the margin must be a number from 0 to " +
                 Grouped(MaxLeftMarginSetting));
    }
    s.LeftMargin = static_cast<uint8_t>(number);
  } else if (name == "output") {
    if (plain == "none" || plain == "0") {
      s.OutputPermission = 0;
    } else if (plain == "print" || plain == "1") {
      s.OutputPermission = 1;
    } else if (plain == "print and file" || plain == "2") {
      s.OutputPermission = 2;
    } else {
      return Bad("the output is \"none\", \"print\" or \"print and file\"");
    }
  } else if (name == "page break") {
    if (plain == "none" || value.empty()) {
      s.PageBreakMarker = 0;
    } else if (uint8_t marker = 0; !HeaderSingleByte(value, glyphs, &marker)) {
      return Bad("the page break is one character (or \\xHH), or \"none\"");
    } else {
      if (marker == Tab || marker == CarriageReturn || marker == ' ' ||
          marker == EscByte || IsStyleCode(marker)) {
        return Bad(
            "this character cannot mark page breaks; choose another "
            "(a form feed, \\x0C, is usual)");
      }
      s.PageBreakMarker = marker;
    }
  } else if (name == "compression") {
    if (plain == "on" || plain == "yes") {
      s.Compressed = true;
    } else if (plain == "off" || plain == "no") {
      s.Compressed = false;
    } else {
      return Bad("compression is \"on\" or \"off\"");
    }
  } else if (name == "wrap") {
    if (plain == "off" || plain == "0") {
      s.WrapWidth = 0;
    } else if (!ParseNumber(value, MinWrapWidth, MaxLineLength, &number)) {
      return Bad("wrap is \"off\" or a width from " + Grouped(MinWrapWidth) +
                 " to " + Grouped(MaxLineLength));
    } else {
      s.WrapWidth = number;
    }
  } else {
    return {.Message = "unknown setting \"" + std::string(name) + "\"",
            .Unknown = true};
  }
  return {};
}

bool ParseColour(std::string_view text, uint8_t* attr) {
  std::string colourName = Normalised(text);
  if (colourName.size() == 4 && colourName[0] == '0' && colourName[1] == 'x') {
    colourName.erase(0, 2);
  }
  if (colourName.size() == 2 &&
      HexValue(static_cast<unsigned char>(colourName[0])) >= 0 &&
      HexValue(static_cast<unsigned char>(colourName[1])) >= 0) {
    *attr = static_cast<uint8_t>(
        HexValue(static_cast<unsigned char>(colourName[0])) * 16 +
        HexValue(static_cast<unsigned char>(colourName[1])));
    return true;
  }
  auto colour = [](std::string name, int* value) {
    for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
      if (name.compare(i, 4, "gray") == 0) {
        name.replace(i, 4, "grey");
      }
    }
    if (name == "light grey") {
      name = "grey";  // The grey of the scheme tables is the light one.
    }
    for (int i = 0; i < 16; ++i) {
      if (name == ColourNames[i]) {
        *value = i;
        return true;
      }
    }
    return false;
  };
  int fore = 0;
  int back = 0;
  const std::size_t on = colourName.find(" on ");
  if (on == std::string::npos) {
    if (!colour(colourName, &fore)) {
      return false;
    }
  } else if (!colour(colourName.substr(0, on), &fore) ||
             !colour(colourName.substr(on + 4), &back)) {
    return false;
  }
  *attr = static_cast<uint8_t>(fore | (back << 4));
  return true;
}

std::string ColourName(uint8_t attr) {
  return std::string(ColourNames[attr & 15]) + " on " + ColourNames[attr >> 4];
}

}  // namespace quire
