// The cost of a search that finds nothing in a full text store: the whole
// command as the reader meets it (a Repeat over the whole book, so that no
// prompt is involved), and the line decoding alone for comparison. The miss
// is for a text of common letters, which most lines may show, or for one
// with a letter that no line holds; then the same for a text that is
// folded (with a letter of the code page beyond ASCII), and for a Russian
// book whose letters are all glyphs of its table.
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
#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/glyph_table.h"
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

// Fills the text store with the benchmark's lines, each stored as `encode`
// gives it, as full as the lines allow. Returns the bytes stored.
template <typename Encode>
std::size_t StoreLines(Encode encode) {
  std::size_t used = 0;
  uint16_t count = 0;
  for (const std::string& text : TextLines(TextStoreSize * 2)) {
    const std::string stored = encode(text);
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
  return StoreLines([compressed](const std::string& text) {
    return compressed ? Compress(text) : text;
  });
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

// The same book searched for a text that is folded (a code page letter in
// it): the lines are folded character by character, those passed over on
// their bytes as before.
void BM_FindMissFolded(benchmark::State& state) {
  PrepareViewer();
  std::size_t bytes = InstallBook(state.range(0) != 0);
  const char* text = state.range(1) != 0 ? "quixotic\u00E9" : "a w\u00F6rd";
  for (auto _ : state) {
    RunMiss(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["ns/line"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * LineCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindMissFolded)
    ->ArgNames({"compressed", "rare"})
    ->ArgsProduct({{0, 1}, {0, 1}});

// Small Cyrillic letters for a to z, then their capitals, as a binder's
// table of a Russian book holds them.
constexpr char32_t Cyrillic[] = {
    0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438,
    0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440,
    0x0441, 0x0442, 0x0443, 0x0432, 0x0448, 0x0436, 0x044B, 0x0437,
};

std::string Utf8(char32_t code) {
  std::string text;
  AppendUtf8(code, text);
  return text;
}

// The benchmark's book with every letter a Cyrillic glyph: each stored as a
// reference, the rest of the line (blanks, commas, styles) as bytes.
std::size_t InstallCyrillicBook() {
  Header = {};
  TextStore = {};
  FragmentTable = {};
  BookGlyphs.clear();
  for (char32_t code : Cyrillic) {
    BookGlyphs.push_back(
        {.Text = Utf8(code), .Folded = Utf8(code), .StandIn = "?", .Width = 1});
  }
  for (char32_t code : Cyrillic) {
    BookGlyphs.push_back({.Text = Utf8(code - 0x20),
                          .Folded = Utf8(code),
                          .StandIn = "?",
                          .Width = 1});
  }
  BookHasGlyphTable = true;
  return StoreLines([](const std::string& text) {
    std::string stored;
    for (char c : text) {
      if (c >= 'a' && c <= 'z') {
        AppendGlyphReference(static_cast<std::size_t>(c - 'a' + 1), stored);
      } else {
        stored += c;
      }
    }
    return stored;
  });
}

// A Russian book searched for a word it does not hold, typed in capitals:
// no byte can pass a line over, so every line is decoded and folded.
void BM_FindMissGlyphBook(benchmark::State& state) {
  PrepareViewer();
  std::size_t bytes = InstallCyrillicBook();
  for (auto _ : state) {
    RunMiss("\u0416\u0417\u042B\u0412");  // ЖЗЫВ: "xzyv", in no line.
  }
  BookGlyphs.clear();
  BookHasGlyphTable = false;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["lines"] = LineCount;
  state.counters["ns/line"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * LineCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindMissGlyphBook);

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
