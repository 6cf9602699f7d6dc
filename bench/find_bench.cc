// The cost of a search that finds nothing in a full text store: the whole
// command as the reader meets it (a Repeat over the whole book, so that no
// prompt is involved), and the line decoding alone for comparison. The miss
// is for a text of common letters, which most lines may show, or for one
// with a letter that no line holds.
//
// `find_bench --one-miss` runs one search of common letters and exits, for
// callgrind.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "platform/headless/headless.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "search/find.h"
#include "viewer/viewer_state.h"

namespace quire {
namespace {

constexpr const char* Words[] = {
    "the",     "reader", "turns",  "a",       "page",    "and",     "finds",
    "that",    "every",  "line",   "of",      "this",    "book",    "was",
    "written", "with",   "care",   "in",      "evening", "light",   "while",
    "rain",    "fell",   "on",     "station", "roof",    "nothing", "moved",
    "except",  "clock",  "hands",  "which",   "counted", "minutes", "towards",
    "morning", "she",    "said",   "he",      "knew",    "it",      "would",
    "be",      "long",   "before", "another", "train",   "came",
};

// Fragments a binder might pick for such text, longest first.
constexpr const char* FragmentTexts[] = {
    " the ", "ation", "ing ", " and ", "ould", "ever", "ight", "the ",
    "ed ",   "er",    "th",   "in",    "an",   "re",   "on",   "ou",
};

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Lines of words of 40 to 75 characters, some with a tab or a bold word,
// one in twenty indented with a tab.
std::vector<std::string> TextLines(std::size_t bytes) {
  std::vector<std::string> lines;
  uint32_t state = 12345;
  std::size_t total = 0;
  while (total < bytes && lines.size() < 3000) {
    std::string line;
    if (NextRandom(state) % 20 == 0) {
      line.push_back(static_cast<char>(Tab));
    }
    std::size_t length = 40 + NextRandom(state) % 36;
    while (line.size() < length) {
      const char* word = Words[NextRandom(state) % std::size(Words)];
      if (NextRandom(state) % 30 == 0) {
        line += static_cast<char>(BoldOn);
        line += word;
        line += static_cast<char>(BoldOff);
      } else {
        line += word;
      }
      line += NextRandom(state) % 12 == 0 ? ", " : " ";
    }
    total += line.size() + 1;
    lines.push_back(line);
  }
  return lines;
}

std::string Compress(std::string_view line) {
  std::string stored;
  for (std::size_t i = 0; i < line.size();) {
    bool replaced = false;
    for (std::size_t f = 0; f < std::size(FragmentTexts); ++f) {
      std::string_view fragment = FragmentTexts[f];
      if (line.substr(i, fragment.size()) == fragment) {
        stored.push_back(static_cast<char>(FirstFragmentCode + f));
        i += fragment.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      stored.push_back(line[i++]);
    }
  }
  return stored;
}

// Puts a book straight into the loaded blocks: the text store as full as the
// lines allow. Returns the bytes stored.
std::size_t InstallBook(bool compressed) {
  Header = {};
  TextStore = {};
  FragmentTable = {};
  Header.Compressed = compressed ? 1 : 0;
  for (std::size_t f = 0; f < std::size(FragmentTexts); ++f) {
    std::string_view text = FragmentTexts[f];
    FragmentTable[f].Length = static_cast<uint8_t>(text.size());
    std::memcpy(FragmentTable[f].Chars, text.data(), text.size());
  }
  std::size_t used = 0;
  uint16_t count = 0;
  for (const std::string& text : TextLines(TextStoreSize * 2)) {
    std::string stored = compressed ? Compress(text) : text;
    if (used + stored.size() + 1 > TextStoreSize || count == MaxLines) {
      break;
    }
    Header.LineOffsets[count].Set(static_cast<uint16_t>(used));
    std::memcpy(&TextStore[used], stored.data(), stored.size());
    used += stored.size();
    TextStore[used++] = CarriageReturn;
    ++count;
  }
  Header.LineCount.Set(count);
  LineCount = count;
  return used;
}

void PrepareViewer() {
  ResetHeadless();
  ClearScreenMemory();
  ResetViewerState();
  ResetColourState();
  ResetSearchState();
}

constexpr const char* CommonMiss = "a word not there";
constexpr const char* RareMiss = "quixotic";

// A Repeat over the whole book for a text that is not in it.
void RunMiss(const char* text) {
  Search.Text = text;
  Search.UpperText = UpperCase(text);
  Search.Global = true;
  Search.FirstLine = 1;
  Search.LastLine = static_cast<uint16_t>(LineCount);
  Search.ResumeLine = 1;
  Search.Repeat = true;
  FindText();
  Search.Repeat = false;
}

void BM_FindMiss(benchmark::State& state) {
  PrepareViewer();
  std::size_t bytes = InstallBook(state.range(0) != 0);
  const char* text = state.range(1) != 0 ? RareMiss : CommonMiss;
  for (auto _ : state) {
    RunMiss(text);
  }
  state.SetItemsProcessed(state.iterations() * LineCount);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["lines"] = LineCount;
  state.counters["ns/line"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * LineCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindMiss)
    ->ArgNames({"compressed", "rare"})
    ->ArgsProduct({{0, 1}, {0, 1}});

// What the scan costs before any comparing: every line decoded.
void BM_DecodeEveryLine(benchmark::State& state) {
  PrepareViewer();
  std::size_t bytes = InstallBook(state.range(0) != 0);
  std::string text;
  for (auto _ : state) {
    for (uint16_t line = 1; line <= LineCount; ++line) {
      GetLineTextInto(line, false, text);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * LineCount);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DecodeEveryLine)->ArgName("compressed")->Arg(0)->Arg(1);

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--one-miss") {
    quire::PrepareViewer();
    quire::InstallBook(false);
    quire::RunMiss(quire::CommonMiss);
    return quire::VirtualClockMs == 1500 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
