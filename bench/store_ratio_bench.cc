// The store ratio of one text in several languages: each text cut to the
// same number of characters, bound as a manuscript, and its stored bytes
// (the lines in the volumes' text stores, then with the glyph table too)
// for each character. French and German are bound twice: with the glyph
// table, and with code page 437 alone, as every binder before stored
// them. The texts come from store_ratio.sh.
//   store_ratio_bench LANG=FILE...

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_table.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"

namespace quire {
namespace {

bool IsContinuation(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

// The first `count` characters of `text`.
std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if (!IsContinuation(text[end]) && seen++ == count) {
      break;
    }
  }
  return std::string(text.substr(0, end));
}

// The text as manuscript lines, every ASCII punctuation character escaped
// so that none is read as markup.
std::string AsManuscript(std::string_view text) {
  std::string out = "Banner: Store ratio\n\n";
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80 && byte > ' ' && byte != 0x7F &&
        !(byte >= '0' && byte <= '9') && !(byte >= 'A' && byte <= 'Z') &&
        !(byte >= 'a' && byte <= 'z')) {
      out += '\\';
    }
    out += c;
  }
  if (!out.ends_with('\n')) {
    out += '\n';
  }
  return out;
}

struct Measure {
  bool Bound = false;
  std::string Problem;
  std::size_t Stored = 0;  // Of the lines, in every volume.
  std::size_t Table = 0;   // The glyph table's block.
  std::size_t Volumes = 0;
  std::size_t Glyphs = 0;
};

Measure Bind(const std::string& manuscript, bool glyphs) {
  Measure m;
  ManuscriptSource source{.FileName = "text", .Glyphs = glyphs};
  Manuscript parsed;
  if (!ParseManuscript(manuscript, source, &parsed, &m.Problem)) {
    return m;
  }
  std::vector<std::unique_ptr<BoundBook>> volumes;
  std::vector<uint8_t> bytes;
  if (!BindVolumes(parsed, &volumes, &bytes, &m.Problem)) {
    return m;
  }
  m.Bound = true;
  for (const auto& volume : volumes) {
    m.Stored += volume->StoredBytes;
  }
  m.Volumes = volumes.size();
  m.Glyphs = parsed.Glyphs.size();
  m.Table = IsGlyphBook(parsed) ? BookBlockOf(bytes, GlyphTableTag).size() : 0;
  return m;
}

int Run(int argc, char** argv) {
  struct Text {
    std::string Language;
    std::string Bytes;
  };
  std::vector<Text> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string_view::npos) {
      std::fprintf(stderr, "usage: store_ratio_bench LANG=FILE...\n");
      return 2;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string path(arg.substr(equals + 1));
    if (!ReadWholeFile(path, &bytes, &error) || bytes.empty()) {
      std::printf("store ratio: %s skipped (%s)\n",
                  std::string(arg.substr(0, equals)).c_str(),
                  error.empty() ? "no text" : error.c_str());
      continue;
    }
    texts.push_back(
        {std::string(arg.substr(0, equals)), {bytes.begin(), bytes.end()}});
  }
  if (texts.empty()) {
    return 0;
  }
  std::size_t count = SIZE_MAX;
  for (const Text& t : texts) {
    count = std::min(count, Characters(t.Bytes));
  }
  std::printf(
      "Store ratio: the same manual pages in each language, %zu characters "
      "each (line ends included)\n",
      count);
  std::printf("%-10s %-12s %8s %8s %8s %7s %7s %7s %6s\n", "language",
              "binding", "UTF-8", "stored", "+table", "ratio", "+table",
              "/UTF-8", "glyphs");
  double english = 0;
  std::vector<std::pair<std::string, double>> ratios;
  for (const Text& t : texts) {
    const std::string text = FirstCharacters(t.Bytes, count);
    const std::string manuscript = AsManuscript(text);
    const bool latin = t.Language == "fr" || t.Language == "de";
    for (const bool glyphs : {true, false}) {
      if (!glyphs && !latin) {
        continue;
      }
      const Measure m = Bind(manuscript, glyphs);
      const char* binding = glyphs ? "glyph table" : "--cp437-only";
      if (!m.Bound) {
        std::printf("%-10s %-12s refused: %s\n", t.Language.c_str(), binding,
                    m.Problem.substr(0, m.Problem.find('\n')).c_str());
        continue;
      }
      const auto characters = static_cast<double>(count);
      const double ratio = static_cast<double>(m.Stored) / characters;
      std::printf(
          "%-10s %-12s %8zu %8zu %8zu %7.3f %7.3f %7.3f %6zu\n",
          t.Language.c_str(), binding, text.size(), m.Stored,
          m.Stored + m.Table, ratio,
          static_cast<double>(m.Stored + m.Table) / characters,
          static_cast<double>(m.Stored) / static_cast<double>(text.size()),
          m.Glyphs);
      if (t.Language == "en" && glyphs) {
        english = ratio;
      }
      if (latin && glyphs) {
        ratios.emplace_back(t.Language, ratio);
      }
    }
  }
  for (const auto& [language, ratio] : ratios) {
    if (english > 0) {
      std::printf("%s against en: %+.3f (the target is within 0.05)\n",
                  language.c_str(), ratio - english);
    }
  }
  return 0;
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  return quire::Run(argc, argv);
}
