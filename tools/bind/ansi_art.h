// ANSI colour art, as a manuscript's @ansi line names it: the picture's rows
// as colour-run book lines. Kept apart from the manuscript's own markup,
// which it shares nothing with but the line records.

#ifndef QUIRE_TOOLS_BIND_ANSI_ART_H_
#define QUIRE_TOOLS_BIND_ANSI_ART_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bind/manuscript.h"

namespace quire {

// The attribute of art, and of colour lines, before any colour is set.
constexpr uint8_t ArtDefaultAttr = 0x07;

// The lines of ANSI colour art: code page 437 (or UTF-8) characters with
// `ESC [ ... m` colour changes, rows broken at 80 columns. `name` is used in
// messages. Returns false and fills `error` at the first fault.
bool ParseAnsiArt(std::string_view bytes, bool utf8, const std::string& name,
                  std::vector<BookLine>* lines, std::string* error);

}  // namespace quire

#endif  // QUIRE_TOOLS_BIND_ANSI_ART_H_
