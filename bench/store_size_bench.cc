// How small the binder makes a book's text store, against the raw text (its
// characters plus one byte per line) and against a plain table of the most
// frequent fragments with greedy matching; and how long binding takes, for
// the prose corpus and for a book that fills the store.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/line_decoding.h"
#include "tools/bind/bind_book.h"
#include "tools/bind/fragments.h"
#include "tools/bind/manuscript.h"

#ifndef QUIRE_GUIDE_MANUSCRIPT
// Used when the build doesn't define the path; being relative, it is looked up from the directory
// the benchmark is run in.
#define QUIRE_GUIDE_MANUSCRIPT "book/guide.txt"
#endif

namespace quire {
namespace {

// Corpus appends the file name directly, so the trailing slash has to stay.
constexpr const char* LicenceDirectory = "/usr/share/common-licenses/";
constexpr const char* CorpusFiles[] = {"GPL-2", "Apache-2.0", "LGPL-2.1"};
// Enough further prose to fill the store once compressed.
constexpr const char* FillFiles[] = {
    "GPL-2",   "Apache-2.0", "LGPL-2.1", "GPL-3",   "GFDL-1.3", "MPL-1.1",
    "MPL-2.0", "GPL-1",      "LGPL-3",   "CC0-1.0", "Artistic", "BSD"};

// On failure the reason goes to stderr and *text is left as it was; the caller decides whether to
// go on without the file.
bool ReadText(const std::string& path, std::string* text) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    std::fprintf(stderr, "store_size_bench: %s: %s\n", path.c_str(),
                 error.c_str());
    return false;
  }
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// The prose as ordinary lines, taken as they are (no markup is read).
void AddProse(const std::string& text, Manuscript* manuscript) {
  // A newline ends a line rather than separating two: "a\n\nb" gives "a", "" and "b", and "a\n"
  // gives only "a".
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    BookLine line;
    for (std::size_t i = start; i < end; ++i) {
      if (text[i] == '\t') {
        line.Chars.append(TabWidth, ' ');
      } else {
        line.Chars += text[i];
      }
    }
    // Tabs have already been widened here, so the limit applies to the expanded line; the excess
    // is dropped and counts nowhere in the sizes.
    if (line.Chars.size() > MaxLineLength) {
      line.Chars.resize(MaxLineLength);
    }
    manuscript->Lines.push_back(std::move(line));
    start = end + 1;
  }
}

// Joins the files in order. An unreadable file is skipped, so the figures depend on which licences
// are installed, and the result may have no lines.
Manuscript Corpus(const char* const* files, std::size_t count,
                  std::size_t rawLimit) {
  Manuscript manuscript;
  std::size_t raw = 0;
  for (std::size_t f = 0; f < count; ++f) {
    std::string text;
    if (!ReadText(std::string(LicenceDirectory) + files[f], &text)) {
      continue;
    }
    Manuscript part;
    AddProse(text, &part);
    for (BookLine& line : part.Lines) {
      // The added 1 is the line's end byte. With a limit of 10, two lines of 4 characters take 5 +
      // 5 and both fit; even an empty third would make 11. The first line that doesn't fit ends
      // the corpus, so no later, shorter line is taken in its place.
      if (raw + line.Chars.size() + 1 > rawLimit) {
        return manuscript;
      }
      raw += line.Chars.size() + 1;
      manuscript.Lines.push_back(std::move(line));
    }
  }
  return manuscript;
}

