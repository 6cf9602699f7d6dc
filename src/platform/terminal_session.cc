// The terminal's life: taken at start, given back on every way out (normal
// end, signals, crashes), lent to child programs, left and retaken around
// Ctrl+Z, and followed through resizes.

#include "platform/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"

namespace quire {

TerminalSessionState Session = {};

namespace {

SCREEN* Screen = nullptr;
FILE* InputFile = nullptr;
FILE* OutputFile = nullptr;
bool OwnInputFd = false;
bool ExitHandlerSet = false;

struct termios ShellModes = {};
struct termios ProgramModes = {};

// Written from signal handlers, so prepared while it is safe to allocate.
char LeaveString[256] = {};
char EnterString[256] = {};
std::size_t LeaveLength = 0;
std::size_t EnterLength = 0;

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t ResizePending = 0;
volatile sig_atomic_t RepaintPending = 0;
volatile sig_atomic_t TerminalLeft = 0;  // Ctrl+Z gave the terminal back.

constexpr int TerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
constexpr int HeldSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                               SIGTSTP, SIGCONT, SIGWINCH};

struct SavedAction {
  int Signal;
  struct sigaction Action;
};
std::vector<SavedAction> SavedActions;

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void Wake() {
  if (WakePipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(WakePipe[1], &byte, 1);
    (void)ignored;
  }
}

// Appends a terminfo string without its padding ($<..>), which only matters
// for real serial terminals.
void AppendCapability(const char* name, char* out, std::size_t* length,
                      std::size_t capacity) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
    return;
  }
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (*length + 1 < capacity) {
      out[(*length)++] = *p;
    }
  }
}

void PrepareSignalStrings() {
  LeaveLength = 0;
  EnterLength = 0;
  AppendCapability("sgr0", LeaveString, &LeaveLength, sizeof LeaveString);
  AppendCapability("cnorm", LeaveString, &LeaveLength, sizeof LeaveString);
  AppendCapability("rmcup", LeaveString, &LeaveLength, sizeof LeaveString);
  AppendCapability("smcup", EnterString, &EnterLength, sizeof EnterString);
}

// The terminal as the shell had it; safe in a signal handler.
void GiveTerminalBack() {
  WriteAll(Session.OutputFd, LeaveString, LeaveLength);
  tcsetattr(Session.OutputFd, TCSADRAIN, &ShellModes);
}

void OnTerminatingSignal(int signal) {
  // A child program in the foreground gets the keyboard's signals too; it
  // decides about them, not the reader waiting for it.
  if (Session.WithChild && (signal == SIGINT || signal == SIGQUIT)) {
    return;
  }
  if (Session.Open && !Session.WithChild && TerminalLeft == 0) {
    GiveTerminalBack();
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void OnFatalSignal(int signal) {
  if (Session.Open && !Session.WithChild && TerminalLeft == 0) {
    GiveTerminalBack();
  }
  // The handler was reset on entry, so this ends the program as the signal
  // would have, core included.
  raise(signal);
}

void OnStop(int) {
  if (Session.Open && !Session.WithChild) {
    GiveTerminalBack();
    TerminalLeft = 1;
  }
  raise(SIGSTOP);
}

void OnContinue(int) {
  if (Session.Open && !Session.WithChild) {
    tcsetattr(Session.OutputFd, TCSADRAIN, &ProgramModes);
    if (TerminalLeft != 0) {
      WriteAll(Session.OutputFd, EnterString, EnterLength);
      TerminalLeft = 0;
    }
    RepaintPending = 1;
    ResizePending = 1;
    Wake();
  }
}

void OnResize(int) {
  ResizePending = 1;
  Wake();
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int held : HeldSignals) {
    sigaddset(&action.sa_mask, held);
  }
  SavedAction saved = {.Signal = signal, .Action = {}};
  if (sigaction(signal, &action, &saved.Action) == 0) {
    SavedActions.push_back(saved);
  }
}

void InstallSignalHandlers() {
  for (int signal : TerminatingSignals) {
    Install(signal, OnTerminatingSignal, 0);
  }
  for (int signal : FatalSignals) {
    Install(signal, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
  }
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void RestoreSignalHandlers() {
  for (auto it = SavedActions.rbegin(); it != SavedActions.rend(); ++it) {
    sigaction(it->Signal, &it->Action, nullptr);
  }
  SavedActions.clear();
}

// Keys raw, but Ctrl+Z still suspends: every other control key, Ctrl+C,
// Ctrl+S and Ctrl+\ included, reaches the reader as a key.
bool SetProgramModes(std::string* error) {
  struct termios modes = {};
  if (tcgetattr(Session.OutputFd, &modes) != 0) {
    *error = std::string("cannot read the terminal's modes: ") +
             std::strerror(errno);
    return false;
  }
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR |
                                          ISTRIP | BRKINT);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = 26;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(Session.OutputFd, TCSADRAIN, &modes) != 0) {
    *error =
        std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  ProgramModes = modes;
  def_prog_mode();
  return true;
}

void ReadTerminalSize() {
  struct winsize size = {};
  if (ioctl(Session.OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    Session.Rows = size.ws_row;
    Session.Columns = size.ws_col;
  } else {
    Session.Rows = LINES;
    Session.Columns = COLS;
  }
  Session.TooSmall = Session.Rows < 24 || Session.Columns < ScreenColumns;
}

bool NoColorSet() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

void ChooseColours() {
  if (NoColorSet() || !has_colors()) {
    Session.Colours = ColourDepth::Monochrome;
    return;
  }
  int colours = tigetnum("colors");
  int pairs = tigetnum("pairs");
  if (colours >= 16 && pairs >= 256) {
    Session.Colours = ColourDepth::Sixteen;
  } else if (colours >= 8 && pairs >= 64) {
    Session.Colours = ColourDepth::Eight;
  } else {
    Session.Colours = ColourDepth::Monochrome;
  }
}

void AddKeySequence(const char* name, TerminalKey key, uint8_t modifiers) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) ||
      value[0] != '\x1b' || value[1] == '\0') {
    return;
  }
  Session.KeySequences.push_back(
      {.Bytes = value, .Key = key, .Modifiers = modifiers});
}

