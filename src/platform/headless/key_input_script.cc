// Keys from a script and a virtual clock, so that tests never wait.

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <utility>

#include "platform/headless/headless.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"

namespace quire {

void SetHeadlessRows(uint8_t rows);

void (*KeyReadHook)() = nullptr;
bool KeyScriptRanOut = false;
uint64_t VirtualClockMs = 0;
int BlockedWaitCount = 0;
void (*BlockedWaitHook)() = nullptr;
void (*ResizeHook)() = nullptr;
void (*FirstWaitHook)() = nullptr;

namespace {

struct ScriptedKey {
  PcKey Key;
  bool TypedAhead;  // Already typed when the program next throws keys away.
};
std::deque<ScriptedKey> ScriptedKeys;
std::deque<std::function<void()>> ScriptedSteps;
unsigned ReadsPastTheEnd = 0;
bool ResizeScripted = false;
uint8_t ScriptedRows = 25;

// The mark in ScriptedKeys where a step of ScriptedSteps runs.
constexpr PcKey StepMark = {.Ascii = 0, .ScanCode = 0xFE};

bool IsMark(const ScriptedKey& key, const PcKey& mark) {
  return key.Key.Ascii == mark.Ascii && key.Key.ScanCode == mark.ScanCode;
}

// Runs the steps at the front of the script.
void RunSteps() {
  while (!ScriptedKeys.empty() && IsMark(ScriptedKeys.front(), StepMark)) {
    ScriptedKeys.pop_front();
    std::function<void()> step = std::move(ScriptedSteps.front());
    ScriptedSteps.pop_front();
    step();
  }
}

// Whether the next key of the script has been typed: not while the front is
// a TypedWhileBlocked mark.
bool KeyTyped() {
  RunSteps();
  return !ScriptedKeys.empty() &&
         !IsMark(ScriptedKeys.front(), TypedWhileBlocked);
}

void ApplyScriptedResize() {
  ResizeScripted = false;
  SetHeadlessRows(ScriptedRows);
  ResizeConsole(ScriptedRows);
  if (ResizeHook != nullptr) {
    ResizeHook();
  }
  PresentScreen();
}

}  // namespace

void ScriptKeys(std::initializer_list<PcKey> keys) {
  ReadsPastTheEnd = 0;
  for (const PcKey& key : keys) {
    ScriptedKeys.push_back({.Key = key, .TypedAhead = false});
  }
}

void ScriptTypeAhead(std::initializer_list<PcKey> keys) {
  ReadsPastTheEnd = 0;
  for (const PcKey& key : keys) {
    ScriptedKeys.push_back({.Key = key, .TypedAhead = true});
  }
}

void ScriptText(const std::string& text) {
  for (char c : text) {
    ScriptedKeys.push_back(
        {.Key = Key(static_cast<uint8_t>(c)), .TypedAhead = false});
  }
}

void ScriptUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) {
      ScriptedKeys.push_back({.Key = Key(lead), .TypedAhead = false});
      ++at;
      continue;
    }
    // As the terminal decodes it; tests give well-formed UTF-8.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
      code = (code << 6) | (static_cast<uint8_t>(text[at + i]) & 0x3F);
    }
    ScriptedKeys.push_back({.Key = CharacterKey(code), .TypedAhead = false});
    at += length;
  }
}

void ScriptStep(std::function<void()> step) {
  ReadsPastTheEnd = 0;
  ScriptedKeys.push_back({.Key = StepMark, .TypedAhead = false});
  ScriptedSteps.push_back(std::move(step));
}

void ClearKeyScript() {
  ScriptedKeys.clear();
  ScriptedSteps.clear();
  ReadsPastTheEnd = 0;
  ResizeScripted = false;
}

void ScriptResize(uint8_t rows) {
  ResizeScripted = true;
  ScriptedRows = rows;
}

PcKey ReadPcKey() {
  // Nothing here waits, so the first screen is presented with the hook's
  // work done, once, as every other; a hook may leave another for the
  // next wait, which is this one too.
  while (FirstWaitHook != nullptr) {
    void (*hook)() = FirstWaitHook;
    FirstWaitHook = nullptr;
    hook();
  }
  PresentScreen();
  if (KeyReadHook != nullptr) {
    KeyReadHook();
  }
  if (ResizeScripted) {
    ApplyScriptedResize();
    if (KeyReadHook != nullptr) {
      KeyReadHook();
    }
  }
  // A test that reads more keys than it scripted is wrong, but blocking here
  // would hang the suite: answer Esc and let the fixture fail the test.
  // Some screens answer Esc with another question that Esc answers in turn,
  // so a test that keeps reading is stuck for good: end it loudly instead.
  constexpr unsigned MaxReadsPastTheEnd = 1000;
  // A key the program waits for has been typed by then.
  RunSteps();
  while (!ScriptedKeys.empty() &&
         IsMark(ScriptedKeys.front(), TypedWhileBlocked)) {
    ScriptedKeys.pop_front();
    RunSteps();
  }
  if (ScriptedKeys.empty()) {
    KeyScriptRanOut = true;
    if (++ReadsPastTheEnd > MaxReadsPastTheEnd) {
      std::fputs("key script ran out: the program kept reading keys\n", stderr);
      std::_Exit(99);
    }
    return Key(27);
  }
  PcKey key = ScriptedKeys.front().Key;
  ScriptedKeys.pop_front();
  return key;
}

bool KeyWaiting() {
  PresentScreen();
  return KeyTyped();
}

WaitEnd WaitForDescriptorOrKey(int fd, short events, int timeoutMs) {
  PresentScreen();
  ++BlockedWaitCount;
  if (BlockedWaitHook != nullptr) {
    BlockedWaitHook();
  }
  if (KeyTyped()) {
    return WaitEnd::Key;
  }
  struct pollfd target = {.fd = fd, .events = events, .revents = 0};
  if (fd >= 0 && poll(&target, 1, 0) > 0) {
    return WaitEnd::Descriptor;
  }
  // Stuck: now the keys typed while blocked come.
  if (!ScriptedKeys.empty()) {
    ScriptedKeys.pop_front();
    if (KeyTyped()) {
      return WaitEnd::Key;
    }
  }
  if (fd < 0) {
    // Nothing can come but keys, and none will.
    VirtualClockMs += timeoutMs < 0 ? 0 : static_cast<uint64_t>(timeoutMs);
    return timeoutMs < 0 ? WaitEnd::Key : WaitEnd::TimedOut;
  }
  // The descriptor is real: wait on it as the reader would.
  while (poll(&target, 1, timeoutMs) < 0) {
  }
  return target.revents != 0 ? WaitEnd::Descriptor : WaitEnd::TimedOut;
}

void DiscardTypedKeys() {
  while (!ScriptedKeys.empty() && ScriptedKeys.front().TypedAhead) {
    ScriptedKeys.pop_front();
  }
}

std::size_t ScriptedKeysLeft() {
  return ScriptedKeys.size();
}

void WaitMilliseconds(unsigned milliseconds) {
  PresentScreen();
  VirtualClockMs += milliseconds;
}

}  // namespace quire
