// What a book of many volumes costs at the start, before the terminal is
// touched: the directory, every volume read and its checksum and rules
// checked, the first installed; the others are read only when shown. Set
// beside a book of one volume, and beside reading one volume shown later.
// Also the time to bind such a book from its text.
//   book_load_bench --work DIR [benchmark flags]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/open_book.h"
#include "document/book_payload.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/manuscript.h"

namespace quire {
namespace {

std::string WorkDirectory = "/tmp";

// Prose of a fixed seed, `bytes` long, in lines of 40 to 70 characters and
// a section every 400 lines.
Manuscript Prose(std::size_t bytes) {
  static const char* const Words[] = {
      "the",     "reader", "turned",  "every",   "page",   "of",    "a",
      "long",    "book",   "without", "pause",   "and",    "found", "what",
      "she",     "sought", "in",      "winter",  "nights", "when",  "ships",
      "passed",  "the",    "grey",    "rocks",   "under",  "light", "rain",
      "harbour", "master", "said",    "nothing", "more",   "to",    "them"};
  std::mt19937 random(7);
  Manuscript m;
  m.Settings.Compressed = true;
  std::size_t total = 0;
  while (total < bytes) {
    if (m.Lines.size() % 400 == 0) {
      m.Sections.push_back({"Chapter " + std::to_string(m.Sections.size() + 1),
                            m.Lines.size(), 0});
    }
    std::string line;
    const std::size_t length = 40 + random() % 31;
    while (line.size() < length) {
      line += std::string(Words[random() % std::size(Words)]) + " ";
    }
    line.pop_back();
    total += line.size() + 1;
    m.Lines.push_back({LineKind::Text, line});
  }
  return m;
}

std::string BookFile(const char* name, std::size_t bytes) {
  const std::string path = WorkDirectory + "/" + name;
  if (std::filesystem::exists(path)) {
    return path;
  }
  std::vector<std::unique_ptr<BoundBook>> volumes;
  std::vector<uint8_t> book;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  if (!BindVolumes(Prose(bytes), &volumes, &book, &error)) {
    std::fprintf(stderr, "cannot bind: %s\n", error.c_str());
    std::exit(1);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::fprintf(stderr,
               "%s: %zu bytes of text bound into %zu volumes in %.2f s\n", name,
               bytes, volumes.size(), seconds);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr ||
      std::fwrite(book.data(), 1, book.size(), file) != book.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  return path;
}

// The load of the reader's start: everything checked, the first volume
// installed.
void BM_LoadAndCheck(benchmark::State& state, const char* name,
                     std::size_t bytes) {
  const std::string path = BookFile(name, bytes);
  uint32_t volumes = 0;
  for (auto _ : state) {
    const PayloadCheck check = LoadBookFromFile(path.c_str());
    if (!check.PayloadValid) {
      state.SkipWithError(check.Problem.c_str());
      return;
    }
    volumes = VolumeCount();
  }
  state.counters["volumes"] = volumes;
  // Seconds for each volume.
  state.counters["per_volume"] =
      benchmark::Counter(static_cast<double>(volumes),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_LoadAndCheck, one_volume, "one-volume", 100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadAndCheck, book_of_5MB, "five-mb", 5000000)
    ->Unit(benchmark::kMicrosecond);

// What End costs the first time in a long book: its last volume read and
// its checksum taken again.
void BM_FirstReadOfTheLastVolume(benchmark::State& state) {
  const std::string path = BookFile("five-mb", 5000000);
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    LoadBookFromFile(path.c_str());
    state.ResumeTiming();
    GetLineTextInto(LineCount, false, text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FirstReadOfTheLastVolume)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--work") == 0) {
      quire::WorkDirectory = argv[i + 1];
      for (int k = i; k + 2 <= argc; ++k) {
        argv[k] = argv[k + 2];
      }
      argc -= 2;
      break;
    }
  }
  std::filesystem::create_directories(quire::WorkDirectory);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
