// Keys from a script and a virtual clock, so that tests never wait.

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/headless/headless.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "platform/terminal.h"

namespace quire {

void SetHeadlessRows(uint8_t rows);

void (*KeyReadHook)() = nullptr;
bool KeyScriptRanOut = false;
uint64_t VirtualClockMs = 0;
void (*ResizeHook)() = nullptr;
void (*FirstWaitHook)() = nullptr;

namespace {

struct ScriptedKey {
  PcKey Key;
  bool TypedAhead;  // Already typed when the program next throws keys away.
};
std::deque<ScriptedKey> ScriptedKeys;
unsigned ReadsPastTheEnd = 0;
bool ResizeScripted = false;
uint8_t ScriptedRows = 25;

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

void ClearKeyScript() {
  ScriptedKeys.clear();
  ReadsPastTheEnd = 0;
  ResizeScripted = false;
}

void ScriptResize(uint8_t rows) {
  ResizeScripted = true;
  ScriptedRows = rows;
}

PcKey ReadPcKey() {
  // Nothing here waits, so the first screen is presented with the hook's
  // work done, once, as every other.
  if (FirstWaitHook != nullptr) {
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
  return !ScriptedKeys.empty();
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
