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
// is not compressed no fragment shows anything. Only to order the
// characters: the first volume's table stands for every volume's, so that
// ordering them never reads a volume the search may not reach.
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

// The line of `from` .. `stop` (the volume's own numbers) that holds
// position `position` of the volume's store: the last one that starts at or
// before it.
uint32_t LineHolding(const DocumentHeader& header, std::size_t position,
                     uint32_t from, uint32_t stop) {
  const Word* offsets = header.LineOffsets;
  const Word* after = std::upper_bound(
      offsets + (from - 1), offsets + stop, position,
      [](std::size_t p, const Word& start) { return p < start.Value(); });
  return std::max<uint32_t>(from, static_cast<uint32_t>(after - offsets));
}

// The bytes that can put `character` (not a blank) into the upper-cased
// text of a line of `volume`: itself and its lower-case form as they are,
// and in a compressed volume each fragment code whose text holds either.
// The count stops one past MaxKeyBytes.
KeyBytes BytesShowing(uint8_t character, const Volume& volume) {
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
  if (volume.Header.Compressed == 0) {
    return key;
  }
  // The table is one run of bytes: each entry its length, then its
  // characters.
  static_assert(sizeof(FragmentTableBlock) == FragmentTableSize);
  const FragmentTableBlock& fragments = volume.Fragments;
  const auto* table = reinterpret_cast<const uint8_t*>(fragments.data());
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
      if (place >= 1 && place <= fragments[f].View().size()) {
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
  if (empty_) {
    return;
  }
  rarest_ = RarestCharacters(upperText);
  UseVolume(0);
}

void CandidateLines::UseVolume(uint32_t volume) {
  if (volumeReady_ && volumeIndex_ == volume) {
    return;
  }
  volumeReady_ = true;
  volumeIndex_ = volume;
  volume_ = &VolumeAt(volume);
  firstLine_ = LinesOfVolume(volume).FirstLine;
  scanReady_ = false;
  last_ = 0;
  searched_.fill(NotSearched);
  // The key is the rarest character that few bytes can show. A blank is
  // none: runs show one for every control byte they repeat.
  keyCount_ = 0;
  for (char c : rarest_) {
    if (c == ' ') {
      continue;
    }
    const KeyBytes key = BytesShowing(static_cast<uint8_t>(c), *volume_);
    if (key.Count <= MaxKeyBytes) {
      std::copy_n(key.Bytes.begin(), key.Count, key_.begin());
      keyCount_ = key.Count;
      break;
    }
  }
}

const TextScan& CandidateLines::Filter() {
  // Built only for the first line a key byte leads to: a search that finds
  // nothing often meets none.
  if (!scanReady_) {
    scan_ = ScanForCharacters(rarest_, volume_->Fragments);
    scanReady_ = true;
  }
  return scan_;
}

std::size_t CandidateLines::NextKeyByte(std::size_t k, std::size_t position) {
  if (searched_[k] <= position && found_[k] >= position) {
    return found_[k];
  }
  const uint8_t* store = volume_->Store.data();
  const void* at = std::memchr(store + position, key_[k], end_ - position);
  found_[k] =
      at == nullptr
          ? end_
          : static_cast<std::size_t>(static_cast<const uint8_t*>(at) - store);
  searched_[k] = position;
  return found_[k];
}

uint32_t CandidateLines::Next(uint32_t from, uint32_t last) {
  // Lines past the book's last hold nothing.
  const uint32_t stop = std::min(last, LineCount);
  if (empty_ || from == 0 || from > stop) {
    return last + 1;
  }
  for (uint32_t line = from; line <= stop;) {
    const uint32_t volume = VolumeIndexOfLine(line);
    const VolumeLines lines = LinesOfVolume(volume);
    const uint32_t volumeStop = static_cast<uint32_t>(
        std::min<uint64_t>(stop, uint64_t{lines.FirstLine} + lines.Count - 1));
    // A checked book has no volume without lines; this keeps a wrong table
    // from holding the search on one line.
    if (volumeStop < line) {
      break;
    }
    UseVolume(volume);
    const uint32_t found = NextInVolume(line, volumeStop);
    if (found <= volumeStop) {
      return found;
    }
    line = volumeStop + 1;
  }
  return last + 1;
}

uint32_t CandidateLines::NextInVolume(uint32_t from, uint32_t stop) {
  if (keyCount_ == 0 || lineByLine_) {
    for (uint32_t line = from; line <= stop; ++line) {
      if (LineMayShow(line, Filter())) {
        return line;
      }
    }
    return stop + 1;
  }
  // The volume numbers its lines from 1: book line firstLine_ + k - 1 is
  // its line k.
  const uint32_t before = firstLine_ - 1;
  const uint32_t localStop = stop - before;
  const DocumentHeader& header = volume_->Header;
  if (last_ != localStop) {
    // Lines follow each other in the store, so lines up to `localStop` are
    // the bytes up to its carriage return.
    last_ = localStop;
    const std::size_t start = header.LineOffsets[localStop - 1].Value();
    const uint8_t* store = volume_->Store.data();
    const void* cr =
        start < TextStoreSize
            ? std::memchr(store + start, CarriageReturn, TextStoreSize - start)
            : nullptr;
    end_ =
        cr == nullptr
            ? TextStoreSize
            : static_cast<std::size_t>(static_cast<const uint8_t*>(cr) - store);
    searched_.fill(NotSearched);
  }
  for (uint32_t local = from - before; local <= localStop; ++local) {
    const std::size_t position = header.LineOffsets[local - 1].Value();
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
    const uint32_t holding = LineHolding(header, key, local, localStop);
    passedOver_ += holding - local;
    local = holding;
    if (++keyed_ >= KeyedLinesToJudge && passedOver_ < keyed_) {
      lineByLine_ = true;
      return NextInVolume(before + local, stop);
    }
    if (LineMayShow(before + local, Filter())) {
      return before + local;
    }
  }
  return stop + 1;
}

}  // namespace quire
