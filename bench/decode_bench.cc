// GetLineText over a text store filled to the brim with prose, stored plain
// or with fragment codes, and over attribute-coded lines. Items are lines,
// so the time per line is the inverse of items_per_second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/payload_trailer.h"

namespace quire {
namespace {

constexpr std::string_view Prose =
    "The reader turns the pages of the book with the arrow keys, and the "
    "section menu lists every chapter of the manuscript in its own frame. "
    "Searching for a word goes through the whole text and stops at the "
    "first line that holds it; pressing Enter again continues the search.";

// The longest fragments first, as a binder would order them.
const char* const Fragments[] = {"ection", "ing ", "the ", "and ", "tion",
                                 " th",    "er",   "in",   "re",   "on"};

// The stored bytes of one line: `text`, with fragment codes for the table's
// entries when `compressed`.
std::string Encode(std::string_view text, bool compressed) {
  std::string stored;
  for (std::size_t i = 0; i < text.size();) {
    bool matched = false;
    for (std::size_t f = 0; compressed && f < std::size(Fragments); ++f) {
      const std::string_view fragment = Fragments[f];
      if (text.substr(i, fragment.size()) == fragment) {
        stored.push_back(static_cast<char>(FirstFragmentCode + f));
        i += fragment.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      stored.push_back(text[i++]);
    }
  }
  return stored;
}

enum class StoreKind { Plain, Compressed, Runs };

// Fills the store with lines of 40 to 90 characters of prose (or runs) until
// it is full, checks the book as the reader would, and installs it.
bool InstallFullStore(StoreKind kind) {
  static DocumentHeader header;
  static TextStoreBlock store;
  static FragmentTableBlock fragments;
  std::memset(static_cast<void*>(&header), FillerByte, sizeof header);
  store.fill(' ');
  fragments.fill(FragmentEntry{});
  for (std::size_t f = 0; f < std::size(Fragments); ++f) {
    fragments[f].Length = static_cast<uint8_t>(std::strlen(Fragments[f]));
    std::memcpy(fragments[f].Chars, Fragments[f], fragments[f].Length);
  }
  header.TitleLineCount = header.SectionCount = header.SectionStartCount = 0;
  header.InfoLineCount = header.MenuPictureLines = header.MenuPicture = 0;
  header.Banner.Length = 0;
  header.LeftMargin = header.StartScheme = 0;
  header.Compressed = kind == StoreKind::Compressed ? 1 : 0;

  std::size_t p = 0;
  std::size_t lines = 0;
  for (std::size_t start = 0; lines < MaxLines; ++lines) {
    const std::size_t length = 40 + (lines * 37) % 51;
    std::string stored;
    if (kind == StoreKind::Runs) {
      stored.push_back(static_cast<char>(EscByte));
      for (std::size_t r = 0; r < length / 6; ++r) {
        stored +=
            {static_cast<char>(0x1E), Prose[(start + r) % Prose.size()], 6};
      }
    } else {
      std::string text(Prose.substr(start % (Prose.size() - 90), length));
      stored = Encode(text, kind == StoreKind::Compressed);
    }
    if (p + stored.size() + 1 > TextStoreSize) {
      break;
    }
    header.LineOffsets[lines].Set(static_cast<uint16_t>(p));
    std::memcpy(store.data() + p, stored.data(), stored.size());
    p += stored.size();
    store[p++] = CarriageReturn;
    start += length;
  }
  header.LineCount.Set(static_cast<uint16_t>(lines));
  std::vector<uint8_t> payload = PayloadWithTrailer(header, store, fragments);
  payload.resize(PayloadSize);
  if (!CheckPayload(payload).PayloadValid) {
    return false;
  }
  InstallPayload(payload);
  return true;
}

void DecodeAllLines(benchmark::State& state, StoreKind kind) {
  if (!InstallFullStore(kind)) {
    state.SkipWithError("the benchmark book is malformed");
    return;
  }
  std::string text;
  std::size_t characters = 0;
  for (auto _ : state) {
    for (uint16_t line = 1; line <= LineCount; ++line) {
      GetLineTextInto(line, false, text);
      characters += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LineCount);
  state.counters["lines"] = LineCount;
  state.counters["chars/line"] =
      static_cast<double>(characters) /
      (static_cast<double>(state.iterations()) * LineCount);
}

void BM_GetLineTextPlain(benchmark::State& state) {
  DecodeAllLines(state, StoreKind::Plain);
}
void BM_GetLineTextCompressed(benchmark::State& state) {
  DecodeAllLines(state, StoreKind::Compressed);
}
void BM_GetLineTextRuns(benchmark::State& state) {
  DecodeAllLines(state, StoreKind::Runs);
}

BENCHMARK(BM_GetLineTextPlain);
BENCHMARK(BM_GetLineTextCompressed);
BENCHMARK(BM_GetLineTextRuns);

}  // namespace
}  // namespace quire

BENCHMARK_MAIN();
