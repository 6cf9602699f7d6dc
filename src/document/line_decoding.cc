#include "document/line_decoding.h"

#include <algorithm>

#include "document/document_header.h"

namespace quire {
namespace {

// Reads one unit (a raw byte or a NUL, NUL, digit escape) at run.Next into
// `value`. Returns false at the line's carriage return, and for an escape
// that the carriage return cuts short, whose two NULs are passed over so
// that Next lands on the carriage return. Next - start stays ByteCount.
bool ReadUnit(Run& run, uint8_t& value) {
  const std::size_t p = run.Next;
  if (p >= TextStoreSize || TextStore[p] == CarriageReturn) {
    return false;
  }
  if (TextStore[p] == NulByte && p + 1 < TextStoreSize &&
      TextStore[p + 1] == NulByte) {
    if (p + 2 >= TextStoreSize || TextStore[p + 2] == CarriageReturn) {
      run.Next = static_cast<uint16_t>(p + 2);
      run.ByteCount += 2;
      return false;
    }
    value = EscapedByte(TextStore[p + 2]);
    run.Next = static_cast<uint16_t>(p + 3);
    run.ByteCount += 3;
    return true;
  }
  value = TextStore[p];
  run.Next = static_cast<uint16_t>(p + 1);
  run.ByteCount += 1;
  return true;
}

void DecodeRuns(std::size_t p, bool escForm, std::string& text) {
  while (p < TextStoreSize && TextStore[p] != CarriageReturn &&
         text.size() < MaxLineLength) {
    const Run run = ReadRun(static_cast<uint16_t>(p), escForm);
    const std::size_t room = MaxLineLength - text.size();
    text.append(std::min<std::size_t>(run.Count, room),
                static_cast<char>(Printable(run.Character)));
    p = run.Next;
  }
}

void DecodePlain(std::size_t p, bool fragments, bool keepStyleCodes,
                 std::string& text) {
  for (; p < TextStoreSize && text.size() < MaxLineLength; ++p) {
    const uint8_t b = TextStore[p];
    if (b == CarriageReturn) {
      break;
    }
    if (b == Tab) {
      text.append(TabWidth, ' ');
    } else if (fragments && IsFragmentCode(b)) {
      text.append(FragmentTable[b - FirstFragmentCode].View());
    } else if (IsStyleCode(b)) {
      if (keepStyleCodes) {
        text.push_back(static_cast<char>(b));
      }
    } else {
      text.push_back(static_cast<char>(b));
    }
  }
  if (text.size() > MaxLineLength) {
    text.resize(MaxLineLength);
  }
}

}  // namespace

bool IsStyleCode(uint8_t byte) {
  switch (byte) {
    case UnderlineOn:
    case UnderlineOff:
    case BoldOff:
    case BoldOn:
    case ItalicOn:
    case ItalicOff:
      return true;
    default:
      return false;
  }
}

uint8_t EscapedByte(uint8_t digit) {
  switch (digit) {
    case EscapeDigitTab:
      return Tab;
    case EscapeDigitLineFeed:
      return 10;
    case EscapeDigitCarriageReturn:
      return CarriageReturn;
    case EscapeDigit26:
      return 26;
    case EscapeDigitEsc:
      return EscByte;
    default:
      return 0;
  }
}

Run ReadRun(uint16_t position, bool escForm) {
  Run run;
  run.Next = position;
  if (escForm && !ReadUnit(run, run.Attr)) {
    return run;
  }
  if (!ReadUnit(run, run.Character)) {
    return run;
  }
  // A run whose count the carriage return cuts off repeats nothing.
  if (!ReadUnit(run, run.Count)) {
    run.Count = 0;
  }
  return run;
}

bool GetLineTextInto(uint16_t line, bool keepStyleCodes, std::string& text) {
  text.clear();
  if (line == 0 || line > LineCount) {
    return false;
  }
  std::size_t p = LineStart(line);
  if (p >= TextStoreSize) {
    return false;
  }
  // The line kind is decided before the literal marker, so 0x01 followed by
  // ESC or NUL is a literal plain line.
  const uint8_t first = TextStore[p];
  if (first == EscByte || first == NulByte) {
    DecodeRuns(p + 1, first == EscByte, text);
    return true;
  }
  bool fragments = Header.Compressed != 0;
  if (fragments && first == LiteralMarker) {
    fragments = false;
    ++p;
  }
  DecodePlain(p, fragments, keepStyleCodes, text);
  return false;
}

LineText GetLineText(uint16_t line, bool keepStyleCodes) {
  LineText result;
  result.Text.reserve(MaxLineLength);
  result.AttributeCoded = GetLineTextInto(line, keepStyleCodes, result.Text);
  return result;
}

}  // namespace quire
