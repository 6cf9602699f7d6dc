#include "document/line_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/code_page_437.h"
#include "document/document_header.h"
#include "document/glyph_table.h"

namespace quire {
namespace {

// Reads one unit (a raw byte or a NUL, NUL, digit escape) at run.Next into
// `value`. Returns false at the line's carriage return, and for an escape
// that the carriage return cuts short, whose two NULs are passed over so
// that Next lands on the carriage return. Next - start stays ByteCount.
bool ReadUnit(const TextStoreBlock& store, Run& run, uint8_t& value) {
  const std::size_t p = run.Next;
  if (p >= TextStoreSize || store[p] == CarriageReturn) {
    return false;
  }
  if (store[p] == NulByte && p + 1 < TextStoreSize && store[p + 1] == NulByte) {
    if (p + 2 >= TextStoreSize || store[p + 2] == CarriageReturn) {
      run.Next = static_cast<uint16_t>(p + 2);
      run.ByteCount += 2;
      return false;
    }
    value = EscapedByte(store[p + 2]);
    run.Next = static_cast<uint16_t>(p + 3);
    run.ByteCount += 3;
    return true;
  }
  value = store[p];
  run.Next = static_cast<uint16_t>(p + 1);
  run.ByteCount += 1;
  return true;
}

void DecodeRuns(const TextStoreBlock& store, std::size_t p, bool escForm,
                bool controlsKept, std::string& text) {
  while (p < TextStoreSize && store[p] != CarriageReturn &&
         text.size() < MaxLineLength) {
    const Run run = ReadRun(store, static_cast<uint16_t>(p), escForm);
    const std::size_t room = MaxLineLength - text.size();
    text.append(std::min<std::size_t>(run.Count, room),
                static_cast<char>(controlsKept ? run.Character
                                               : Printable(run.Character)));
    p = run.Next;
  }
}

// How DecodePlain treats each byte; fragment codes count only when the line
// may hold them.
enum ByteClass : uint8_t {
  Ordinary,
  LineEnd,
  TabByte,
  Style,
  Fragment,
  GlyphEscapeByte
};

constexpr std::array<ByteClass, 256> MakeByteClasses(bool fragments,
                                                     bool glyphs = false) {
  std::array<ByteClass, 256> classes = {};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (byte == CarriageReturn) {
      classes[b] = LineEnd;
    } else if (byte == Tab) {
      classes[b] = TabByte;
    } else if (IsStyleCode(byte)) {
      classes[b] = Style;
    } else if (fragments && IsFragmentCode(byte)) {
      classes[b] = Fragment;
    } else if (glyphs &&
               (byte == CharacterEscape || byte == ShortGlyphReference ||
                byte == LongGlyphReference)) {
      classes[b] = GlyphEscapeByte;
    } else {
      classes[b] = Ordinary;
    }
  }
  return classes;
}

constexpr std::array<ByteClass, 256> PlainClasses = MakeByteClasses(false);
constexpr std::array<ByteClass, 256> CompressedClasses = MakeByteClasses(true);
constexpr std::array<ByteClass, 256> PlainGlyphClasses =
    MakeByteClasses(false, true);
constexpr std::array<ByteClass, 256> CompressedGlyphClasses =
    MakeByteClasses(true, true);

// Decodes into a buffer on the stack and hands the string one copy: the
// search decodes every line of the book, so this is its hot loop. The buffer
// has room for the longest expansion that can start below MaxLineLength.
// In a book with a glyph table, a glyph is its stand-in's first character
// in the text (a blank after it for a wide one's right half) and its number
// in `glyphs`, which stays empty for a line that shows none.
void DecodePlain(const StoredLine& stored, std::size_t p, bool fragments,
                 bool keepStyleCodes, std::string& text,
                 std::vector<GlyphCell>* glyphs) {
  const TextStoreBlock& store = *stored.Store;
  const bool glyphBook = BookHasGlyphTable;
  const std::array<ByteClass, 256>& classes =
      glyphBook ? (fragments ? CompressedGlyphClasses : PlainGlyphClasses)
                : (fragments ? CompressedClasses : PlainClasses);
  GlyphCell cells[MaxLineLength + TabWidth];
  std::size_t filled = 0;  // Of cells; none at all while no glyph was met.
  char buffer[MaxLineLength + TabWidth];
  std::size_t n = 0;
  for (; p < TextStoreSize && n < MaxLineLength; ++p) {
    const uint8_t b = store[p];
    switch (classes[b]) {
      case Ordinary:
        buffer[n++] = static_cast<char>(b);
        break;
      case LineEnd:
        p = TextStoreSize;
        break;
      case TabByte:
        std::memset(buffer + n, ' ', TabWidth);
        n += TabWidth;
        break;
      case Style:
        if (keepStyleCodes) {
          buffer[n++] = static_cast<char>(b);
        }
        break;
      case Fragment: {
        const FragmentEntry& entry = (*stored.Fragments)[b - FirstFragmentCode];
        const std::size_t length = entry.Length <= 6 ? entry.Length : 6;
        std::memcpy(buffer + n, entry.Chars, length);
        n += length;
        break;
      }
      case GlyphEscapeByte: {
        const GlyphEscape escape = ReadGlyphEscape(
            std::span<const uint8_t>(store.data() + p, TextStoreSize - p));
        if (escape.Length == 0) {
          buffer[n++] = static_cast<char>(b);
          break;
        }
        p += escape.Length - 1;
        const BookGlyph* glyph = GlyphOfCell(escape.Glyph);
        if (escape.Glyph == NoGlyph || glyph == nullptr) {
          buffer[n++] = static_cast<char>(
              escape.Glyph == NoGlyph ? escape.Character : '?');
          break;
        }
        std::fill(cells + filled, cells + n, NoGlyph);
        cells[n] = escape.Glyph;
        buffer[n++] = glyph->StandIn[0];
        if (glyph->Width == 2) {
          cells[n] = escape.Glyph | SecondHalfOfGlyph;
          buffer[n++] = ' ';
        }
        filled = n;
        break;
      }
    }
  }
  n = std::min(n, MaxLineLength);
  text.assign(buffer, n);
  if (glyphs != nullptr && filled > 0) {
    std::fill(cells + std::min(filled, n), cells + n, NoGlyph);
    glyphs->assign(cells, cells + n);
  }
}

}  // namespace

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