// False if the text can't be read or parsed; main then leaves out the guide's row and goes on.
bool GuideManuscript(Manuscript* manuscript) {
  std::string text;
  if (!ReadText(QUIRE_GUIDE_MANUSCRIPT, &text)) {
    return false;
  }
  ManuscriptSource source;
  source.FileName = QUIRE_GUIDE_MANUSCRIPT;
  std::string error;
  if (!ParseManuscript(text, source, manuscript, &error)) {
    std::fprintf(stderr, "store_size_bench: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The baseline: the 128 fragments that occur most often (weighted by the
// bytes each use saves), matched longest first from left to right.
std::size_t MostFrequentSize(const Manuscript& manuscript) {
  auto coverable = [](char c) {
    return static_cast<uint8_t>(c) >= 32 && static_cast<uint8_t>(c) < 127;
  };
  std::unordered_map<std::string, std::size_t> counts;
  for (const BookLine& line : manuscript.Lines) {
    const std::string& s = line.Chars;
    for (std::size_t i = 0; i < s.size(); ++i) {
      for (std::size_t n = MinFragmentLength;
           n <= MaxFragmentLength && i + n <= s.size(); ++n) {
        if (!std::all_of(s.begin() + i, s.begin() + i + n, coverable)) {
          // Longer fragments from the same start would contain the same uncoverable byte.
          break;
        }
        // A fragment's code takes one byte, so each use saves n - 1: a four-byte fragment found 10
        // times scores 30. Overlapping occurrences all count, although the matching below can't
        // use them all.
        counts[s.substr(i, n)] += n - 1;
      }
    }
  }
  std::vector<std::pair<std::size_t, std::string>> ranked;
  for (auto& [text, score] : counts) {
    ranked.push_back({score, text});
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    // Equal scores are ordered by text, so the choice doesn't depend on the hash map's iteration
    // order.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  ranked.resize(std::min(ranked.size(), FragmentCount));
  std::size_t total = 0;
  for (const BookLine& line : manuscript.Lines) {
    const std::string& s = line.Chars;
    for (std::size_t i = 0; i < s.size();) {
      // A byte that no fragment covers is stored as itself, which also keeps i moving forward.
      std::size_t best = 1;
      for (const auto& [score, text] : ranked) {
        // The table is ranked by score, not length, so all of it is searched for the longest
        // match. Near the line's end compare sees fewer characters and a longer fragment fails.
        if (text.size() > best && s.compare(i, text.size(), text) == 0) {
          best = text.size();
        }
      }
      i += best;
      ++total;
    }
    // The line's end byte. The fragment table's own bytes are not part of the total.
    ++total;
  }
  return total;
}

void Report(const char* name, const Manuscript& manuscript) {
  std::string error;
  const auto book = BindManuscript(manuscript, &error);
  if (book == nullptr) {
    std::printf("%-22s cannot be bound: %s\n", name, error.c_str());
    return;
  }
  const std::size_t baseline = MostFrequentSize(manuscript);
  const double raw = static_cast<double>(book->RawBytes);
  std::printf("%-22s %8zu %8zu %6.3f %8zu %6.3f\n", name, book->RawBytes,
              book->StoredBytes, static_cast<double>(book->StoredBytes) / raw,
              baseline, static_cast<double>(baseline) / raw);
}

void BindBenchmark(benchmark::State& state, const Manuscript& manuscript) {
  std::string error;
  std::size_t stored = 0;
  for (auto _ : state) {
    const auto book = BindManuscript(manuscript, &error);
    if (book == nullptr) {
      // Returning here also leaves out the stored_bytes counter.
      state.SkipWithError(error.c_str());
      return;
    }
    stored = book->StoredBytes;
  }
  state.counters["stored_bytes"] = static_cast<double>(stored);
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  using namespace quire;
  // Static, so that the captureless lambdas registered below can use it.
  static const Manuscript corpus =
      Corpus(CorpusFiles, std::size(CorpusFiles), SIZE_MAX);
  static Manuscript guide;
  const bool haveGuide = GuideManuscript(&guide);
  // Raw text that compresses to about a full store.
  static const Manuscript full =
      Corpus(FillFiles, std::size(FillFiles), 2 * TextStoreSize - 2000);

  // The column widths match the row format in Report; change both together.
  std::printf("%-22s %8s %8s %6s %8s %6s\n", "book", "raw", "stored", "ratio",
              "mostfreq", "ratio");
  if (haveGuide) {
    Report("built-in guide", guide);
  }
  Report("licence corpus", corpus);
  Report("full store", full);
  std::printf("\n");

  benchmark::RegisterBenchmark(
      "BindLicenceCorpus",
      [](benchmark::State& state) { BindBenchmark(state, corpus); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BindFullStore", [](benchmark::State& state) {
    BindBenchmark(state, full);
  })->Unit(benchmark::kMillisecond);
  // Flags are first read here, so the size table above is printed whatever benchmark filter is
  // given.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
