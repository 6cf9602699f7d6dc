// The reader side by side with `less` and, when it is installed, `most`, in
// pseudo-terminals of 80 columns, on the same text: a compressed book for the
// reader, its plain text for the pagers. In one run it reports what each
// costs the terminal (bytes per Down and per PgDn), peak memory, the time to
// the first complete screen at 25 and 50 rows, the time of a search that
// finds nothing and of one that finds a word near the end, and, under
// callgrind, the instructions of a start and quit and of a Down.
//
// With --long-book it measures a book of many volumes instead: a generated
// text of about 4.5 MB in about 100,000 lines and 200 sections, against
// `less` on its plain text: the time to bind it, to the first complete
// screen, of End against less's G, of a search through the whole book that
// finds nothing, and the peak memory after End or G.
//
// With --japanese it measures a Japanese book (about 1,000 lines of kana
// and some 2,500 distinct kanji, so that the book's glyph table is as large
// as a real one's) against `less` on its UTF-8 text: the time to the first
// complete screen, the time of a PgDn, and the bytes each sends to the
// terminal for a PgDn.
//
// Timed figures are taken in rounds, one program after the other within a
// round, so that a change in the machine's load meets all of them alike; a
// ratio is the median of the ratios taken within each round.
//
//   reader_bench --quire BUILD/quire --bind BUILD/quire-bind --work DIR
//                [--valgrind PATH] [--rounds N] [--long-book [--long-bytes N]]
//                [--japanese]

#include <curses.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace quire {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Columns = 80;
constexpr int DownPresses = 60;
constexpr int PgDnPresses = 20;
constexpr int QuietMs = 150;  // No output this long: the screen is done.
constexpr int FirstQuietMs = 150;
constexpr int ValgrindQuietMs = 2500;
constexpr std::size_t TextTarget = 63000;  // Bytes of lines and line ends.
constexpr const char* Term = "xterm-256color";
// A word that is in no line, and one that only a line near the end holds.
constexpr const char* MissWord = "quixotic";
constexpr const char* HitWord = "zeppelin";

struct Options {
  std::string Quire;
  std::string Bind;
  std::string Work;
  std::string Valgrind;
  int Rounds = 11;
  bool LongBook = false;
  bool Japanese = false;
  std::size_t LongBytes = 4500000;  // Of text in the long book.
};

// One program under test: how it is started, and its keys.
struct Program {
  std::string Name;
  std::vector<std::string> Argv;
  std::string Quit = "q";
  // A search: SearchStart, the text and SearchRest are sent and answered
  // first; the timed key that follows starts the scan.
  std::string SearchStart;
  std::string SearchRest;
  std::string SearchKey = "\r";
  // Sent once the first screen is up, before any measured key: what leaves
  // the reader's section menu for the page.
  std::string Prelude = {};
  std::string EndKey = {};
};

struct SessionFigures {
  double BytesPerDown = 0;
  double BytesPerPgDn = 0;
  long PeakKb = 0;
  bool Ok = false;
};

