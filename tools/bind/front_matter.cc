#include "tools/bind/front_matter.h"

#include <algorithm>
#include <vector>

#include "document/document_header.h"
#include "tools/bind/layout.h"

namespace quire {
namespace {

// A front matter line: "---" (or "..." at the end) and blanks after it.
bool IsFence(std::string_view line, bool end) {
  while (!line.empty() &&
         (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line == "---" || (end && line == "...");
}

void ReadBlock(std::string_view block, int firstLine,
               const ManuscriptSource& source, ParseReport* messages,
               BookSettings* settings, FrontMatter* front) {
  std::size_t p = 0;
  int line = firstLine - 1;
  SourceText text;
  std::vector<std::string> unknown;
  bool inUnknown = false;
  while (p < block.size()) {
    ++line;
    NextLine(block, true, &p, &text);
    messages->Compose(&text);
    if (text.empty() || text[0].Code == '#') {
      continue;
    }
    // The lines of a value that YAML goes on with (a list, a nested map)
    // belong to the name above them.
    if (text[0].Code == ' ' || text[0].Code == '\t' || text[0].Code == '-') {
      if (!inUnknown) {
        messages->Warning(line, 1,
                          "the front matter holds \"Name: value\" lines; "
                          "this line is left out");
      }
      continue;
    }
    if (!source.Strict) {
      messages->PutStandIns(&text, line);
    }
    // YAML's single quotes, as its double quotes, keep the blanks inside.
    std::size_t colon = 0;
    while (colon < text.size() && text[colon].Code != ':') {
      ++colon;
    }
    std::size_t last = text.size();
    while (last > colon && (text[last - 1].Code == ' ')) {
      --last;
    }
    std::size_t first = colon + 1;
    while (first < last && text[first].Code == ' ') {
      ++first;
    }
    if (first < last && last - first >= 2 && text[first].Code == '\'' &&
        text[last - 1].Code == '\'') {
      text[first].Code = '"';
      text[last - 1].Code = '"';
    }
    std::string name;
    inUnknown = false;
    switch (ReadSetting(text, line, messages, settings, &name)) {
      case SettingLine::Taken:
      case SettingLine::Refused:
        if (name == "wrap") {
          front->WrapOff = settings->WrapWidth == 0;
        }
        break;
      case SettingLine::Unknown:
        if (name == "author") {
          front->Author = SettingValue(text, colon + 1, line, messages);
          inUnknown = front->Author.empty();
        } else {
          inUnknown = true;
          if (std::find(unknown.begin(), unknown.end(), name) ==
              unknown.end()) {
            unknown.push_back(name);
            messages->Warning(line, 1,
                              "\"" + name +
                                  "\" is not a setting of the book; it is "
                                  "left out");
          }
        }
        break;
      case SettingLine::NoColon:
        messages->Warning(line, 1,
                          "the front matter holds \"Name: value\" lines; "
                          "this line is left out");
        break;
    }
  }
}

// Whether a line of `block` reads "Name: value", as front matter's do.
bool HasSettingLine(std::string_view block) {
  std::size_t from = 0;
  while (from < block.size()) {
    std::size_t end = block.find('\n', from);
    end = end == std::string_view::npos ? block.size() : end;
    const std::string_view line = block.substr(from, end - from);
    const std::size_t colon = line.find(':');
    // A name: a few words, no sentence's punctuation.
    const auto sentence = [](char c) {
      return std::string_view(".,;!?()[]{}<>\"'`*").find(c) !=
             std::string_view::npos;
    };
    if (colon != std::string_view::npos && colon > 0 && colon <= 40 &&
        ((line[0] >= 'A' && line[0] <= 'Z') ||
         (line[0] >= 'a' && line[0] <= 'z')) &&
        std::none_of(line.begin(), line.begin() + colon, sentence)) {
      return true;
    }
    from = end + 1;
  }
  return false;
}

}  // namespace

std::size_t ReadFrontMatter(std::string_view document,
                            const ManuscriptSource& source,
                            ParseReport* messages, BookSettings* settings,
                            FrontMatter* front) {
  const std::size_t end = document.find('\n');
  if (end == std::string_view::npos ||
      !IsFence(document.substr(0, end), false)) {
    return 0;
  }
  for (std::size_t from = end + 1; from < document.size();) {
    std::size_t next = document.find('\n', from);
    next = next == std::string_view::npos ? document.size() : next;
    if (IsFence(document.substr(from, next - from), true)) {
      if (!HasSettingLine(document.substr(end + 1, from - end - 1))) {
        return 0;  // A thematic break and text: no front matter.
      }
      ReadBlock(document.substr(end + 1, from - end - 1), 2, source, messages,
                settings, front);
      return std::min(next + 1, document.size());
    }
    from = next + 1;
  }
  return 0;  // No end: the first line is a thematic break.
}

void FillBanner(ParseReport* messages, BookSettings* settings) {
  BookSettings& s = *settings;
  if (s.Banner.empty() && !s.TitleLines.empty()) {
    s.Banner = Fitted(s.TitleLines[0], BannerLength, {1, 1},
                      "the title, as banner,", messages, BannerAdvice);
  }
}

void FillInformation(const std::string& author, ParseReport* messages,
                     BookSettings* settings) {
  BookSettings& s = *settings;
  if (!s.InfoLines.empty()) {
    return;
  }
  if (!s.TitleLines.empty()) {
    s.InfoLines.push_back(s.TitleLines[0]);
  }
  if (!author.empty()) {
    s.InfoLines.push_back(
        Fitted(author, InfoLineLength, {1, 1}, "the author", messages));
  }
}

}  // namespace quire
