// The lines a search has to decode: those whose stored bytes could show the
// upper-case search text. The rest are passed over on their stored bytes
// alone, mostly by memchr over whole stretches of lines for the bytes that
// can put the text's rarest character into a line. Only the search uses it.

#ifndef QUIRE_SEARCH_CANDIDATE_LINES_H_
#define QUIRE_SEARCH_CANDIDATE_LINES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/line_decoding.h"

namespace quire {

// The most bytes looked for with memchr; a character that more bytes can
// show (through many fragments) is looked for line by line instead.
constexpr std::size_t MaxKeyBytes = 4;

// For one upper-case text in the loaded book. Lines that Next passes over
// never hold the text once decoded and upper-cased; a line it returns may.
// Each volume has a store and fragment table of its own: the key bytes and
// what memchr found are the volume's that the lines looked at lie in.
class CandidateLines {
 public:
  explicit CandidateLines(std::string_view upperText);

  // The first line from `from` to `last` that may hold the text, or last + 1
  // when none does (always for an empty text). Calls that go forward with
  // the same `last` share what memchr found.
  uint32_t Next(uint32_t from, uint32_t last);

  // How many bytes are looked for with memchr in the volume last looked at
  // (the first, before any Next); 0 when lines are taken one by one (also
  // once the key turns out to be in most lines).
  std::size_t KeyByteCount() const { return lineByLine_ ? 0 : keyCount_; }

 private:
  // The key bytes and the filter for volume `volume`, and nothing yet found
  // in its store; nothing changes when it is the volume already in use.
  void UseVolume(uint32_t volume);

  // Next for lines `from` to `stop` of the volume in use; stop + 1 when
  // none may hold the text.
  uint32_t NextInVolume(uint32_t from, uint32_t stop);

  // The filter that every line returned passes, built when first needed.
  const TextScan& Filter();

  // The first position from `position` on, before end_, that holds key byte
  // `k`; end_ when there is none.
  std::size_t NextKeyByte(std::size_t k, std::size_t position);

  bool empty_ = true;
  std::string rarest_ = {};
  // Judged for the whole search: a key byte in most lines saves nothing.
  bool lineByLine_ = false;
  std::size_t keyed_ = 0;       // Lines a key byte led to.
  std::size_t passedOver_ = 0;  // Lines memchr passed over on the way.

  // The volume in use.
  bool volumeReady_ = false;
  uint32_t volumeIndex_ = 0;
  const Volume* volume_ = nullptr;
  uint32_t firstLine_ = 1;  // The book line of its line 1.
  TextScan scan_ = {};
  bool scanReady_ = false;
  std::array<uint8_t, MaxKeyBytes> key_ = {};
  std::size_t keyCount_ = 0;
  // What memchr found for each key byte, looking from searched_ to end_.
  std::array<std::size_t, MaxKeyBytes> found_ = {};
  std::array<std::size_t, MaxKeyBytes> searched_ = {};
  uint32_t last_ = 0;  // The volume's own number of the line whose end end_ is.
  std::size_t end_ = 0;
};

// The distinct characters of the upper-case text, those the fewest lines are
// likely to show first: letters by how often English uses them, a blank as
// the most common of all, anything else as rare; in a compressed book each
// fragment that holds a character counts against it.
std::string RarestCharacters(std::string_view upperText);

}  // namespace quire

#endif  // QUIRE_SEARCH_CANDIDATE_LINES_H_