// Prose of a fixed seed: the same book on every run, with the hit word on
// one line near the end.
std::string MakeManuscript(std::size_t* lineCount) {
  static const char* const Words[] = {
      "the",    "keeper", "climbed", "stairs", "of",     "lighthouse", "and",
      "lamp",   "storm",  "came",    "from",   "west",   "sea",        "was",
      "grey",   "night",  "long",    "ships",  "passed", "rocks",      "light",
      "turned", "slowly", "over",    "water",  "wind",   "blew",       "hard"};
  std::vector<std::string> bookLines;
  uint32_t seed = 12345;
  std::size_t text = 0;
  while (text < TextTarget) {
    seed = seed * 1103515245 + 12345;
    const std::size_t width = 40 + (seed >> 16) % 38;
    std::string line;
    while (line.size() < width) {
      seed = seed * 1103515245 + 12345;
      if (!line.empty()) {
        line += ' ';
      }
      line += Words[(seed >> 16) % std::size(Words)];
    }
    text += line.size() + 1;
    bookLines.push_back(line);
  }
  bookLines[bookLines.size() - bookLines.size() / 40] +=
      std::string(" ") + HitWord;
  std::string manuscript =
      "Banner: Benchmark book\nCompression: on\n\n# Book\n";
  for (const std::string& line : bookLines) {
    manuscript += line + "\n";
  }
  *lineCount = bookLines.size();
  return manuscript;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A program running on the slave side of a pseudo-terminal.
class PtySession {
 public:
  bool Start(const std::vector<std::string>& argv, int rows) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = Columns;
    Started = Clock::now();
    Child = forkpty(&Master, nullptr, nullptr, &size);
    if (Child < 0) {
      return false;
    }
    if (Child == 0) {
      setenv("TERM", Term, 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("LESSHISTFILE", "-", 1);
      unsetenv("LESS");
      unsetenv("LESSOPEN");
      unsetenv("LESSCLOSE");
      unsetenv("NO_COLOR");
      std::vector<char*> args;
      for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
      }
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    return true;
  }

  // Reads until the program has been silent for `quietMs`. Returns the bytes
  // read; `lastByte` gets the time of the last one.
  std::size_t ReadUntilQuiet(int quietMs, Clock::time_point* lastByte) {
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
      pollfd fd = {Master, POLLIN, 0};
      if (poll(&fd, 1, quietMs) <= 0) {
        return total;
      }
      ssize_t n = read(Master, buffer, sizeof buffer);
      if (n <= 0) {
        return total;
      }
      total += static_cast<std::size_t>(n);
      if (lastByte != nullptr) {
        *lastByte = Clock::now();
      }
    }
  }

  // The time from now, when `keys` are sent, to the last byte of the answer.
  double TimeAnswer(const std::string& keys) {
    Clock::time_point sent = Clock::now();
    Clock::time_point last = sent;
    Send(keys);
    ReadUntilQuiet(QuietMs, &last);
    return Ms(last - sent);
  }

  void Send(const std::string& keys) {
    if (write(Master, keys.data(), keys.size()) < 0) {
      std::perror("write to the pseudo-terminal");
    }
  }

  // Sends the quit key until the program ends (a pager may take the first
  // key after a message as leave to clear it), drains the terminal and
  // collects the child's peak memory.
  long Finish(const std::string& quit, int quietMs) {
    int status = 0;
    rusage usage = {};
    pid_t ended = 0;
    for (int attempt = 0; attempt < 4 && ended == 0; ++attempt) {
      Send(quit);
      ReadUntilQuiet(quietMs, nullptr);
      // The terminal goes quiet a moment before the process is gone.
      for (int wait = 0; wait < 100 && ended == 0; ++wait) {
        ended = wait4(Child, &status, WNOHANG, &usage);
        if (ended == 0) {
          usleep(2000);
        }
      }
    }
    if (ended == 0) {
      std::fprintf(stderr, "reader_bench: a program did not quit\n");
      kill(Child, SIGKILL);
      ended = wait4(Child, &status, 0, &usage);
    }
    close(Master);
    return ended > 0 ? usage.ru_maxrss : 0;
  }

  Clock::time_point Started;

 private:
  int Master = -1;
  pid_t Child = -1;
};

std::string KeyString(const char* capability, const char* fallback) {
  char* value = tigetstr(const_cast<char*>(capability));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
    return fallback;
  }
  return value;
}

SessionFigures MeasureSession(const Program& program, const std::string& down,
                              const std::string& pageDown) {
  SessionFigures figures;
  PtySession session;
  if (!session.Start(program.Argv, 25)) {
    return figures;
  }
  figures.Ok = session.ReadUntilQuiet(FirstQuietMs, nullptr) > 0;
  std::size_t downBytes = 0;
  for (int i = 0; i < DownPresses; ++i) {
    session.Send(down);
    downBytes += session.ReadUntilQuiet(QuietMs, nullptr);
  }
  std::size_t pageBytes = 0;
  for (int i = 0; i < PgDnPresses; ++i) {
    session.Send(pageDown);
    pageBytes += session.ReadUntilQuiet(QuietMs, nullptr);
  }
  figures.BytesPerDown = static_cast<double>(downBytes) / DownPresses;
  figures.BytesPerPgDn = static_cast<double>(pageBytes) / PgDnPresses;
  figures.PeakKb = session.Finish(program.Quit, QuietMs);
  return figures;
}

