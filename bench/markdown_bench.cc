// How long a Markdown document takes to become a book, read and bound: the
// largest Markdown file of this machine's documentation (refused or not:
// the time to find out counts as well) and a generated 100 KB document of
// every kind of block.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/bind/bind_book.h"
#include "tools/bind/markdown.h"

namespace quire {
namespace {

std::string LargestDocumentationFile(std::string* name) {
  std::error_code ec;
  std::uintmax_t largest = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(
           "/usr/share/doc",
           std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec) && IsMarkdownName(it->path().string()) &&
        it->file_size(ec) > largest) {
      largest = it->file_size(ec);
      *name = it->path().string();
    }
  }
  std::ifstream in(*name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sections of paragraphs, lists, code, a table and links, to 100 KB.
std::string GeneratedDocument() {
  static constexpr const char* Words[] = {
      "the",   "reader", "binds",    "a",      "book",  "of",    "plain",
      "text",  "with",   "sections", "and",    "links", "code",  "lines",
      "quire", "page",   "menu",     "colour", "table", "wraps", "every"};
  std::string out = "# Generated book\n\n";
  unsigned seed = 1;
  auto word = [&] {
    seed = seed * 1103515245 + 12345;
    return std::string(Words[(seed >> 16) % std::size(Words)]);
  };
  for (int section = 0; out.size() < 100 * 1024; ++section) {
    out += "## Section " + std::to_string(section) + "\n\n";
    for (int p = 0; p < 5; ++p) {
      for (int w = 0; w < 60; ++w) {
        out += (w % 17 == 5 ? "*" + word() + "*" : word()) + " ";
      }
      out += "[see](https://example.com/" + word() + ").\n\n";
    }
    out += "- " + word() + " " + word() + "\n- [x] " + word() + "\n  1. " +
           word() + "\n\n";
    out += "```\nint " + word() + " = 0;  // " + word() + "\n```\n\n";
    out += "> " + word() + " " + word() + " " + word() + "\n\n";
    out += "| a | b |\n|---|--:|\n| " + word() + " | " + word() + " |\n\n";
  }
  return out;
}

// The reading alone, without the fragment search that binding adds.
void ReadMarkdown(benchmark::State& state, const std::string& text) {
  ManuscriptSource source;
  source.FileName = "bench.md";
  for (auto _ : state) {
    Manuscript manuscript;
    std::string error;
    benchmark::DoNotOptimize(ParseMarkdown(text, source, &manuscript, &error));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BindMarkdown(benchmark::State& state, const std::string& text) {
  ManuscriptSource source;
  source.FileName = "bench.md";
  bool bound = false;
  for (auto _ : state) {
    Manuscript manuscript;
    std::string error;
    bound = ParseMarkdown(text, source, &manuscript, &error) &&
            BindManuscript(manuscript, &error) != nullptr;
    benchmark::DoNotOptimize(bound);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.SetLabel(bound ? "bound" : "refused");
}

// What became of the document, said once before it is timed.
void Describe(const char* what, const std::string& text) {
  ManuscriptSource source;
  source.FileName = "bench.md";
  Manuscript manuscript;
  std::string error;
  const bool parsed = ParseMarkdown(text, source, &manuscript, &error);
  const auto book = parsed ? BindManuscript(manuscript, &error) : nullptr;
  std::printf("%s, %zu bytes: %s\n", what, text.size(),
              book != nullptr
                  ? "bound"
                  : ("refused: " + error.substr(0, error.find('\n'))).c_str());
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  using namespace quire;
  static std::string name;
  static const std::string largest = LargestDocumentationFile(&name);
  static const std::string generated = GeneratedDocument();
  if (!largest.empty()) {
    Describe(name.c_str(), largest);
    benchmark::RegisterBenchmark(
        "BindLargestDocumentationMarkdown",
        [](benchmark::State& state) { BindMarkdown(state, largest); })
        ->Unit(benchmark::kMillisecond);
  }
  Describe("generated", generated);
  benchmark::RegisterBenchmark(
      "BindGenerated100KBMarkdown",
      [](benchmark::State& state) { BindMarkdown(state, generated); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "ReadGenerated100KBMarkdown",
      [](benchmark::State& state) { ReadMarkdown(state, generated); })
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
