// The whole of a full book (a 64 KB text store) sent to a text file and to a
// file printer, as T and P do it: time per sending and the write calls it
// makes (write is wrapped at link time to count them).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "display/colour_schemes.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "output/output_range.h"
#include "output/printing.h"
#include "output/text_file.h"
#include "platform/headless/headless.h"
#include "platform/printer_port.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "viewer/viewer_state.h"

namespace {
uint64_t WriteCalls = 0;
}  // namespace

extern "C" ssize_t __real_write(int fd, const void* bytes, size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  ++WriteCalls;
  return __real_write(fd, bytes, count);
}

namespace quire {
namespace {

// Lines of about 70 characters with a bold word, until the store is full.
void InstallFullBook() {
  Header = {};
  TextStore = {};
  FragmentTable = {};
  Header.OutputPermission = 2;
  Header.LeftMargin = 2;
  const std::string body =
      " of the book, with a \x06word\x05 in bold and "
      "box lines \xC9\xCD\xBB to print";
  std::size_t used = 0;
  uint16_t count = 0;
  for (;;) {
    std::string line = "Line " + std::to_string(count + 1) + body;
    if (used + line.size() + 1 > TextStoreSize || count == MaxLines) {
      break;
    }
    Header.LineOffsets[count].Set(static_cast<uint16_t>(used));
    std::memcpy(&TextStore[used], line.data(), line.size());
    used += line.size();
    TextStore[used++] = CarriageReturn;
    ++count;
  }
  Header.LineCount.Set(count);
  LineCount = count;
  MarginText.assign(Header.LeftMargin, ' ');
}

// A scratch folder as the current directory, and the viewer as a sending
// finds it.
struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/quire-bench-XXXXXX";
    Root = mkdtemp(pattern);
    std::filesystem::current_path(Root);
    ResetHeadless();
    ClearScreenMemory();
    ResetViewerState();
    ResetColourState();
    ResetOutputRange();
    ResetPrintingState();
    ResetFileOutputState();
    InsertMode = true;
    InstallFullBook();
  }
  ~Scratch() {
    std::error_code error;
    std::filesystem::current_path("/", error);
    std::filesystem::remove_all(Root, error);
  }
  std::string Root;
};

void Report(benchmark::State& state, uint64_t writes, uint64_t bytes) {
  const double jobs = static_cast<double>(state.iterations());
  state.counters["writes/job"] = static_cast<double>(writes) / jobs;
  state.counters["bytes/job"] = static_cast<double>(bytes) / jobs;
  state.counters["bytes/write"] =
      static_cast<double>(bytes) / static_cast<double>(writes);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Arg 0: a new file each time; 1: the file overwritten (a new file renamed
// over it, after an fsync).
void BM_SendWholeBookToFile(benchmark::State& state) {
  Scratch scratch;
  const bool overwrite = state.range(0) != 0;
  const std::string name = "book.txt";
  uint64_t writes = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!overwrite) {
      std::filesystem::remove(name);
    }
    ScriptKeys({Key('w')});
    ScriptText(name + "\r");
    if (overwrite && std::filesystem::exists(name)) {
      ScriptKeys({Key('o')});
    }
    const uint64_t before = WriteCalls;
    state.ResumeTiming();
    SendToFile();
    state.PauseTiming();
    writes += WriteCalls - before;
    bytes += std::filesystem::file_size(name);
    state.ResumeTiming();
  }
  Report(state, writes, bytes);
  state.counters["lines"] = LineCount;
}
BENCHMARK(BM_SendWholeBookToFile)->ArgName("overwrite")->Arg(0)->Arg(1);

void BM_PrintWholeBookToFilePrinter(benchmark::State& state) {
  Scratch scratch;
  const std::string name = scratch.Root + "/printer.out";
  OpenPrinterPort(name.c_str());
  uint64_t writes = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The port appends: each job starts on an empty file.
    truncate(name.c_str(), 0);
    ScriptKeys(
        {Key('e'), Key('w'), Key(KeyEnter), Key(KeyEnter), Key(KeyEnter)});
    const uint64_t before = WriteCalls;
    state.ResumeTiming();
    PrintRange();
    state.PauseTiming();
    writes += WriteCalls - before;
    bytes += std::filesystem::file_size(name);
    state.ResumeTiming();
  }
  ClosePrinterPort();
  Report(state, writes, bytes);
  state.counters["lines"] = LineCount;
}
BENCHMARK(BM_PrintWholeBookToFilePrinter);

}  // namespace
}  // namespace quire

BENCHMARK_MAIN();