// Milliseconds from the start of the program to the last byte of its first
// screen.
double OneFirstScreenMs(const Program& program, int rows) {
  PtySession session;
  if (!session.Start(program.Argv, rows)) {
    return 0;
  }
  Clock::time_point last = session.Started;
  const bool shown = session.ReadUntilQuiet(FirstQuietMs, &last) > 0;
  session.Finish(program.Quit, QuietMs);
  return shown ? Ms(last - session.Started) : 0;
}

// The best of a few starts: on a loaded machine a start that lost the
// processor on the way says more about the load than about the program.
double FirstScreenMs(const Program& program, int rows) {
  constexpr int Starts = 3;
  double best = 0;
  for (int i = 0; i < Starts; ++i) {
    double ms = OneFirstScreenMs(program, rows);
    if (ms > 0 && (best == 0 || ms < best)) {
      best = ms;
    }
  }
  return best;
}

void SendPrelude(PtySession& session, const Program& program) {
  if (!program.Prelude.empty()) {
    session.Send(program.Prelude);
    session.ReadUntilQuiet(QuietMs, nullptr);
  }
}

// Milliseconds from the key that starts a search for `word` to the last byte
// of the screen that shows its result.
double SearchMs(const Program& program, const std::string& word) {
  PtySession session;
  if (!session.Start(program.Argv, 25)) {
    return 0;
  }
  session.ReadUntilQuiet(FirstQuietMs, nullptr);
  SendPrelude(session, program);
  session.Send(program.SearchStart + word + program.SearchRest);
  session.ReadUntilQuiet(QuietMs, nullptr);
  double ms = session.TimeAnswer(program.SearchKey);
  session.Finish(program.Quit, QuietMs);
  return ms;
}

// Total instructions of a callgrind run of the program that presses `key`
// `presses` times; 0 when it fails.
uint64_t CallgrindTotal(const Options& options, const Program& program,
                        const std::string& key, int presses) {
  const std::string outFile = options.Work + "/" + program.Name + "-" +
                              std::to_string(presses) + ".callgrind";
  std::vector<std::string> wrapped = {options.Valgrind, "--tool=callgrind",
                                      "--callgrind-out-file=" + outFile};
  wrapped.insert(wrapped.end(), program.Argv.begin(), program.Argv.end());
  PtySession session;
  if (!session.Start(wrapped, 25)) {
    return 0;
  }
  session.ReadUntilQuiet(ValgrindQuietMs, nullptr);
  for (int i = 0; i < presses; ++i) {
    session.Send(key);
    session.ReadUntilQuiet(ValgrindQuietMs / 5, nullptr);
  }
  session.Finish(program.Quit, ValgrindQuietMs);
  std::ifstream in(outFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("summary:") || line.starts_with("totals:")) {
      return std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
  }
  return 0;
}

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

// The figures of one row of the table: one value per program, and the ratios
// of the reader to each pager.
struct Row {
  std::string Name;
  std::vector<double> Values;
  std::vector<double> Ratios;  // Reader / each pager; 0 when not taken.
  std::string Target;
  int Against = 0;     // Index of the program the target compares with, or -1.
  bool AtMost = true;  // The target: ratio <= Limit, or < Limit.
  double Limit = 1;
};

// Ratios from single figures.
Row PlainRow(const std::string& name, const std::vector<double>& values) {
  Row row;
  row.Name = name;
  row.Values = values;
  for (std::size_t i = 1; i < values.size(); ++i) {
    row.Ratios.push_back(values[i] > 0 ? values[0] / values[i] : 0);
  }
  row.Against = -1;
  return row;
}

