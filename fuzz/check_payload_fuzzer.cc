// Arbitrary bytes as a bound book's tail, as a payload whose trailer is
// left out (so that mutations are not all stopped by the checksum), or, when
// they begin with its magic, as a packed book such as the built-in guide. Every
// payload the checker accepts is installed and decoded line by line: what
// it lets through must be safe for the decoder and the page walk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "document/book_payload.h"
#include "document/document_header.h"
#include "document/line_decoding.h"
#include "document/packed_book.h"

namespace quire {
namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Walks the runs of an attribute-coded line as the page display does.
void WalkRuns(uint16_t line) {
  std::size_t p = LineStart(line);
  const bool escForm = TextStore[p] == EscByte;
  ++p;
  while (TextStore[p] != CarriageReturn) {
    const Run run = ReadRun(TextStore, static_cast<uint16_t>(p), escForm);
    Require(run.Next > p && run.Next == p + run.ByteCount);
    Require(run.Next < TextStoreSize);
    p = run.Next;
  }
}

void DecodeEverything() {
  const std::size_t total = LineCount + Header.MenuPictureLines;
  std::string text;
  for (std::size_t line = 1; line <= total; ++line) {
    const uint16_t l = static_cast<uint16_t>(line);
    const uint8_t first = TextStore[LineStart(l)];
    if (first == EscByte || first == NulByte) {
      WalkRuns(l);
    }
    for (bool keep : {false, true}) {
      const bool coded = GetLineTextInto(l, keep, text);
      Require(text.size() <= MaxLineLength);
      Require(line > LineCount ||
              coded == (first == EscByte || first == NulByte));
    }
  }
  for (std::size_t line = 1; line <= LineCount; line += 1 + LineCount / 64) {
    const uint16_t l = static_cast<uint16_t>(line);
    const uint16_t first = SectionFirstLine(l);
    const uint16_t last = SectionLastLine(l);
    Require(first >= 1 && first <= last && last <= LineCount);
    Require(CurrentSection <= Header.SectionStartCount);
  }
}

}  // namespace
}  // namespace quire

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quire;
  std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> unpacked(PayloadSize + TrailerSize);
  if (size >= PackedMagicSize &&
      std::memcmp(data, PackedMagic, PackedMagicSize) == 0) {
    if (!UnpackBook(input, unpacked)) {
      return 0;
    }
    input = unpacked;
    size = unpacked.size();
  }
  const PayloadLocation location = LocatePayload(input);
  Require(!location.TrailerValid || location.Problem.empty());
  std::span<const uint8_t> payload;
  if (location.TrailerValid) {
    payload = input.subspan(location.Offset, PayloadSize);
  } else if (size >= PayloadSize) {
    payload = input.first(PayloadSize);
  } else {
    CheckPayload(input);
    return 0;
  }
  const PayloadCheck check = CheckPayload(payload);
  Require(check.PayloadValid == check.Problem.empty());
  Require(check.Problem.find('\n') == std::string::npos);
  if (check.PayloadValid) {
    InstallPayload(payload);
    DecodeEverything();
  }
  return 0;
}
