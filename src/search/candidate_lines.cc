#include "search/candidate_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "document/code_page_437.h"
#include "document/document_header.h"

namespace quire {
namespace {

constexpr std::size_t NotSearched = std::numeric_limits<std::size_t>::max();

// Lines the key leads to before it is judged: when it passes over fewer
// lines than it leads to, memchr does not pay.
constexpr std::size_t KeyedLinesToJudge = 32;

// Bytes that show one character.
struct KeyBytes {
  std::array<uint8_t, MaxKeyBytes + 1> Bytes = {};
  std::size_t Count = 0;
};

// How many fragments hold each character once upper-cased; in a book that
// is not compressed no fragment shows anything.
std::array<uint8_t, 256> FragmentsHolding() {
  std::array<uint8_t, 256> holding = {};
  if (Header.Compressed == 0) {
    return holding;
  }
  // A character a fragment holds twice counts once for it.
  std::array<uint8_t, 256> lastFragment;
  lastFragment.fill(FragmentCount);
  for (uint8_t f = 0; f < FragmentCount; ++f) {
    for (char c : FragmentTable[f].View()) {
      const auto upper = static_cast<uint8_t>(UpperCased(c));
      if (lastFragment[upper] != f) {
        lastFragment[upper] = f;
        ++holding[upper];
      }
    }
  }
  return holding;
}

// The line of `from` .. `stop` that holds TextStore position `position`:
// the last one that starts at or before it.
uint16_t LineHolding(std::size_t position, uint16_t from, uint16_t stop) {
  const Word* offsets = Header.LineOffsets;
  const Word* after = std::upper_bound(
      offsets + (from - 1), offsets + stop, position,
      [](std::size_t p, const Word& start) { return p < start.Value(); });
  return std::max<uint16_t>(from, static_cast<uint16_t>(after - offsets));
}

// The bytes that can put `character` (not a blank) into a line's
// upper-cased text: itself and its lower-case form as they are, and in a
// compressed book each fragment code whose text holds either. The count
// stops one past MaxKeyBytes.
KeyBytes BytesShowing(uint8_t character) {
  KeyBytes key;
  const auto add = [&key](uint8_t byte) {
    const auto end = key.Bytes.begin() + key.Count;
    if (key.Count <= MaxKeyBytes &&
        std::find(key.Bytes.begin(), end, byte) == end) {
      key.Bytes[key.Count++] = byte;
    }
  };
  add(character);
  add(LowerCased(character));
  if (Header.Compressed == 0) {
    return key;
  }
  // The table is one run of bytes: each entry its length, then its
  // characters.
  static_assert(sizeof(FragmentTableBlock) == FragmentTableSize);
  const auto* table = reinterpret_cast<const uint8_t*>(FragmentTable.data());
  const uint8_t* const end = table + FragmentTableSize;
  for (uint8_t wanted : {character, LowerCased(character)}) {
    for (const uint8_t* p = table; key.Count <= MaxKeyBytes; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, wanted, end - p));
      if (p == nullptr) {
        break;
      }
      const auto at = static_cast<std::size_t>(p - table);
      const std::size_t f = at / FragmentEntrySize;
      const std::size_t place = at % FragmentEntrySize;
      if (place >= 1 && place <= FragmentTable[f].View().size()) {
        add(static_cast<uint8_t>(FirstFragmentCode + f));
      }
    }
  }
  return key;
}

}  // namespace

std::string RarestCharacters(std::string_view upperText) {
  constexpr std::string_view ByFrequency = "ZQJXKVBPYGFWMUCLDRHSNIOATE";
  std::array<bool, 256> seen = {};
  std::array<int, 256> score = {};
  std::string rarest;
  for (char c : upperText) {
    const auto byte = static_cast<uint8_t>(c);
    if (seen[byte]) {
      continue;
    }
    seen[byte] = true;
    rarest += c;
    const std::size_t rank = ByFrequency.find(c);
    score[byte] = c == ' '                         ? 40
                  : rank != std::string_view::npos ? static_cast<int>(rank)
                                                   : 2;
  }
  // Only a text of more characters than one scan looks for needs the
  // fragments to choose among them.
  if (rarest.size() > MaxScanCharacters) {
    const std::array<uint8_t, 256> holding = FragmentsHolding();
    for (char c : rarest) {
      score[static_cast<uint8_t>(c)] += 2 * holding[static_cast<uint8_t>(c)];
    }
  }
  // An insertion sort: stable, and it needs no buffer for a few characters.
  const auto scoreOf = [&score](char c) {
    return score[static_cast<uint8_t>(c)];
  };
  for (std::size_t i = 1; i < rarest.size(); ++i) {
    const char c = rarest[i];
    std::size_t j = i;
    for (; j > 0 && scoreOf(rarest[j - 1]) > scoreOf(c); --j) {
      rarest[j] = rarest[j - 1];
    }
    rarest[j] = c;
  }
  return rarest;
}