// Medians of the figures of each round, and the medians of the ratios taken
// within each round.
Row RoundsRow(const std::string& name,
              const std::vector<std::vector<double>>& rounds) {
  Row row;
  row.Name = name;
  const std::size_t programs = rounds.empty() ? 0 : rounds.front().size();
  for (std::size_t p = 0; p < programs; ++p) {
    std::vector<double> values;
    std::vector<double> ratios;
    for (const std::vector<double>& round : rounds) {
      values.push_back(round[p]);
      if (p > 0 && round[p] > 0) {
        ratios.push_back(round[0] / round[p]);
      }
    }
    row.Values.push_back(Median(values));
    if (p > 0) {
      row.Ratios.push_back(Median(ratios));
    }
  }
  row.Against = -1;
  return row;
}

void PrintTable(const std::vector<Program>& programs,
                const std::vector<Row>& rows) {
  std::printf("%-34s", "");
  for (const Program& program : programs) {
    std::printf(" %12s", program.Name.c_str());
  }
  for (std::size_t p = 1; p < programs.size(); ++p) {
    std::printf(" %10s", ("/ " + programs[p].Name).c_str());
  }
  std::printf("   target\n");
  for (const Row& row : rows) {
    std::printf("%-34s", row.Name.c_str());
    for (double value : row.Values) {
      std::printf(" %12.*f", value >= 1000 ? 0 : 2, value);
    }
    for (double ratio : row.Ratios) {
      std::printf(" %10.2f", ratio);
    }
    if (row.Against >= 1 &&
        static_cast<std::size_t>(row.Against) <= row.Ratios.size()) {
      double ratio = row.Ratios[row.Against - 1];
      bool met =
          ratio > 0 && (row.AtMost ? ratio <= row.Limit : ratio < row.Limit);
      std::printf("   %s: %s", row.Target.c_str(), met ? "met" : "NOT MET");
    } else if (!row.Target.empty()) {
      std::printf("   %s", row.Target.c_str());
    }
    std::printf("\n");
  }
}

Row WithTarget(Row row, const std::string& target, int against, bool atMost,
               double limit) {
  row.Target = target;
  row.Against = against;
  row.AtMost = atMost;
  row.Limit = limit;
  return row;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--long-book") {
      options->LongBook = true;
      continue;
    }
    if (name == "--japanese") {
      options->Japanese = true;
      continue;
    }
    if (i + 1 >= argc) {
      return false;
    }
    const char* value = argv[++i];
    if (name == "--quire") {
      options->Quire = value;
    } else if (name == "--bind") {
      options->Bind = value;
    } else if (name == "--work") {
      options->Work = value;
    } else if (name == "--valgrind") {
      options->Valgrind = value;
    } else if (name == "--rounds") {
      options->Rounds = std::max(1, std::atoi(value));
    } else if (name == "--long-bytes") {
      options->LongBytes = std::strtoull(value, nullptr, 10);
    } else {
      return false;
    }
  }
  return !options->Quire.empty() && !options->Bind.empty() &&
         !options->Work.empty();
}

