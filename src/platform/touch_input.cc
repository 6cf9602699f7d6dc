#include "platform/touch_input.h"

namespace quire {

TapCell LastTap;
void (*TextEntryHook)(bool wanted) = nullptr;

void WantTextEntry(bool wanted) {
  if (TextEntryHook != nullptr) {
    TextEntryHook(wanted);
  }
}

}  // namespace quire
