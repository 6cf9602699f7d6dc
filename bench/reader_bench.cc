// Drives the reader and `less` in an 80 x 25 pseudo-terminal, on the same
// text, and reports what each costs the terminal: bytes for the first screen,
// per Down and per PgDn, the time to the first complete screen and the peak
// memory; under callgrind, the instructions per Down.
//
//   reader_bench --quire BUILD/quire --bind BUILD/quire-bind --work DIR
//                [--valgrind PATH]

#include <curses.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quire {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int DownPresses = 60;
constexpr int PgDnPresses = 20;
constexpr int QuietMs = 150;  // No output this long: the screen is done.
constexpr int FirstQuietMs = 400;
constexpr int ValgrindQuietMs = 2500;
constexpr std::size_t StoreTarget = 63000;  // Bytes of lines and their CRs.
constexpr const char* Term = "xterm-256color";

struct Options {
  std::string Quire;
  std::string Bind;
  std::string Work;
  std::string Valgrind;
};

struct Figures {
  std::size_t FirstScreenBytes = 0;
  double FirstScreenMs = 0;
  double BytesPerDown = 0;
  double BytesPerPgDn = 0;
  long PeakKb = 0;
  bool Ok = false;
};

// Prose of a fixed seed: the same book on every run.
std::string MakeManuscript() {
  static const char* const Words[] = {
      "the",    "keeper", "climbed", "stairs", "of",     "lighthouse", "and",
      "lamp",   "storm",  "came",    "from",   "west",   "sea",        "was",
      "grey",   "night",  "long",    "ships",  "passed", "rocks",      "light",
      "turned", "slowly", "over",    "water",  "wind",   "blew",       "hard"};
  std::string text = "Banner: Benchmark book\nCompression: off\n\n# Book\n";
  uint32_t seed = 12345;
  std::size_t store = 0;
  while (store < StoreTarget) {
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
    text += line + "\n";
    store += line.size() + 1;
  }
  return text;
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

// A program running on the slave side of a pseudo-terminal.
class PtySession {
 public:
  bool Start(const std::vector<std::string>& argv) {
    winsize size = {};
    size.ws_row = Rows;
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

  void Send(const std::string& keys) {
    if (write(Master, keys.data(), keys.size()) < 0) {
      std::perror("write to the pseudo-terminal");
    }
  }

  // Sends q, drains the terminal and collects the child's peak memory.
  long Finish(int quietMs) {
    Send("q");
    ReadUntilQuiet(quietMs, nullptr);
    int status = 0;
    rusage usage = {};
    if (wait4(Child, &status, 0, &usage) < 0) {
      return 0;
    }
    close(Master);
    return usage.ru_maxrss;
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

Figures Measure(const std::vector<std::string>& argv, const std::string& down,
                const std::string& pageDown) {
  Figures figures;
  PtySession session;
  if (!session.Start(argv)) {
    return figures;
  }
  Clock::time_point last = session.Started;
  figures.FirstScreenBytes = session.ReadUntilQuiet(FirstQuietMs, &last);
  figures.FirstScreenMs =
      std::chrono::duration<double, std::milli>(last - session.Started).count();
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
  figures.PeakKb = session.Finish(QuietMs);
  figures.Ok = figures.FirstScreenBytes > 0;
  return figures;
}

// Total instructions of a callgrind run of `argv` that presses Down
// `presses` times; 0 when it fails.
uint64_t CallgrindTotal(const Options& options,
                        const std::vector<std::string>& argv,
                        const std::string& down, int presses,
                        const std::string& outFile) {
  std::vector<std::string> wrapped = {options.Valgrind, "--tool=callgrind",
                                      "--callgrind-out-file=" + outFile};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  PtySession session;
  if (!session.Start(wrapped)) {
    return 0;
  }
  session.ReadUntilQuiet(ValgrindQuietMs, nullptr);
  for (int i = 0; i < presses; ++i) {
    session.Send(down);
    session.ReadUntilQuiet(ValgrindQuietMs / 5, nullptr);
  }
  session.Finish(ValgrindQuietMs);
  std::ifstream in(outFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("summary:") || line.starts_with("totals:")) {
      return std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
  }
  return 0;
}

double InstructionsPerDown(const Options& options,
                           const std::vector<std::string>& argv,
                           const std::string& down, const std::string& name) {
  constexpr int Presses = 40;
  uint64_t none = CallgrindTotal(options, argv, down, 0,
                                 options.Work + "/" + name + "-0.callgrind");
  uint64_t some = CallgrindTotal(options, argv, down, Presses,
                                 options.Work + "/" + name + "-n.callgrind");
  if (none == 0 || some <= none) {
    return 0;
  }
  return static_cast<double>(some - none) / Presses;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    if (name == "--quire") {
      options->Quire = argv[i + 1];
    } else if (name == "--bind") {
      options->Bind = argv[i + 1];
    } else if (name == "--work") {
      options->Work = argv[i + 1];
    } else if (name == "--valgrind") {
      options->Valgrind = argv[i + 1];
    } else {
      return false;
    }
  }
  return !options->Quire.empty() && !options->Bind.empty() &&
         !options->Work.empty();
}

void PrintRow(const char* name, double quire, double less, const char* target) {
  std::printf("%-28s %12.1f %12.1f   %s\n", name, quire, less, target);
}

int Run(const Options& options) {
  const std::string manuscript = options.Work + "/book.txt";
  const std::string book = options.Work + "/book";
  const std::string text = options.Work + "/book-plain.txt";
  std::string mkdir = "mkdir -p " + Quoted(options.Work);
  std::string bind = Quoted(options.Bind) + " " + Quoted(manuscript) + " -o " +
                     Quoted(book) + " --viewer " + Quoted(options.Quire);
  std::string plain = Quoted(book) + " > " + Quoted(text);
  if (std::system(mkdir.c_str()) != 0 ||
      !WriteFile(manuscript, MakeManuscript()) ||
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

  const std::vector<std::string> quireArgv = {book};
  const std::vector<std::string> lessArgv = {"less", text};
  Figures quire = Measure(quireArgv, down, pageDown);
  Figures less = Measure(lessArgv, down, pageDown);
  if (!quire.Ok || !less.Ok) {
    std::fprintf(stderr, "reader_bench: a program showed nothing\n");
    return 1;
  }
  std::printf("%d x %d pseudo-terminal, TERM=%s, book of %zu bytes of text\n",
              Columns, Rows, Term, StoreTarget);
  std::printf("%-28s %12s %12s   %s\n", "", "quire", "less", "target");
  PrintRow("bytes, first screen", quire.FirstScreenBytes, less.FirstScreenBytes,
           "");
  PrintRow("bytes per Down", quire.BytesPerDown, less.BytesPerDown, "<= 99");
  PrintRow("bytes per PgDn", quire.BytesPerPgDn, less.BytesPerPgDn, "<= 1495");
  PrintRow("ms to first screen", quire.FirstScreenMs, less.FirstScreenMs,
           "<= less");
  PrintRow("peak memory, KB", quire.PeakKb, less.PeakKb, "<= less");
  if (!options.Valgrind.empty()) {
    PrintRow("instructions per Down",
             InstructionsPerDown(options, quireArgv, down, "quire"),
             InstructionsPerDown(options, lessArgv, down, "less"),
             "less: about 54,000");
  }
  return 0;
}

}  // namespace
}  // namespace quire

int main(int argc, char** argv) {
  quire::Options options;
  if (!quire::ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: reader_bench --quire PATH --bind PATH --work DIR "
                 "[--valgrind PATH]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  return quire::Run(options);
}