bool Installed(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The long book: prose of a fixed seed in lines of 22 to 61 characters,
// cut into sections, up to `target` bytes.
constexpr std::size_t LinesPerSection = 500;

std::string MakeLongManuscript(std::size_t target, std::size_t* lineCount,
                               std::size_t* sectionCount) {
  static const char* const Words[] = {
      "the",    "keeper", "climbed", "stairs", "of",     "lighthouse", "and",
      "lamp",   "storm",  "came",    "from",   "west",   "sea",        "was",
      "grey",   "night",  "long",    "ships",  "passed", "rocks",      "light",
      "turned", "slowly", "over",    "water",  "wind",   "blew",       "hard"};
  std::string manuscript = "Banner: Long benchmark book\nCompression: on\n\n";
  uint32_t seed = 54321;
  std::size_t text = 0;
  std::size_t written = 0;
  std::size_t sections = 0;
  while (text < target) {
    if (written % LinesPerSection == 0) {
      manuscript += "# Chapter " + std::to_string(++sections) + "\n";
    }
    seed = seed * 1103515245 + 12345;
    const std::size_t width = 22 + (seed >> 16) % 40;
    std::string line;
    while (line.size() < width) {
      seed = seed * 1103515245 + 12345;
      if (!line.empty()) {
        line += ' ';
      }
      line += Words[(seed >> 16) % std::size(Words)];
    }
    text += line.size() + 1;
    ++written;
    manuscript += line;
    manuscript += '\n';
  }
  *lineCount = written;
  *sectionCount = sections;
  return manuscript;
}

// Milliseconds from the key that goes to the end of the text to the last
// byte of the screen that shows it.
double EndMs(const Program& program) {
  PtySession session;
  if (!session.Start(program.Argv, 25)) {
    return 0;
  }
  session.ReadUntilQuiet(FirstQuietMs, nullptr);
  SendPrelude(session, program);
  const double ms = session.TimeAnswer(program.EndKey);
  session.Finish(program.Quit, QuietMs);
  return ms;
}

// Peak memory, kB, of a run that shows the first screen, goes to the end
// and quits.
long PeakAfterEndKb(const Program& program) {
  PtySession session;
  if (!session.Start(program.Argv, 25)) {
    return 0;
  }
  session.ReadUntilQuiet(FirstQuietMs, nullptr);
  SendPrelude(session, program);
  session.Send(program.EndKey);
  session.ReadUntilQuiet(QuietMs, nullptr);
  return session.Finish(program.Quit, QuietMs);
}

int RunLongBook(const Options& options) {
  const std::string manuscript = options.Work + "/long-book.txt";
  const std::string book = options.Work + "/long-book";
  const std::string text = options.Work + "/long-book-plain.txt";
  const std::string errors = options.Work + "/long-book-bind.txt";
  const std::string mkdir = "mkdir -p " + Quoted(options.Work);
  const std::string bind = Quoted(options.Bind) + " " + Quoted(manuscript) +
                           " -o " + Quoted(book) + " --viewer " +
                           Quoted(options.Quire) + " 2> " + Quoted(errors);
  const std::string plain = Quoted(book) + " > " + Quoted(text);
  std::size_t lineCount = 0;
  std::size_t sectionCount = 0;
  if (std::system(mkdir.c_str()) != 0 ||
      !WriteFile(manuscript, MakeLongManuscript(options.LongBytes, &lineCount,
                                                &sectionCount))) {
    std::fprintf(stderr, "reader_bench: could not write the long text\n");
    return 1;
  }
  const Clock::time_point bindStart = Clock::now();
  const int bound = std::system(bind.c_str());
  const double bindMs = Ms(Clock::now() - bindStart);
  if (bound != 0 || std::system(plain.c_str()) != 0) {
    // Not a failure of the benchmarks: a binder that cannot cut a book into
    // volumes yet has nothing to measure here.
    std::ifstream in(errors);
    std::string first;
    std::getline(in, first);
    std::printf("The long book (%zu lines) did not bind, not measured: %s\n",
                lineCount, first.c_str());
    return 0;
  }
  int error = 0;
  if (setupterm(Term, STDOUT_FILENO, &error) != OK) {
    std::fprintf(stderr, "reader_bench: no terminfo for %s\n", Term);
    return 1;
  }
  // The reader opens on its section menu: C leaves it for the first page.
  const std::vector<Program> programs = {
      {.Name = "quire",
       .Argv = {book},
       .SearchStart = "f",
       .SearchRest = "\r",
       .Prelude = "c",
       .EndKey = KeyString("kend", "\033[F")},
      {.Name = "less",
       .Argv = {"less", text},
       .SearchStart = "/",
       .SearchRest = "",
       .EndKey = "G"},
  };
  std::vector<std::vector<double>> first, end, miss;
  const int rounds = std::min(options.Rounds, 5);
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> a, b, c;
    for (const Program& program : programs) {
      a.push_back(FirstScreenMs(program, 25));
      b.push_back(EndMs(program));
      c.push_back(SearchMs(program, MissWord));
    }
    first.push_back(a);
    end.push_back(b);
    miss.push_back(c);
  }
  std::vector<double> peak;
  for (const Program& program : programs) {
    peak.push_back(static_cast<double>(PeakAfterEndKb(program)));
  }
  std::vector<Row> rows;
  rows.push_back(WithTarget(RoundsRow("first complete screen 80x25, ms", first),
                            "<= less", 1, true, 1));
  rows.push_back(
      WithTarget(RoundsRow("End / G, ms", end), "<= less", 1, true, 1));
  rows.push_back(WithTarget(RoundsRow("miss search over the book, ms", miss),
                            "<= less", 1, true, 1));
  rows.push_back(WithTarget(PlainRow("peak memory after End / G, kB", peak),
                            "<= less", 1, true, 1));
  std::printf(
      "%d columns, TERM=%s; a compressed book of %zu lines (%zu sections, "
      "%.2f MB of text) against its plain text; %d rounds\n",
      Columns, Term, lineCount, sectionCount,
      static_cast<double>(options.LongBytes) / 1e6, rounds);
  PrintTable(programs, rows);
  std::printf("bind: %.0f ms   <= 10 s: %s\n", bindMs,
              bindMs <= 10000 ? "met" : "NOT MET");
  std::fflush(stdout);
  return 0;
}