CandidateLines::CandidateLines(std::string_view upperText)
    : empty_(upperText.empty()) {
  searched_.fill(NotSearched);
  if (empty_) {
    return;
  }
  rarest_ = RarestCharacters(upperText);
  // The key is the rarest character that few bytes can show. A blank is
  // none: runs show one for every control byte they repeat.
  for (char c : rarest_) {
    if (c == ' ') {
      continue;
    }
    const KeyBytes key = BytesShowing(static_cast<uint8_t>(c));
    if (key.Count <= MaxKeyBytes) {
      std::copy_n(key.Bytes.begin(), key.Count, key_.begin());
      keyCount_ = key.Count;
      break;
    }
  }
}

const TextScan& CandidateLines::Filter(uint32_t volume) {
  // Built only for the first line a key byte leads to: a search that finds
  // nothing often meets none.
  if (!scanReady_ || scanVolume_ != volume) {
    scan_ = ScanForCharacters(rarest_, VolumeAt(volume).Fragments);
    scanReady_ = true;
    scanVolume_ = volume;
  }
  return scan_;
}

std::size_t CandidateLines::NextKeyByte(std::size_t k, std::size_t position) {
  if (searched_[k] <= position && found_[k] >= position) {
    return found_[k];
  }
  const void* at =
      std::memchr(TextStore.data() + position, key_[k], end_ - position);
  found_[k] = at == nullptr
                  ? end_
                  : static_cast<std::size_t>(static_cast<const uint8_t*>(at) -
                                             TextStore.data());
  searched_[k] = position;
  return found_[k];
}

uint16_t CandidateLines::Next(uint16_t from, uint16_t last) {
  // Lines past the book's last hold nothing.
  const uint16_t stop =
      static_cast<uint16_t>(std::min<uint32_t>(last, LineCount));
  if (empty_ || from == 0 || from > stop) {
    return static_cast<uint16_t>(last + 1);
  }
  // The key bytes and the memchr over a stretch of store are one volume's:
  // a book of several volumes takes its lines one by one.
  if (keyCount_ == 0 || VolumeCount() > 1) {
    for (uint16_t line = from; line <= stop; ++line) {
      if (LineMayShow(line, Filter(VolumeIndexOfLine(line)))) {
        return line;
      }
    }
    return static_cast<uint16_t>(last + 1);
  }
  if (last_ != stop) {
    // Lines follow each other in the store, so lines `from` to `stop` are
    // the bytes up to the carriage return of `stop`.
    last_ = stop;
    const std::size_t start = LineStart(stop);
    const void* cr = start < TextStoreSize
                         ? std::memchr(TextStore.data() + start, CarriageReturn,
                                       TextStoreSize - start)
                         : nullptr;
    end_ = cr == nullptr
               ? TextStoreSize
               : static_cast<std::size_t>(static_cast<const uint8_t*>(cr) -
                                          TextStore.data());
    searched_.fill(NotSearched);
  }
  for (uint16_t line = from; line <= stop; ++line) {
    const std::size_t position = LineStart(line);
    if (position >= end_) {
      break;
    }
    std::size_t key = end_;
    for (std::size_t k = 0; k < keyCount_; ++k) {
      key = std::min(key, NextKeyByte(k, position));
    }
    if (key >= end_) {
      break;
    }
    const uint16_t holding = LineHolding(key, line, stop);
    passedOver_ += holding - line;
    line = holding;
    // A key byte in most lines saves nothing: the rest line by line.
    if (++keyed_ >= KeyedLinesToJudge && passedOver_ < keyed_) {
      keyCount_ = 0;
      return Next(line, last);
    }
    if (LineMayShow(line, Filter(0))) {
      return line;
    }
  }
  return static_cast<uint16_t>(last + 1);
}

}  // namespace quire
