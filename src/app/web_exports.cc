// What the page calls in the reader beside its main loop: keeping the
// reading place when the page is hidden (a phone may freeze the tab and
// end it without a word).

#include <emscripten.h>

#include "app/reading_place.h"

extern "C" EMSCRIPTEN_KEEPALIVE void QuireKeepPlace() {
  quire::KeepPlace();
}