// A Japanese text of a fixed seed: sentences of common words, particles and
// names of two kanji drawn from the first 2,500 of the CJK block, in lines
// of 30 to 38 wide characters (60 to 76 columns).
constexpr std::size_t JapaneseLines = 1000;

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
}

std::size_t Utf8Characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string MakeJapaneseManuscript() {
  static const char* const Words[] = {
      "灯台",     "守り",   "は",   "階段", "を",   "上り",     "ました",
      "嵐",       "が",     "西",   "から", "来て", "海",       "の",
      "上",       "に",     "夜",   "は",   "長く", "船",       "が",
      "岩",       "の",     "間",   "を",   "通り", "光",       "は",
      "ゆっくり", "回って", "水",   "風",   "が",   "強く",     "吹き",
      "灰色",     "でした", "朝",   "まで", "静か", "な",       "港",
      "手紙",     "を",     "読み", "物語", "を",   "書きます", "そして",
      "今日",     "も",     "明日", "も",   "仕事", "です"};
  std::string manuscript =
      "Banner: Japanese benchmark book\nCompression: on\n\n";
  uint32_t seed = 24680;
  for (std::size_t n = 0; n < JapaneseLines; ++n) {
    seed = seed * 1103515245 + 12345;
    const std::size_t width = 30 + (seed >> 16) % 9;
    std::string line;
    while (Utf8Characters(line) + 2 < width) {
      seed = seed * 1103515245 + 12345;
      if ((seed >> 16) % 6 == 0) {
        for (int k = 0; k < 2; ++k) {
          seed = seed * 1103515245 + 12345;
          AppendUtf8(0x4E00 + (seed >> 16) % 2500, line);
        }
        line += "さん";
      } else {
        line += Words[(seed >> 16) % std::size(Words)];
      }
      if ((seed >> 20) % 7 == 0) {
        line += "、";
      }
    }
    manuscript += line + "。\n";
  }
  return manuscript;
}

// The time from `key` to the last byte of its answer, the median of
// `presses`, and the bytes of all of them.
void TimeKeys(PtySession& session, const std::string& key, int presses,
              double* medianMs, double* bytesPerKey) {
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < presses; ++i) {
    Clock::time_point sent = Clock::now();
    Clock::time_point last = sent;
    session.Send(key);
    bytes += session.ReadUntilQuiet(QuietMs, &last);
    times.push_back(Ms(last - sent));
  }
  *medianMs = Median(times);
  *bytesPerKey = static_cast<double>(bytes) / presses;
}

