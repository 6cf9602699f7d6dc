// How long a web page or an EPUB takes to become a book, read and bound:
// Debian's live manual in English (longer than one book holds, so binding
// ends in the refusal: the time to find out counts as well) and a generated
// 1 MB page of every kind of element.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/bind/bind_book.h"
#include "tools/bind/epub.h"
#include "tools/bind/html.h"

namespace quire {
namespace {

constexpr const char* LiveManual =
    "/usr/share/doc/live-manual/epub/live-manual.en.epub";

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sections of paragraphs, lists, code, tables, links and notes, to 1 MB.
std::string GeneratedPage() {
  static constexpr const char* Words[] = {
      "the",   "reader", "binds",    "a",      "book",  "of",    "plain",
      "text",  "with",   "sections", "and",    "links", "code",  "lines",
      "quire", "page",   "menu",     "colour", "table", "wraps", "every"};
  std::string out =
      "<!DOCTYPE html><html><head><title>Generated page</title></head>"
      "<body><h1>Generated page</h1>\n";
  unsigned seed = 1;
  auto word = [&] {
    seed = seed * 1103515245 + 12345;
    return std::string(Words[(seed >> 16) % std::size(Words)]);
  };
  for (int section = 0; out.size() < 1024 * 1024; ++section) {
    out += "<h2>Section " + std::to_string(section) + "</h2>\n";
    for (int p = 0; p < 5; ++p) {
      out += "<p>";
      for (int w = 0; w < 60; ++w) {
        out += (w % 17 == 5 ? "<em>" + word() + "</em>" : word()) + "\n";
      }
      out += "<a href=\"https://example.com/" + word() + "\">see</a>.</p>\n";
    }
    out += "<ul><li>" + word() + " " + word() + "</li><li>" + word() +
           "<ol><li>" + word() + "</li></ol></li></ul>\n";
    out += "<pre>int " + word() + " = 0;  // " + word() + "\n</pre>\n";
    out += "<blockquote><p>" + word() + " " + word() + "</p></blockquote>\n";
    out += "<table><tr><th>a</th><th>b</th></tr><tr><td>" + word() +
           "</td><td align=right>" + word() + "</td></tr></table>\n";
  }
  return out + "</body></html>\n";
}

template <typename Parse>
void Read(benchmark::State& state, const std::string& bytes, Parse parse) {
  ManuscriptSource source;
  source.FileName = "bench";
  for (auto _ : state) {
    Manuscript manuscript;
    std::string error;
    benchmark::DoNotOptimize(parse(bytes, source, &manuscript, &error));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

template <typename Parse>
void Bind(benchmark::State& state, const std::string& bytes, Parse parse) {
  ManuscriptSource source;
  source.FileName = "bench";
  for (auto _ : state) {
    Manuscript manuscript;
    std::string error;
    if (parse(bytes, source, &manuscript, &error)) {
      benchmark::DoNotOptimize(BindManuscript(manuscript, &error));
    }
  }
}

void BM_ReadLiveManualEpub(benchmark::State& state) {
  static const std::string bytes = ReadFile(LiveManual);
  if (bytes.empty()) {
    state.SkipWithError("live-manual-epub is not installed");
    return;
  }
  Read(state, bytes, ParseEpub);
}
BENCHMARK(BM_ReadLiveManualEpub)->Unit(benchmark::kMillisecond);

void BM_BindLiveManualEpub(benchmark::State& state) {
  static const std::string bytes = ReadFile(LiveManual);
  if (bytes.empty()) {
    state.SkipWithError("live-manual-epub is not installed");
    return;
  }
  Bind(state, bytes, ParseEpub);
}
BENCHMARK(BM_BindLiveManualEpub)->Unit(benchmark::kMillisecond);

void BM_ReadHtmlPage1MB(benchmark::State& state) {
  static const std::string page = GeneratedPage();
  Read(state, page, ParseHtml);
}
BENCHMARK(BM_ReadHtmlPage1MB)->Unit(benchmark::kMillisecond);

void BM_BindHtmlPage1MB(benchmark::State& state) {
  static const std::string page = GeneratedPage();
  Bind(state, page, ParseHtml);
}
BENCHMARK(BM_BindHtmlPage1MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quire

BENCHMARK_MAIN();