Run ReadRun(const TextStoreBlock& store, uint16_t position, bool escForm) {
  Run run;
  run.Next = position;
  if (escForm && !ReadUnit(store, run, run.Attr)) {
    return run;
  }
  if (!ReadUnit(store, run, run.Character)) {
    return run;
  }
  // A run whose count the carriage return cuts off repeats nothing.
  if (!ReadUnit(store, run, run.Count)) {
    run.Count = 0;
  }
  return run;
}

namespace {

bool DecodeLine(uint32_t line, bool keepStyleCodes, bool controlsKept,
                std::string& text, std::vector<GlyphCell>* glyphs) {
  text.clear();
  if (glyphs != nullptr) {
    glyphs->clear();
  }
  if (line == 0 || line > LineCount) {
    return false;
  }
  const StoredLine stored = LocateLine(line);
  std::size_t p = stored.Start;
  if (p >= TextStoreSize) {
    return false;
  }
  // The line kind is decided before the literal marker, so 0x01 followed by
  // ESC or NUL is a literal plain line.
  const uint8_t first = (*stored.Store)[p];
  if (first == EscByte || first == NulByte) {
    DecodeRuns(*stored.Store, p + 1, first == EscByte, controlsKept, text);
    return true;
  }
  bool fragments = stored.Compressed;
  if (fragments && first == LiteralMarker) {
    fragments = false;
    ++p;
  }
  DecodePlain(stored, p, fragments, keepStyleCodes, text, glyphs);
  return false;
}

}  // namespace

bool GetLineTextInto(uint32_t line, bool keepStyleCodes, std::string& text) {
  return DecodeLine(line, keepStyleCodes, false, text, nullptr);
}

bool GetLineTextInto(uint32_t line, bool keepStyleCodes, std::string& text,
                     std::vector<GlyphCell>& glyphs) {
  return DecodeLine(line, keepStyleCodes, false, text, &glyphs);
}

bool GetLineGlyphsInto(uint32_t line, std::string& text) {
  return DecodeLine(line, true, true, text, nullptr);
}

bool GetLineGlyphsInto(uint32_t line, std::string& text,
                       std::vector<GlyphCell>& glyphs) {
  return DecodeLine(line, true, true, text, &glyphs);
}

// The bit of TextScan::Shows that ends a line's scan.
constexpr uint8_t LineEndBit = 0x80;
static_assert(MaxScanCharacters < 8);

TextScan ScanForCharacters(std::string_view characters,
                           const FragmentTableBlock& fragments) {
  TextScan scan;
  const std::size_t count = std::min(characters.size(), MaxScanCharacters);
  for (std::size_t k = 0; k < count; ++k) {
    const auto character = static_cast<uint8_t>(characters[k]);
    const auto bit = static_cast<uint8_t>(1u << k);
    scan.Shows[character] |= bit;
    scan.Shows[LowerCased(character)] |= bit;
    scan.All |= bit;
  }
  // A fragment shows what its characters show as bytes of their own: one
  // pass over the table, whatever the number of characters.
  const std::array<uint8_t, 256> direct = scan.Shows;
  for (std::size_t f = 0; f < fragments.size(); ++f) {
    uint8_t bits = 0;
    for (char c : fragments[f].View()) {
      bits |= direct[static_cast<uint8_t>(c)];
    }
    scan.Shows[FirstFragmentCode + f] |= bits;
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (characters[k] == ' ') {
      scan.Shows[Tab] |= static_cast<uint8_t>(1u << k);
    }
  }
  // No decoded plain line holds its carriage return.
  scan.Shows[CarriageReturn] = LineEndBit;
  return scan;
}

bool LineMayShow(uint32_t line, const TextScan& scan) {
  if (line == 0 || line > LineCount) {
    return false;
  }
  const StoredLine stored = LocateLine(line);
  const TextStoreBlock& store = *stored.Store;
  std::size_t p = stored.Start;
  if (p >= TextStoreSize) {
    return false;
  }
  if (store[p] == EscByte || store[p] == NulByte) {
    return true;
  }
  // Every byte's bits are taken, the line end's too, without a branch on
  // them: on ordinary text half the bytes show a character looked for.
  uint8_t seen = 0;
  uint8_t bits = 0;
  while (!(bits & LineEndBit) && p < TextStoreSize) {
    bits = scan.Shows[store[p++]];
    seen |= bits;
  }
  return (seen & scan.All) == scan.All;
}

LineText GetLineText(uint32_t line, bool keepStyleCodes) {
  LineText result;
  result.Text.reserve(MaxLineLength);
  result.AttributeCoded = GetLineTextInto(line, keepStyleCodes, result.Text);
  return result;
}

}  // namespace quire