int RunJapanese(const Options& options) {
  const std::string manuscript = options.Work + "/japanese.txt";
  const std::string book = options.Work + "/japanese";
  const std::string text = options.Work + "/japanese-plain.txt";
  const std::string errors = options.Work + "/japanese-bind.txt";
  const std::string mkdir = "mkdir -p " + Quoted(options.Work);
  const std::string bind = Quoted(options.Bind) + " " + Quoted(manuscript) +
                           " -o " + Quoted(book) + " --viewer " +
                           Quoted(options.Quire) + " 2> " + Quoted(errors);
  const std::string plain = Quoted(book) + " > " + Quoted(text);
  const std::string source = MakeJapaneseManuscript();
  if (std::system(mkdir.c_str()) != 0 || !WriteFile(manuscript, source)) {
    std::fprintf(stderr, "reader_bench: could not write the Japanese text\n");
    return 1;
  }
  if (std::system(bind.c_str()) != 0 || std::system(plain.c_str()) != 0) {
    // A binder that cannot keep characters beyond code page 437 has no
    // Japanese book to measure.
    std::ifstream in(errors);
    std::string first;
    std::getline(in, first);
    std::printf("The Japanese book did not bind, not measured: %s\n",
                first.c_str());
    return 0;
  }
  int error = 0;
  if (setupterm(Term, STDOUT_FILENO, &error) != OK) {
    std::fprintf(stderr, "reader_bench: no terminfo for %s\n", Term);
    return 1;
  }
  const std::string pageDown = KeyString("knp", "\033[6~");
  const std::vector<Program> programs = {
      {.Name = "quire", .Argv = {book}, .SearchStart = {}, .SearchRest = {}},
      {.Name = "less",
       .Argv = {"less", text},
       .SearchStart = {},
       .SearchRest = {}},
  };
  std::vector<std::vector<double>> first, page;
  std::vector<double> bytes(programs.size());
  const int rounds = std::min(options.Rounds, 7);
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> a, b;
    for (std::size_t p = 0; p < programs.size(); ++p) {
      a.push_back(FirstScreenMs(programs[p], 25));
      PtySession session;
      double ms = 0;
      double perKey = 0;
      if (session.Start(programs[p].Argv, 25)) {
        session.ReadUntilQuiet(FirstQuietMs, nullptr);
        TimeKeys(session, pageDown, PgDnPresses, &ms, &perKey);
        session.Finish(programs[p].Quit, QuietMs);
      }
      b.push_back(ms);
      bytes[p] = perKey;  // The same on every round: the same pages.
    }
    first.push_back(a);
    page.push_back(b);
  }
  std::vector<Row> rows;
  rows.push_back(WithTarget(RoundsRow("first complete screen 80x25, ms", first),
                            "<= less", 1, true, 1));
  rows.push_back(
      WithTarget(RoundsRow("PgDn, ms", page), "<= less", 1, true, 1));
  rows.push_back(PlainRow("bytes per PgDn", bytes));
  std::printf(
      "%d columns, TERM=%s, C.UTF-8; a Japanese book of %zu lines (%zu "
      "characters, %zu bytes of UTF-8) against its plain text; %d rounds\n",
      Columns, Term, JapaneseLines, Utf8Characters(source), source.size(),
      rounds);
  PrintTable(programs, rows);
  std::fflush(stdout);
  return 0;
}

