// Keys from the terminal: raw bytes read from the tty, decoded with the key
// sequence table, waited for in poll() so that the reader never spins.

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "platform/key_input.h"
#include "platform/key_sequences.h"
#include "platform/terminal.h"
#include "platform/terminal/terminal_session.h"

namespace quire {

void (*ResizeHook)() = nullptr;
void (*FirstWaitHook)() = nullptr;

namespace {

// How long the rest of a key's sequence may take to follow its Esc: long
// enough for a terminal across a network, short enough that a lone Esc
// still feels immediate.
constexpr int EscapeWaitMs = 25;

constexpr uint8_t CtrlC = 3;

// A long command polls for Esc at every line or so; the terminal is brought
// up to date with its progress only as often as the eye can follow, so that
// a command done in a moment costs no frames before its result.
constexpr uint64_t PollFrameMs = 40;
uint64_t LastFrameMs = 0;  // When a poll last presented or a command began.

// Such a command asks the terminal for keys no more often than this: each
// question is a system call that costs more than the lines between two
// polls, and an Esc a millisecond late is still at once to the reader.
constexpr uint64_t KeyPollUs = 1000;
uint64_t LastKeyPollUs = 0;  // When the terminal was last asked for keys.

std::string Bytes;  // Read but not yet decoded.
std::deque<PcKey> Keys;

// A long command was told a key waits because a signal asked for the end:
// the key it reads is Esc, so that it stops as cancelled.
bool EscOwed = false;
constexpr PcKey EscKey = {.Ascii = 27};

// For the polls of long commands and the waits on output: the end a signal
// asked for comes as Esc.
bool OweEscForEnd() {
  if (EndRequested()) {
    EscOwed = true;
  }
  return EscOwed;
}

uint64_t NowUs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 +
         static_cast<uint64_t>(now.tv_nsec) / 1000;
}

uint64_t NowMs() {
  return NowUs() / 1000;
}

void QueueKey(PcKey key) {
  if (Session.TooSmall) {
    // Keys are not taken while the reader cannot see what they do; Ctrl+C
    // is the way out the notice offers.
    if (key.Ascii == CtrlC && key.ScanCode == 0) {
      ExitProgram(130);
    }
    return;
  }
  Keys.push_back(key);
}

// Decodes what was read. Returns whether an incomplete sequence is left.
bool DecodeBytes(bool moreMayFollow) {
  while (!Bytes.empty()) {
    DecodedKey decoded =
        DecodeKeyBytes(Bytes, moreMayFollow, Session.KeySequences);
    if (decoded.Result == DecodeResult::NeedMore) {
      return true;
    }
    if (decoded.Result == DecodeResult::Key) {
      QueueKey(decoded.Key);
    } else if (decoded.Result == DecodeResult::CodePoint) {
      QueueKey(CharacterKey(decoded.CodePoint));
    }
    Bytes.erase(0, decoded.Length);
  }
  return false;
}

// Waits up to `timeoutMs` (-1: for ever) for bytes or a terminal event,
// and takes what came. Returns whether bytes were read.
bool WaitForInput(int timeoutMs) {
  struct pollfd fds[2] = {
      {.fd = Session.InputFd, .events = POLLIN, .revents = 0},
      {.fd = TerminalWakeFd(), .events = POLLIN, .revents = 0},
  };
  int ready = poll(fds, 2, timeoutMs);
  if (ready < 0) {
    return false;  // EINTR: a signal; its event is handled by the caller.
  }
  if (fds[1].revents != 0) {
    HandleTerminalEvents();
  }
  if ((fds[0].revents & POLLIN) != 0) {
    char buffer[512];
    ssize_t count = read(Session.InputFd, buffer, sizeof buffer);
    if (count > 0) {
      Bytes.append(buffer, static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      return false;
    }
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
      ((fds[0].revents & POLLIN) != 0)) {
    // The terminal is gone (end of file or hang-up): nobody can answer.
    if (EndRequested()) {
      EndForSignal();
    }
    ExitProgram(1);
  }
  return false;
}

// Reads whatever is there without waiting, and completes a sequence whose
// first bytes came: its rest follows within EscapeWaitMs or never.
void TakeWaitingInput() {
  while (WaitForInput(0)) {
  }
  uint64_t deadline = NowMs() + EscapeWaitMs;
  while (DecodeBytes(true)) {
    uint64_t now = NowMs();
    if (now >= deadline) {
      DecodeBytes(false);
      break;
    }
    WaitForInput(static_cast<int>(deadline - now));
  }
}

}  // namespace

PcKey ReadPcKey() {
  if (!Session.Open) {
    return {.Ascii = 27};
  }
  for (;;) {
    HandleTerminalEvents();
    if (EndRequested()) {
      if (EscOwed) {
        EscOwed = false;
        return EscKey;
      }
      EndForSignal();
    }
    TakeWaitingInput();
    if (!Keys.empty() && !Session.TooSmall) {
      PcKey key = Keys.front();
      Keys.pop_front();
      // The terminal has just been asked, and the command begins.
      LastKeyPollUs = NowUs();
      LastFrameMs = LastKeyPollUs / 1000;
      return key;
    }
    PresentScreen();
    if (FirstWaitHook != nullptr) {
      void (*hook)() = FirstWaitHook;
      FirstWaitHook = nullptr;
      hook();
      continue;
    }
    WaitForInput(-1);
  }
}

bool KeyWaiting() {
  if (!Session.Open) {
    return false;
  }
  if (OweEscForEnd()) {
    return true;
  }
  const uint64_t nowUs = NowUs();
  bool redrawn = false;
  bool input = false;
  if (nowUs - LastKeyPollUs >= KeyPollUs) {
    LastKeyPollUs = nowUs;
    // One poll tells whether bytes came and whether a signal asked for a
    // redraw (its handler writes to the wake pipe).
    struct pollfd fds[2] = {
        {.fd = Session.InputFd, .events = POLLIN, .revents = 0},
        {.fd = TerminalWakeFd(), .events = POLLIN, .revents = 0},
    };
    if (poll(fds, 2, 0) > 0) {
      redrawn = fds[1].revents != 0 && HandleTerminalEvents();
      input = fds[0].revents != 0;
    }
  }
  const uint64_t now = nowUs / 1000;
  if (redrawn || now - LastFrameMs >= PollFrameMs) {
    PresentScreen();
    LastFrameMs = now;
  }
  if (input) {
    TakeWaitingInput();
  }
  return !Keys.empty() && !Session.TooSmall;
}

void DiscardTypedKeys() {
  if (!Session.Open) {
    return;
  }
  // What the terminal still holds, then what was read of it before.
  tcflush(Session.InputFd, TCIFLUSH);
  Bytes.clear();
  Keys.clear();
}

WaitEnd WaitForDescriptorOrKey(int fd, short events, int timeoutMs) {
  PresentScreen();
  const uint64_t deadline =
      timeoutMs < 0 ? 0 : NowMs() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    if ((!Keys.empty() && !Session.TooSmall) ||
        (Session.Open && OweEscForEnd())) {
      return WaitEnd::Key;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const uint64_t now = NowMs();
      if (now >= deadline) {
        return WaitEnd::TimedOut;
      }
      wait = static_cast<int>(deadline - now);
    }
    const int input = Session.Open ? Session.InputFd : -1;
    struct pollfd fds[3] = {
        {.fd = fd, .events = events, .revents = 0},
        {.fd = input, .events = POLLIN, .revents = 0},
        {.fd = Session.Open ? TerminalWakeFd() : -1,
         .events = POLLIN,
         .revents = 0},
    };
    if (poll(fds, 3, wait) < 0) {
      continue;  // EINTR: a signal, whose event the wake pipe brings.
    }
    if (fds[2].revents != 0 && HandleTerminalEvents()) {
      PresentScreen();
    }
    if (fds[1].revents != 0) {
      // Reads what came; a terminal that is gone ends the program here.
      TakeWaitingInput();
      LastKeyPollUs = NowUs();
      if (!Keys.empty() && !Session.TooSmall) {
        return WaitEnd::Key;
      }
    }
    if (fds[0].revents != 0) {
      return WaitEnd::Descriptor;
    }
  }
}

void WaitMilliseconds(unsigned milliseconds) {
  PresentScreen();
  if (!Session.Open) {
    return;
  }
  uint64_t deadline = NowMs() + milliseconds;
  for (uint64_t now = NowMs(); now < deadline && !EndRequested();
       now = NowMs()) {
    // Keys typed meanwhile stay in the terminal's queue; only a resize or a
    // return from Ctrl+Z ends the sleep early, to be shown at once.
    struct pollfd wake = {
        .fd = TerminalWakeFd(), .events = POLLIN, .revents = 0};
    if (poll(&wake, 1, static_cast<int>(deadline - now)) > 0 &&
        HandleTerminalEvents()) {
      PresentScreen();
    }
  }
}

}  // namespace quire