void ReadKeySequences() {
  Session.KeySequences.clear();
  // terminfo numbers F13-F24 as Shift, F25-F36 as Ctrl, F49-F60 as Alt.
  struct Group {
    int FirstNumber;
    uint8_t Modifiers;
  };
  const Group groups[] = {
      {1, 0}, {13, ShiftModifier}, {25, CtrlModifier}, {49, AltModifier}};
  for (const Group& group : groups) {
    for (int i = 0; i < 12; ++i) {
      std::string name = "kf" + std::to_string(group.FirstNumber + i);
      AddKeySequence(name.c_str(), static_cast<TerminalKey>(i),
                     group.Modifiers);
    }
  }
  struct Named {
    const char* Plain;
    const char* Extended;  // The xterm name stem of its modified forms.
    TerminalKey Key;
  };
  const Named named[] = {
      {"kcuu1", "kUP", TerminalKey::Up},
      {"kcud1", "kDN", TerminalKey::Down},
      {"kcub1", "kLFT", TerminalKey::Left},
      {"kcuf1", "kRIT", TerminalKey::Right},
      {"khome", "kHOM", TerminalKey::Home},
      {"kend", "kEND", TerminalKey::End},
      {"kpp", "kPRV", TerminalKey::PgUp},
      {"knp", "kNXT", TerminalKey::PgDn},
      {"kich1", "kIC", TerminalKey::Ins},
      {"kdch1", "kDC", TerminalKey::Del},
  };
  for (const Named& key : named) {
    AddKeySequence(key.Plain, key.Key, 0);
    AddKeySequence((std::string(key.Extended) + "3").c_str(), key.Key,
                   AltModifier);
    AddKeySequence((std::string(key.Extended) + "5").c_str(), key.Key,
                   CtrlModifier);
  }
  AddKeySequence("kcbt", TerminalKey::BackTab, 0);
}

void CloseAtExit() {
  CloseTerminal();
}

}  // namespace