int Run(const Options& options) {
  const std::string manuscript = options.Work + "/book.txt";
  const std::string book = options.Work + "/book";
  const std::string text = options.Work + "/book-plain.txt";
  std::string mkdir = "mkdir -p " + Quoted(options.Work);
  std::string bind = Quoted(options.Bind) + " " + Quoted(manuscript) + " -o " +
                     Quoted(book) + " --viewer " + Quoted(options.Quire);
  std::string plain = Quoted(book) + " > " + Quoted(text);
  std::size_t lineCount = 0;
  if (std::system(mkdir.c_str()) != 0 ||
      !WriteFile(manuscript, MakeManuscript(&lineCount)) ||
      std::system(bind.c_str()) != 0 || std::system(plain.c_str()) != 0) {
    std::fprintf(stderr, "reader_bench: could not bind the book\n");
    return 1;
  }
  int error = 0;
  if (setupterm(Term, STDOUT_FILENO, &error) != OK) {
    std::fprintf(stderr, "reader_bench: no terminfo for %s\n", Term);
    return 1;
  }
  const std::string down = KeyString("kcud1", "\033OB");
  const std::string pageDown = KeyString("knp", "\033[6~");

  // The reader's search: F, the text, Enter at the prompt, then the timed
  // Enter that takes Global at the question.
  std::vector<Program> programs = {
      {.Name = "quire", .Argv = {book}, .SearchStart = "f", .SearchRest = "\r"},
      {.Name = "less",
       .Argv = {"less", text},
       .SearchStart = "/",
       .SearchRest = ""},
  };
  if (Installed("most")) {
    programs.push_back({.Name = "most",
                        .Argv = {"most", text},
                        .SearchStart = "/",
                        .SearchRest = ""});
  }
  std::vector<SessionFigures> sessions;
  for (const Program& program : programs) {
    sessions.push_back(MeasureSession(program, down, pageDown));
    if (!sessions.back().Ok) {
      std::fprintf(stderr, "reader_bench: %s showed nothing\n",
                   program.Name.c_str());
      return 1;
    }
  }
  std::vector<std::vector<double>> first25, first50, miss, hit;
  for (int round = 0; round < options.Rounds; ++round) {
    std::vector<double> a, b, c, d;
    for (const Program& program : programs) {
      a.push_back(FirstScreenMs(program, 25));
      b.push_back(FirstScreenMs(program, 50));
      c.push_back(SearchMs(program, MissWord));
      d.push_back(SearchMs(program, HitWord));
    }
    first25.push_back(a);
    first50.push_back(b);
    miss.push_back(c);
    hit.push_back(d);
  }

  auto each = [&](auto figure) {
    std::vector<double> values;
    for (const SessionFigures& s : sessions) {
      values.push_back(figure(s));
    }
    return values;
  };
  std::vector<Row> rows;
  rows.push_back(PlainRow("bytes per Down", each([](const SessionFigures& s) {
                            return s.BytesPerDown;
                          })));
  rows.push_back(PlainRow("bytes per PgDn", each([](const SessionFigures& s) {
                            return s.BytesPerPgDn;
                          })));
  rows.push_back(PlainRow("peak memory, kB", each([](const SessionFigures& s) {
                            return static_cast<double>(s.PeakKb);
                          })));
  rows.push_back(
      WithTarget(RoundsRow("first complete screen 80x25, ms", first25),
                 "< 0.8 x less", 1, false, 0.8));
  rows.push_back(
      WithTarget(RoundsRow("first complete screen 80x50, ms", first50),
                 "< 0.8 x less", 1, false, 0.8));
  const int most = programs.size() > 2 ? 2 : -1;
  rows.push_back(WithTarget(RoundsRow("miss search over the book, ms", miss),
                            "<= most", most, true, 1));
  rows.push_back(WithTarget(RoundsRow("hit near the end, ms", hit), "<= most",
                            most, true, 1));
  if (!options.Valgrind.empty()) {
    // A start and quit, and the same with Downs: the difference is what the
    // Downs cost.
    constexpr int Presses = 20;
    std::vector<double> startQuit;
    std::vector<double> perDown;
    for (const Program& program : programs) {
      uint64_t none = CallgrindTotal(options, program, down, 0);
      uint64_t some = CallgrindTotal(options, program, down, Presses);
      startQuit.push_back(static_cast<double>(none));
      perDown.push_back(none == 0 || some <= none
                            ? 0
                            : static_cast<double>(some - none) / Presses);
    }
    rows.push_back(PlainRow("instructions per Down", perDown));
    rows.push_back(WithTarget(PlainRow("start + quit, instructions", startQuit),
                              "< less", 1, false, 1));
  }

  std::printf(
      "%d columns, TERM=%s; a compressed book of %zu lines against its plain "
      "text; %d rounds\n",
      Columns, Term, lineCount, options.Rounds);
  PrintTable(programs, rows);
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  quire::Options options;
  if (!quire::ParseOptions(argc, argv, &options)) {
    std::fprintf(
        stderr,
        "usage: reader_bench --quire PATH --bind PATH --work DIR "
        "[--valgrind PATH] [--rounds N] [--long-book [--long-bytes N]] "
        "[--japanese]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (options.Japanese) {
    return quire::RunJapanese(options);
  }
  return options.LongBook ? quire::RunLongBook(options) : quire::Run(options);
}
