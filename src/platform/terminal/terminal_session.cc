// The terminal's life: taken at start, given back on every way out (normal
// end, signals, crashes), lent to child programs, left and retaken around
// Ctrl+Z, and followed through resizes.

#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "document/code_page_437.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "platform/terminal/terminfo.h"

namespace quire {

TerminalSessionState Session = {};

namespace {

bool OwnInputFd = false;
bool ExitHandlerSet = false;

struct termios ShellModes = {};
struct termios ProgramModes = {};

// Written from signal handlers, so prepared while it is safe to allocate:
// two of each, so that a handler always finds a whole one while the other is
// made again for a new size.
struct SignalString {
  char Bytes[512] = {};
  std::size_t Length = 0;
};
SignalString LeaveStrings[2];
SignalString EnterStrings[2];
SignalString ChildScreenLeaveStrings[2];
volatile sig_atomic_t SignalStringsInUse = 0;
// The return prompt waits over a child's screen with the keys taken raw.
volatile sig_atomic_t KeysTakenWithChild = 0;

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t ResizePending = 0;
volatile sig_atomic_t RepaintPending = 0;
volatile sig_atomic_t TerminalLeft = 0;  // Ctrl+Z gave the terminal back.
// Ctrl+Z and fg at the return prompt: the prompt is written again.
volatile sig_atomic_t ChildScreenRetaken = 0;

// A signal that ends the reader only asks for the end: the main flow acts
// on it at its next wait, where it can keep the place and give the
// terminal back with no work half done. 0: none asked.
volatile sig_atomic_t EndSignal = 0;
// The signal the reader ends by, raised again once the end is done.
int EndingSignal = 0;
// A main flow that does not come to a wait within this is ended from the
// handler as before, without its place.
constexpr unsigned EndGraceSeconds = 2;

// Every signal whose default action ends the program gives the terminal
// back first (SIGKILL cannot be caught). These are the ones sent from
// outside; the real-time signals join them.
constexpr int TerminatingSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Those the program's own faults and limits raise.
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS,  SIGABRT, SIGFPE, SIGILL,
                                SIGTRAP, SIGXCPU, SIGXFSZ, SIGSYS};
// Besides the terminating ones: the handlers that write to the terminal.
constexpr int TerminalEventSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// The signals whose handlers must not cut into a write to the terminal.
sigset_t MakeHeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : TerminatingSignals) {
    sigaddset(&set, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    sigaddset(&set, signal);
  }
  for (int signal : TerminalEventSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

// Built once, before main, so that a handler never builds it: every
// handler's mask and every frame's write use it.
const sigset_t HeldSignalSet = MakeHeldSignals();

const sigset_t& HeldSignals() {
  return HeldSignalSet;
}

struct SavedAction {
  int Signal;
  struct sigaction Action;
};
std::vector<SavedAction> SavedActions;
// Those that had the default action with no flags or mask, as nearly all
// do: their numbers are all it takes to put them back.
std::vector<int> DefaultedSignals;

// `action` must have been zeroed before sigaction filled it: the C library
// copies only the kernel's part of the mask. Anything unexpected in the rest
// only means the action is kept whole.
bool IsPlainDefault(const struct sigaction& action) {
  sigset_t empty;
  sigemptyset(&empty);
  return action.sa_handler == SIG_DFL && action.sa_flags == 0 &&
         std::memcmp(&action.sa_mask, &empty, sizeof empty) == 0;
}

void WriteSignalString(const SignalString& string) {
  WriteAll(Session.OutputFd, std::string_view(string.Bytes, string.Length));
}

void Wake() {
  if (WakePipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(WakePipe[1], &byte, 1);
    (void)ignored;
  }
}

void SetSignalString(SignalString& string, const std::string& bytes) {
  string.Length = std::min(bytes.size(), sizeof string.Bytes);
  std::memcpy(string.Bytes, bytes.data(), string.Length);
}

// Origin mode has no terminfo name, nor autowrap on some terminals that
// have it: these are set the ANSI way, on terminals that address the cursor
// the ANSI way.
bool SpeaksAnsi() {
  return TerminfoString("cup").starts_with("\x1b[");
}

// What a child may have left on that changes where and how text lands:
// origin mode off (which homes the cursor), autowrap as terminfo describes
// it, insert mode off, the normal character set, plain looks.
std::string DrawingResets() {
  const bool ansi = SpeaksAnsi();
  std::string resets;
  if (ansi) {
    resets += "\x1b[?6l";
  }
  if (TerminfoFlag("am")) {
    std::string wrap = TerminfoString("smam");
    if (wrap.empty() && ansi) {
      wrap = "\x1b[?7h";
    }
    resets += wrap;
  }
  resets += TerminfoString("rmir");
  // Some terminals' rmacs only shifts back to a set a child may have made
  // the line-drawing one.
  if (ansi) {
    resets += "\x1b(B";
  }
  resets += TerminfoString("rmacs");
  resets += TerminfoString("sgr0");
  return resets;
}

// Modes a child may have set outside the terminal's line settings, back to
// the reader's own: the drawing ones, cursor keys and keypad as the
// terminal starts, mouse reporting off (where the terminal has a mouse to
// report).
std::string ModeResets() {
  std::string resets = DrawingResets() + TerminfoString("rmkx");
  if (!TerminfoString("kmous").empty()) {
    resets +=
        "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l";
  }
  return resets;
}

// What leaving and retaking the terminal send: the scroll region and the
// cursor's place depend on the size, so this is made again after a resize.
void PrepareSignalStrings() {
  int next = 1 - SignalStringsInUse;
  // Without an alternate screen to leave, the viewer's screen is cleared
  // and the cursor put at the top left, so that the shell does not go on
  // over the last page.
  std::string leaveScreen = TerminfoString("rmcup");
  if (leaveScreen.empty()) {
    leaveScreen = TerminfoString("clear");
  }
  const std::string resets = ModeResets();
  const std::string plain = resets + PresenterLeaveSequence(Session.Rows);
  SetSignalString(LeaveStrings[next], plain + leaveScreen);
  // The line-drawing set is used only without UTF-8; some terminals must be
  // told which set that is.
  SetSignalString(EnterStrings[next],
                  TerminfoString("smcup") + resets +
                      (Session.Utf8 ? std::string() : TerminfoString("enacs")));
  // Leaving a child's screen, the modes go before the alternate screen is
  // taken, which keeps the looks to give back at the end. Where the child
  // left the cursor is lost with origin mode: what follows starts on a line
  // of its own below the return prompt.
  SetSignalString(ChildScreenLeaveStrings[next], plain + "\r\n");
  SignalStringsInUse = next;
}

// The terminal as the shell had it; safe in a signal handler.
void GiveTerminalBack() {
  WriteSignalString(LeaveStrings[SignalStringsInUse]);
  tcsetattr(Session.OutputFd, TCSADRAIN, &ShellModes);
}

// Over a child's screen the return prompt has taken the keys raw and hidden
// the cursor: the shell's again. Safe in a signal handler.
void GiveChildScreenBack() {
  WriteSignalString(ChildScreenLeaveStrings[SignalStringsInUse]);
  tcsetattr(Session.OutputFd, TCSADRAIN, &ShellModes);
}

// The same as the reader ends: while a child has the terminal it is the
// shell's already, but not at the return prompt. Safe in a signal handler.
void GiveTerminalBackAtEnd() {
  if (!Session.WithChild) {
    GiveTerminalBack();
  } else if (KeysTakenWithChild != 0) {
    GiveChildScreenBack();
    KeysTakenWithChild = 0;
  }
}

// The end as the signal's default action would have it, at once, from the
// handler: nothing kept.
void EndAtOnce(int signal) {
  // The reader ends: its children are told, as a shell tells its jobs.
  HangUpChildren();
  if (Session.Open && TerminalLeft == 0) {
    GiveTerminalBackAtEnd();
  }
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void OnTerminatingSignal(int signal) {
  // A child program in the foreground gets the keyboard's signals too; it
  // decides about them, not the reader waiting for it. Once it has ended,
  // at the return prompt, they are the reader's.
  if (Session.WithChild && KeysTakenWithChild == 0 &&
      (signal == SIGINT || signal == SIGQUIT)) {
    return;
  }
  if (!Session.Open) {
    EndAtOnce(signal);
    return;
  }
  if (EndSignal != 0) {
    // Another signal (a shell passes a hang-up on to its jobs) waits with
    // the first, but the alarm of the grace ends the reader now.
    if (signal == SIGALRM) {
      EndAtOnce(EndSignal);
    }
    return;
  }
  EndSignal = signal;
  alarm(EndGraceSeconds);
  Wake();
}

void OnFatalSignal(int signal) {
  HangUpChildren();
  if (Session.Open && TerminalLeft == 0) {
    GiveTerminalBackAtEnd();
  }
  // The handler was reset on entry, so this ends the program as the signal
  // would have, core included.
  raise(signal);
}

void OnStop(int) {
  if (Session.Open && TerminalLeft == 0) {
    if (!Session.WithChild) {
      GiveTerminalBack();
      TerminalLeft = 1;
    } else if (KeysTakenWithChild != 0) {
      GiveChildScreenBack();
      TerminalLeft = 1;
    }
  }
  raise(SIGSTOP);
}

void OnContinue(int) {
  if (!Session.Open) {
    return;
  }
  if (!Session.WithChild) {
    tcsetattr(Session.OutputFd, TCSADRAIN, &ProgramModes);
    if (TerminalLeft != 0) {
      WriteSignalString(EnterStrings[SignalStringsInUse]);
      TerminalLeft = 0;
    }
    RepaintPending = 1;
    ResizePending = 1;
    Wake();
  } else if (KeysTakenWithChild != 0) {
    tcsetattr(Session.OutputFd, TCSADRAIN, &ProgramModes);
    if (TerminalLeft != 0) {
      TerminalLeft = 0;
      ChildScreenRetaken = 1;
      Wake();
    }
  }
}

void OnResize(int) {
  ResizePending = 1;
  Wake();
}

// Puts `handler` in for `signal` and keeps the old action for the end;
// `restoreIfIgnored` puts an ignored one straight back.
void Install(int signal, void (*handler)(int), int flags,
             bool restoreIfIgnored) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = HeldSignals();
  SavedAction saved = {.Signal = signal, .Action = {}};
  if (sigaction(signal, &action, &saved.Action) != 0) {
    return;
  }
  if (restoreIfIgnored && saved.Action.sa_handler == SIG_IGN) {
    sigaction(signal, &saved.Action, nullptr);
    return;
  }
  if (IsPlainDefault(saved.Action)) {
    DefaultedSignals.push_back(signal);
  } else {
    SavedActions.push_back(saved);
  }
}

void InstallSignalHandlers() {
  // A signal the reader was started ignoring (nohup, a background job,
  // SIGXFSZ for a file-size limit) stays ignored, whatever its kind. Each
  // handler goes in with one call that also reports the old action; held
  // meanwhile, an ignored signal that comes before its action is put back is
  // dropped as it would have been.
  HoldTerminalSignals(true);
  DefaultedSignals.reserve(std::size(TerminatingSignals) + 40 +
                           std::size(FatalSignals) +
                           std::size(TerminalEventSignals));
  for (int signal : TerminatingSignals) {
    Install(signal, OnTerminatingSignal, 0, true);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    Install(signal, OnTerminatingSignal, 0, true);
  }
  // SIGXFSZ among them: started ignored, a write past the file-size limit
  // fails with EFBIG instead of ending the reader.
  for (int signal : FatalSignals) {
    Install(signal, OnFatalSignal, SA_RESETHAND | SA_NODEFER, true);
  }
  Install(SIGTSTP, OnStop, SA_RESTART, true);
  Install(SIGCONT, OnContinue, SA_RESTART, true);
  Install(SIGWINCH, OnResize, SA_RESTART, true);
  HoldTerminalSignals(false);
}

void RestoreSignalHandlers() {
  for (auto it = SavedActions.rbegin(); it != SavedActions.rend(); ++it) {
    sigaction(it->Signal, &it->Action, nullptr);
  }
  SavedActions.clear();
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  for (int signal : DefaultedSignals) {
    sigaction(signal, &plain, nullptr);
  }
  DefaultedSignals.clear();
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
                                          ISTRIP | BRKINT | PARMRK);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  // Output goes out as composed: a line feed only moves down a row.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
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
  return true;
}

void ReadTerminalSize() {
  struct winsize size = {};
  if (ioctl(Session.OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    Session.Rows = size.ws_row;
    Session.Columns = size.ws_col;
  } else {
    Session.Rows = std::max(TerminfoNumber("lines"), 1);
    Session.Columns = std::max(TerminfoNumber("cols"), 1);
  }
  Session.TooSmall = Session.Rows < 24 || Session.Columns < ScreenColumns;
}

bool NoColorSet() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool HasColours() {
  return TerminfoNumber("colors") >= 0 && TerminfoNumber("pairs") >= 0 &&
         ((!TerminfoString("setaf").empty() &&
           !TerminfoString("setab").empty()) ||
          (!TerminfoString("setf").empty() && !TerminfoString("setb").empty()));
}

void ChooseColours() {
  if (NoColorSet() || !HasColours()) {
    Session.Colours = ColourDepth::Monochrome;
    return;
  }
  int colours = TerminfoNumber("colors");
  int pairs = TerminfoNumber("pairs");
  if (colours >= 16 && pairs >= 256) {
    Session.Colours = ColourDepth::Sixteen;
  } else if (colours >= 8 && pairs >= 64) {
    Session.Colours = ColourDepth::Eight;
  } else {
    Session.Colours = ColourDepth::Monochrome;
  }
}

void AddKeySequence(const char* name, TerminalKey key, uint8_t modifiers) {
  std::string value = TerminfoString(name);
  if (value.size() < 2 || value[0] != '\x1b') {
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

void ReportUnknownType() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') {
    std::fputs("quire: TERM is not set; shown as an ANSI terminal\n", stderr);
  } else {
    // Whatever TERM holds must not act on the terminal it is shown on.
    const std::string shown = WithControlsShownAsQuestionMarks(term);
    std::fprintf(stderr,
                 "quire: the terminal type \"%s\" is not known; shown as an "
                 "ANSI terminal\n",
                 shown.c_str());
  }
}

// The last of the reader's ends to run (the first registered): after the
// place is kept, a reader ended by a signal ends by it.
void CloseAtExit() {
  CloseTerminal();
  if (EndingSignal != 0) {
    std::fflush(nullptr);
    EndAtOnce(EndingSignal);
  }
}

void WaitForChildInterrupted() {
  if (EndRequested()) {
    EndForSignal();
  }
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
  Session.Utf8 = EnvironmentLocaleIsUtf8();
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
  Session.TypeUnknown = !LoadTerminfo(outputFd);
  // Only cursor addressing makes a full-screen reader possible.
  if (TerminfoString("cup").empty()) {
    const char* term = std::getenv("TERM");
    *error = std::string("cannot use the terminal type \"") +
             (term != nullptr ? term : "") + "\"";
    UnloadTerminfo();
    return false;
  }
  InstallSignalHandlers();
  if (!SetProgramModes(error)) {
    RestoreSignalHandlers();
    UnloadTerminfo();
    return false;
  }
  ChooseColours();
  ReadKeySequences();
  ReadTerminalSize();
  StartPresenter();
  PrepareSignalStrings();
  Session.Open = true;
  HoldTerminalSignals(true);
  WriteSignalString(EnterStrings[SignalStringsInUse]);
  HoldTerminalSignals(false);
  if (!ExitHandlerSet) {
    std::atexit(CloseAtExit);
    ExitHandlerSet = true;
  }
  ChildWaitInterruptedHook = WaitForChildInterrupted;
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
  // Signals held by the caller (the end after a signal) stay held.
  sigset_t callers;
  sigprocmask(SIG_BLOCK, &HeldSignals(), &callers);
  GiveTerminalBackAtEnd();
  if (Session.TypeUnknown) {
    // On the normal screen now, where it stays for the reader to see.
    ReportUnknownType();
    Session.TypeUnknown = false;
  }
  UnloadTerminfo();
  Session.Open = false;
  Session.WithChild = false;
  if (OwnInputFd) {
    close(Session.InputFd);
    OwnInputFd = false;
  }
  ChildWaitInterruptedHook = nullptr;
  RestoreSignalHandlers();
  sigprocmask(SIG_SETMASK, &callers, nullptr);
}

void SuspendTerminalForChild() {
  if (!Session.Open || Session.WithChild) {
    return;
  }
  HoldTerminalSignals(true);
  GiveTerminalBack();
  Session.WithChild = true;
  HoldTerminalSignals(false);
}

void ResumeTerminalAfterChild() {
  if (!Session.Open || !Session.WithChild) {
    return;
  }
  HoldTerminalSignals(true);
  Session.WithChild = false;
  KeysTakenWithChild = 0;
  tcsetattr(Session.OutputFd, TCSADRAIN, &ProgramModes);
  // The reader's own set-up again, over whatever modes the child left on.
  WriteSignalString(ChildScreenLeaveStrings[SignalStringsInUse]);
  WriteSignalString(EnterStrings[SignalStringsInUse]);
  HoldTerminalSignals(false);
  ResizePending = 1;
  RepaintPending = 1;
  HandleTerminalEvents();
}

void RepaintTerminal() {
  if (Session.Open && !Session.WithChild) {
    ForgetPresentedScreen();
  }
}

void TakeKeysWithChild() {
  if (Session.Open && Session.WithChild) {
    KeysTakenWithChild = 1;
    tcsetattr(Session.OutputFd, TCSADRAIN, &ProgramModes);
  }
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

void WriteTerminal(std::string_view bytes) {
  WriteAll(Session.OutputFd, bytes);
}

void ExitProgram(int code) {
  // Held through the exit handlers: a signal now (the second hang-up of a
  // closed window) must not cut the place short.
  HoldTerminalSignals(true);
  HangUpChildren();
  CloseTerminal();
  std::fflush(nullptr);
  std::exit(code);
}

std::string TerminalDrawingResets() {
  return DrawingResets();
}

bool EndRequested() {
  return EndSignal != 0;
}

void EndForSignal() {
  // The end raises the first signal again (CloseAtExit).
  EndingSignal = EndSignal;
  ExitProgram(128 + EndingSignal);
}

int TerminalWakeFd() {
  return WakePipe[0];
}

void HoldTerminalSignals(bool hold) {
  const sigset_t& set = HeldSignals();
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool HandleTerminalEvents() {
  char drain[64];
  while (WakePipe[0] >= 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
  }
  if (Session.Open && Session.WithChild && ChildScreenRetaken != 0) {
    ChildScreenRetaken = 0;
    RedrawChildScreenOverlay();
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
    HoldTerminalSignals(true);
    PrepareSignalStrings();
    HoldTerminalSignals(false);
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