bool OpenTerminalOn(int inputFd, int outputFd, std::string* error) {
  if (Session.Open) {
    return true;
  }
  if (!isatty(outputFd)) {
    *error = "standard output is not a terminal";
    return false;
  }
  std::setlocale(LC_CTYPE, "");
  Session.Utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  Session.InputFd = inputFd;
  Session.OutputFd = outputFd;
  if (tcgetattr(outputFd, &ShellModes) != 0) {
    *error = std::string("cannot read the terminal's modes: ") +
             std::strerror(errno);
    return false;
  }
  if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // Our own resize handler first, so that ncurses does not install its own.
  InstallSignalHandlers();
  OutputFile = fdopen(dup(outputFd), "w");
  InputFile = fdopen(dup(inputFd), "r");
  if (OutputFile == nullptr || InputFile == nullptr) {
    *error = "cannot open the terminal's streams";
    RestoreSignalHandlers();
    return false;
  }
  Screen = newterm(nullptr, OutputFile, InputFile);
  if (Screen == nullptr) {
    const char* term = std::getenv("TERM");
    *error = std::string("cannot use the terminal type \"") +
             (term != nullptr ? term : "") + "\"";
    std::fclose(OutputFile);
    std::fclose(InputFile);
    OutputFile = nullptr;
    InputFile = nullptr;
    RestoreSignalHandlers();
    return false;
  }
  // ncurses writes through its own stream's descriptor.
  Session.OutputFd = fileno(OutputFile);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  idlok(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  if (!SetProgramModes(error)) {
    endwin();
    delscreen(Screen);
    Screen = nullptr;
    RestoreSignalHandlers();
    return false;
  }
  ChooseColours();
  ReadKeySequences();
  PrepareSignalStrings();
  ReadTerminalSize();
  resize_term(Session.Rows, Session.Columns);
  Session.Open = true;
  StartPresenter();
  if (!ExitHandlerSet) {
    std::atexit(CloseAtExit);
    ExitHandlerSet = true;
  }
  return true;
}

bool OpenTerminal(std::string* error) {
  if (!isatty(STDOUT_FILENO)) {
    *error = "standard output is not a terminal";
    return false;
  }
  int inputFd = STDIN_FILENO;
  OwnInputFd = false;
  if (!isatty(STDIN_FILENO)) {
    inputFd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (inputFd < 0) {
      *error = std::string("cannot open /dev/tty: ") + std::strerror(errno);
      return false;
    }
    OwnInputFd = true;
  }
  if (!OpenTerminalOn(inputFd, STDOUT_FILENO, error)) {
    if (OwnInputFd) {
      close(inputFd);
      OwnInputFd = false;
    }
    return false;
  }
  return true;
}

void CloseTerminal() {
  if (!Session.Open) {
    return;
  }
  HoldTerminalSignals(true);
  endwin();
  delscreen(Screen);
  Screen = nullptr;
  std::fclose(OutputFile);
  std::fclose(InputFile);
  OutputFile = nullptr;
  InputFile = nullptr;
  Session.Open = false;
  Session.WithChild = false;
  if (OwnInputFd) {
    close(Session.InputFd);
    OwnInputFd = false;
  }
  RestoreSignalHandlers();
  HoldTerminalSignals(false);
}

void SuspendTerminalForChild() {
  if (!Session.Open || Session.WithChild) {
    return;
  }
  HoldTerminalSignals(true);
  endwin();
  Session.WithChild = true;
  HoldTerminalSignals(false);
}

void ResumeTerminalAfterChild() {
  if (!Session.Open || !Session.WithChild) {
    return;
  }
  HoldTerminalSignals(true);
  Session.WithChild = false;
  reset_prog_mode();
  HoldTerminalSignals(false);
  ResizePending = 1;
  RepaintPending = 1;
  HandleTerminalEvents();
}

uint8_t TerminalVideoMode() {
  if (Session.Open) {
    return Session.Colours == ColourDepth::Monochrome ? 7 : 3;
  }
  return NoColorSet() ? 7 : 3;
}

uint8_t TerminalRows() {
  int rows = Session.Rows;
  if (!Session.Open) {
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
      rows = size.ws_row;
    }
  }
  return static_cast<uint8_t>(std::clamp(rows, 24, MaxScreenRows));
}

void ExitProgram(int code) {
  CloseTerminal();
  std::fflush(nullptr);
  std::exit(code);
}

int TerminalWakeFd() {
  return WakePipe[0];
}

void HoldTerminalSignals(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : HeldSignals) {
    sigaddset(&set, signal);
  }
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool HandleTerminalEvents() {
  char drain[64];
  while (WakePipe[0] >= 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
  }
  if (!Session.Open || Session.WithChild) {
    return false;
  }
  bool happened = false;
  if (RepaintPending != 0) {
    RepaintPending = 0;
    ForgetPresentedScreen();
    happened = true;
  }
  if (ResizePending != 0) {
    ResizePending = 0;
    bool wasTooSmall = Session.TooSmall;
    ReadTerminalSize();
    resize_term(Session.Rows, Session.Columns);
    ForgetPresentedScreen();
    happened = true;
    if (!Session.TooSmall) {
      uint8_t rows =
          static_cast<uint8_t>(std::min(Session.Rows, MaxScreenRows));
      if (rows != Console.Rows || wasTooSmall) {
        ResizeConsole(rows);
        if (ResizeHook != nullptr) {
          ResizeHook();
        }
      }
    }
  }
  return happened;
}

}  // namespace quire
