// Terminal key sequences: ECMA-48 CSI and SS3 forms with xterm's modifier
// parameter, the rxvt and Linux console variants, Esc-prefixed Alt keys, and
// UTF-8 characters.

#include "platform/key_sequences.h"

#include <array>

namespace quire {
namespace {

constexpr uint8_t Esc = 0x1B;

// The largest control sequence we wait for; anything longer is noise.
constexpr std::size_t MaxSequenceLength = 32;

// The scan codes of one key, by the modifier held with it. The first table row, F1, gives 59
// alone, 84 with Shift, 94 with Ctrl and 104 with Alt.
struct PcForms {
  uint8_t Plain;
  uint8_t Shift;
  uint8_t Ctrl;
  uint8_t Alt;
};

// Indexed by TerminalKey. Shift leaves the arrows and the editing keys as
// they are, as the PC keyboard does.
constexpr std::array<PcForms, 23> PcFormsOf = {{
    {59, 84, 94, 104},  {60, 85, 95, 105},    {61, 86, 96, 106},
    {62, 87, 97, 107},  {63, 88, 98, 108},    {64, 89, 99, 109},
    {65, 90, 100, 110}, {66, 91, 101, 111},   {67, 92, 102, 112},
    {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151}, {72, 72, 141, 152},   {73, 73, 132, 153},
    {75, 75, 115, 155}, {77, 77, 116, 157},   {79, 79, 117, 159},
    {80, 80, 145, 160}, {81, 81, 118, 161},   {82, 82, 146, 162},
    {83, 83, 147, 163}, {15, 15, 148, 165},
}};

// Alt with a character: the scan code of its key on the PC keyboard.
uint8_t AltScanCode(uint8_t c) {
  static constexpr std::string_view Top = "qwertyuiop";     // 16-25
  static constexpr std::string_view Home = "asdfghjkl";     // 30-38
  static constexpr std::string_view Bottom = "zxcvbnm";     // 44-50
  static constexpr std::string_view Digits = "1234567890";  // 120-129
  // Alt with Shift and a letter is the same key, so capitals share the code of the small letter.
  if (c >= 'A' && c <= 'Z') {
    c = static_cast<uint8_t>(c - 'A' + 'a');
  }
  std::size_t at;
  if ((at = Top.find(static_cast<char>(c))) != std::string_view::npos) {
    return static_cast<uint8_t>(16 + at);
  }
  if ((at = Home.find(static_cast<char>(c))) != std::string_view::npos) {
    return static_cast<uint8_t>(30 + at);
  }
  if ((at = Bottom.find(static_cast<char>(c))) != std::string_view::npos) {
    return static_cast<uint8_t>(44 + at);
  }
  if ((at = Digits.find(static_cast<char>(c))) != std::string_view::npos) {
    return static_cast<uint8_t>(120 + at);
  }
  switch (c) {
    case '-':
      return 130;
    case '=':
      return 131;
    case '[':
      return 26;
    case ']':
      return 27;
    case ';':
      return 39;
    case '\'':
      return 40;
    case '`':
      return 41;
    case '\\':
      return 43;
    case ',':
      return 51;
    case '.':
      return 52;
    case '/':
      return 53;
    case 13:
      return 28;
    case 8:
    case 127:
      return 14;
    default:
      // 0 tells DecodeEscape that Alt has no form with this character.
      return 0;
  }
}

PcKey AsciiKey(uint8_t c) {
  if (c == 127) {
    return {.Ascii = 8};  // Most terminals send DEL for Backspace.
  }
  if (c == 0) {
    return {.Ascii = 0, .ScanCode = 3};  // Ctrl+@, as the PC gives it.
  }
  return {.Ascii = c};
}

// Incomplete means that the bytes ended before the sequence did; Known names a TerminalKey with
// modifiers; Unknown is a stretch of Length bytes to skip; Direct already holds the finished key.
enum class Parse : uint8_t { Incomplete, Known, Unknown, Direct };

// A default Parsed is Incomplete with Length 0, which is why the parsers return {} when they need
// more bytes.
struct Parsed {
  Parse State = Parse::Incomplete;
  std::size_t Length = 0;
  TerminalKey Key = TerminalKey::F1;
  uint8_t Modifiers = 0;
  PcKey Direct = {};  // For Parse::Direct: a plain character key.
};

Parsed KnownKey(std::size_t length, TerminalKey key, uint8_t modifiers) {
  return {.State = Parse::Known,
          .Length = length,
          .Key = key,
          .Modifiers = modifiers};
}

Parsed UnknownSequence(std::size_t length) {
  return {.State = Parse::Unknown, .Length = length};
}

// `key` and `extraModifiers` are written only on a match. Numbers the table leaves out, such as 16
// or 22, give false. The extra modifiers are combined with those of the sequence: 25 stands for F1
// with Shift, which ends up as scan code 84.
bool IsNumberKey(int number, TerminalKey* key, uint8_t* extraModifiers) {
  struct NumberKey {
    int Number;
    TerminalKey Key;
    uint8_t Modifiers;
  };
  // VT220 numbering; 25-34 are F13-F20, which xterm and the Linux console
  // send for Shift+F1-F8.
  static constexpr NumberKey Table[] = {
      {1, TerminalKey::Home, 0},
      {2, TerminalKey::Ins, 0},
      {3, TerminalKey::Del, 0},
      {4, TerminalKey::End, 0},
      {5, TerminalKey::PgUp, 0},
      {6, TerminalKey::PgDn, 0},
      {7, TerminalKey::Home, 0},
      {8, TerminalKey::End, 0},
      {11, TerminalKey::F1, 0},
      {12, TerminalKey::F2, 0},
      {13, TerminalKey::F3, 0},
      {14, TerminalKey::F4, 0},
      {15, TerminalKey::F5, 0},
      {17, TerminalKey::F6, 0},
      {18, TerminalKey::F7, 0},
      {19, TerminalKey::F8, 0},
      {20, TerminalKey::F9, 0},
      {21, TerminalKey::F10, 0},
      {23, TerminalKey::F11, 0},
      {24, TerminalKey::F12, 0},
      {25, TerminalKey::F1, ShiftModifier},
      {26, TerminalKey::F2, ShiftModifier},
      {28, TerminalKey::F3, ShiftModifier},
      {29, TerminalKey::F4, ShiftModifier},
      {31, TerminalKey::F5, ShiftModifier},
      {32, TerminalKey::F6, ShiftModifier},
      {33, TerminalKey::F7, ShiftModifier},
      {34, TerminalKey::F8, ShiftModifier},
  };
  for (const NumberKey& entry : Table) {
    if (entry.Number == number) {
      *key = entry.Key;
      *extraModifiers = entry.Modifiers;
      return true;
    }
  }
  return false;
}

// The key a final letter names in CSI and SS3 forms.
bool IsLetterKey(uint8_t final, TerminalKey* key) {
  switch (final) {
    case 'A':
      *key = TerminalKey::Up;
      return true;
    case 'B':
      *key = TerminalKey::Down;
      return true;
    case 'C':
      *key = TerminalKey::Right;
      return true;
    case 'D':
      *key = TerminalKey::Left;
      return true;
    case 'H':
      *key = TerminalKey::Home;
      return true;
    case 'F':
      *key = TerminalKey::End;
      return true;
    case 'P':
      *key = TerminalKey::F1;
      return true;
    case 'Q':
      *key = TerminalKey::F2;
      return true;
    case 'R':
      *key = TerminalKey::F3;
      return true;
    case 'S':
      *key = TerminalKey::F4;
      return true;
    default:
      return false;
  }
}

// rxvt's lower-case arrows: Shift in CSI form, Ctrl in SS3 form.
bool IsRxvtArrow(uint8_t final, TerminalKey* key) {
  switch (final) {
    case 'a':
      *key = TerminalKey::Up;
      return true;
    case 'b':
      *key = TerminalKey::Down;
      return true;
    case 'c':
      *key = TerminalKey::Right;
      return true;
    case 'd':
      *key = TerminalKey::Left;
      return true;
    default:
      return false;
  }
}

// The parameter is 1 plus a bit mask, so 5 gives 4, which is xterm's Ctrl. The result is used
// directly as modifier flags, so the modifier constants must keep xterm's bit values. A parameter
// outside 2 to 16 counts as no modifier.
uint8_t ModifiersFromParameter(int parameter) {
  if (parameter < 2 || parameter > 16) {
    return 0;
  }
  return static_cast<uint8_t>(parameter - 1);
}

// Numbers of a parameter string such as "15;5"; false for anything else
// (private markers, sub-parameters, more than two numbers).
bool ReadParameters(std::string_view text, int* first, int* second) {
  // -1 marks a number that was not given, which becomes 1 at the end: "15;5" gives 15 and 5, ";5"
  // gives 1 and 5, and an empty string gives 1 and 1.
  int values[2] = {-1, -1};
  int index = 0;
  for (char c : text) {
    if (c == ';') {
      // Refused before a third number could index past the array.
      if (++index > 1) {
        return false;
      }
    } else if (c >= '0' && c <= '9') {
      int& value = values[index];
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // Checked after each digit, so that a long run of digits cannot overflow the int.
      if (value > 1000) {
        return false;
      }
    } else {
      return false;
    }
  }
  *first = values[0] < 0 ? 1 : values[0];
  *second = values[1] < 0 ? 1 : values[1];
  return true;
}

// `bytes` must start with Esc [, and lengths count from that Esc. Parameter bytes are collected
// first, then intermediate bytes, then one final byte that decides the meaning. Esc [ 1 ; 5 A has
// the parameters "1;5" and the final A, so it is Up with Ctrl, 6 bytes long.
Parsed ParseCsi(std::string_view bytes) {
  // The Linux console's F1-F5: Esc [ [ A .. E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) {
      return {};
    }
    uint8_t letter = static_cast<uint8_t>(bytes[3]);
    if (letter >= 'A' && letter <= 'E') {
      // The cast relies on F1 to F5 being the first five values of TerminalKey, in order.
      return KnownKey(4, static_cast<TerminalKey>(letter - 'A'), 0);
    }
    return UnknownSequence(4);
  }
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
    ++i;
  }
  std::string_view parameters = bytes.substr(2, i - 2);
  // rxvt ends modified editing keys with '$', which is otherwise an
  // intermediate byte.
  bool rxvtShift = i < bytes.size() && bytes[i] == '$' && !parameters.empty();
  // With the '$' of Esc [ 3 $ skipped as an intermediate byte, the parser would go on waiting for
  // a final byte; kept as the final, it gives Del with Shift.
  if (!rxvtShift) {
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) {
      ++i;
    }
  }
  // The bytes ran out before a final byte. Past the length limit the whole stretch is given up, or
  // a stream without a final byte would hold back every later key.
  if (i >= bytes.size()) {
    return i >= MaxSequenceLength ? UnknownSequence(i) : Parsed{};
  }
  uint8_t final = static_cast<uint8_t>(bytes[i]);
  std::size_t length = i + 1;
  // For Esc [ 1 Esc the length is 3, so the second Esc can start a sequence of its own. '$' lies
  // below 0x40 and has to be let through here.
  if (!rxvtShift && (final < 0x40 || final > 0x7E)) {
    return UnknownSequence(i);  // Broken off: leave the byte to decode anew.
  }
  int first = 1;
  int second = 1;
  // The sequence is complete but not a key, so it is skipped whole; otherwise the tail of Esc [ ?
  // 1 ; 2 c would arrive as typed characters.
  if (!ReadParameters(parameters, &first, &second)) {
    return UnknownSequence(length);
  }
  uint8_t modifiers = ModifiersFromParameter(second);
  TerminalKey key;
  uint8_t extra = 0;
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@':
      if (!IsNumberKey(first, &key, &extra)) {
        return UnknownSequence(length);
      }
      if (final == '$') {
        extra |= ShiftModifier;
      } else if (final == '^') {
        extra |= CtrlModifier;
      } else if (final == '@') {
        extra |= CtrlModifier | ShiftModifier;
      }
      // Modifiers from the parameter, the number table and the final byte add up: Esc [ 25 ^ is F1
      // with Shift from the table and Ctrl from '^', and PcKeyFor then prefers Ctrl.
      return KnownKey(length, key, modifiers | extra);
    case 'Z':
      return KnownKey(length, TerminalKey::BackTab, 0);
    default:
      break;
  }
  // For letter finals the first number is not looked at; only the second carries a modifier.
  if (IsLetterKey(final, &key)) {
    return KnownKey(length, key, modifiers);
  }
  if (IsRxvtArrow(final, &key)) {
    return KnownKey(length, key, ShiftModifier);
  }
  return UnknownSequence(length);
}

// Like ParseCsi, this expects the two opening bytes, Esc O, to be present and counts lengths from
// the Esc.
Parsed ParseSs3(std::string_view bytes) {
  std::size_t i = 2;
  // Some xterm versions put the modifier here: Esc O 5 P.
  int modifier = 1;
  // At most two digits are taken, at positions 2 and 3. The first replaces the default 1 instead
  // of extending it, so Esc O 5 P has modifier 5 and is F1 with Ctrl.
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i < 4) {
    modifier = (i == 2 ? 0 : modifier * 10) + (bytes[i] - '0');
    ++i;
  }
  if (i >= bytes.size()) {
    return {};
  }
  uint8_t final = static_cast<uint8_t>(bytes[i]);
  std::size_t length = i + 1;
  TerminalKey key;
  if (IsLetterKey(final, &key)) {
    return KnownKey(length, key, ModifiersFromParameter(modifier));
  }
  if (IsRxvtArrow(final, &key)) {
    return KnownKey(length, key, CtrlModifier);
  }
  // The keypad in application mode.
  if (final == 'M') {
    return {.State = Parse::Direct, .Length = length, .Direct = {.Ascii = 13}};
  }
  static constexpr std::string_view Keypad = "*+,-./0123456789";
  // The 16 letters from 'j' to 'y' match the 16 characters of Keypad by position: 'p' is 6 places
  // after 'j' and gives '0'.
  if (final >= 'j' && final <= 'y') {
    return {.State = Parse::Direct,
            .Length = length,
            .Direct = {.Ascii = static_cast<uint8_t>(Keypad[final - 'j'])}};
  }
  return UnknownSequence(length);
}

Parsed ParseSequence(std::string_view bytes) {
  if (bytes.size() < 2) {
    return {};
  }
  if (bytes[1] == '[') {
    return ParseCsi(bytes);
  }
  if (bytes[1] == 'O') {
    return ParseSs3(bytes);
  }
  return UnknownSequence(1);
}

DecodedKey AsKey(std::size_t length, PcKey key) {
  return {.Result = DecodeResult::Key, .Length = length, .Key = key};
}

DecodedKey Ignore(std::size_t length) {
  return {.Result = DecodeResult::Ignored, .Length = length};
}

// Callers must deal with Parse::Incomplete first: it would become an ignored key of length 0, and
// a caller that erases Length bytes would never move on. Direct keys take no modifiers, so Alt
// with a keypad digit gives the plain digit.
DecodedKey FromParsed(const Parsed& parsed, uint8_t extraModifiers) {
  switch (parsed.State) {
    case Parse::Known:
      return AsKey(parsed.Length,
                   PcKeyFor(parsed.Key, parsed.Modifiers | extraModifiers));
    case Parse::Direct:
      return AsKey(parsed.Length, parsed.Direct);
    default:
      return Ignore(parsed.Length);
  }
}

// Tries the meanings of an Esc in order: the terminal's own sequences, a lone Esc, the built-in
// CSI and SS3 forms, a doubled Esc, and last Alt with a character. An empty DecodedKey asks for
// more bytes, and is returned only while `moreMayFollow` is true.
DecodedKey DecodeEscape(std::string_view bytes, bool moreMayFollow,
                        const std::vector<KeySequence>& terminalSequences) {
  const KeySequence* longest = nullptr;
  bool prefixOfOne = false;
  for (const KeySequence& sequence : terminalSequences) {
    // An entry of a single Esc would match the start of every sequence.
    if (sequence.Bytes.size() < 2) {
      continue;
    }
    if (bytes.starts_with(sequence.Bytes)) {
      // When one entry is the start of another, the longer match wins, so that its tail is not
      // left over as typed text.
      if (longest == nullptr || sequence.Bytes.size() > longest->Bytes.size()) {
        longest = &sequence;
      }
    } else if (std::string_view(sequence.Bytes).starts_with(bytes)) {
      // What has arrived could still grow into this entry, which matters below only if nothing
      // matches in full.
      prefixOfOne = true;
    }
  }
  if (longest != nullptr) {
    return AsKey(longest->Bytes.size(),
                 PcKeyFor(longest->Key, longest->Modifiers));
  }
  if (bytes.size() == 1) {
    return moreMayFollow ? DecodedKey{} : AsKey(1, {.Ascii = Esc});
  }
  uint8_t second = static_cast<uint8_t>(bytes[1]);
  if (second == '[' || second == 'O') {
    Parsed parsed = ParseSequence(bytes);
    if (parsed.State == Parse::Known || parsed.State == Parse::Direct) {
      return FromParsed(parsed, 0);
    }
    // A form the built-in parser does not know may still be the beginning of one of the terminal's
    // own sequences, so that is waited for before it is ignored.
    if (moreMayFollow && (prefixOfOne || parsed.State == Parse::Incomplete)) {
      return {};
    }
    if (parsed.State == Parse::Unknown) {
      return Ignore(parsed.Length);
    }
    // The rest never came: Esc and one character is Alt with it; a longer
    // cut-off sequence means nothing.
    if (bytes.size() == 2) {
      // Alt+[ gives 26 here, and Alt+O gives 24, as 'o' is at position 8 of Top.
      return AsKey(2, {.ScanCode = AltScanCode(second)});
    }
    return Ignore(bytes.size());
  }
  if (second == Esc) {
    // rxvt sends Alt with a special key as Esc and the key's sequence.
    if (bytes.size() == 2) {
      // Once nothing more can follow, only the first Esc is consumed; the second is decoded by the
      // next call.
      return moreMayFollow ? DecodedKey{} : AsKey(1, {.Ascii = Esc});
    }
    if (bytes[2] == '[' || bytes[2] == 'O') {
      Parsed parsed = ParseSequence(bytes.substr(1));
      if (parsed.State == Parse::Incomplete) {
        return moreMayFollow ? DecodedKey{} : Ignore(bytes.size());
      }
      // Counts the leading Esc that substr(1) cut off: Esc Esc [ A parses as 3 bytes, consumes 4
      // and is Up with Alt, scan code 152.
      parsed.Length += 1;
      return FromParsed(parsed, AltModifier);
    }
    // With Esc Esc x the first Esc is a key of its own, and the next call sees Esc x as Alt+x.
    return AsKey(1, {.Ascii = Esc});
  }
  if (prefixOfOne && moreMayFollow) {
    return {};
  }
  uint8_t scanCode = AltScanCode(second);
  if (scanCode != 0) {
    return AsKey(2, {.ScanCode = scanCode});
  }
  // No Alt form on the PC: the Esc stands alone and the byte after it is
  // decoded on its own.
  return AsKey(1, {.Ascii = Esc});
}

// The lead byte gives the length and the top bits, and each following byte adds 6 more: C3 A9
// gives 3, then 3 * 64 + 0x29 = 0xE9. Bytes that cannot begin a character, including stray
// continuation bytes, are skipped one at a time.
DecodedKey DecodeUtf8(std::string_view bytes, bool moreMayFollow) {
  uint8_t lead = static_cast<uint8_t>(bytes[0]);
  std::size_t length;
  char32_t codePoint;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return Ignore(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) {
      return moreMayFollow ? DecodedKey{} : Ignore(bytes.size());
    }
    uint8_t next = static_cast<uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) {
      // The byte that broke the character off is not consumed: in C3 41 only C3 is dropped, and 41
      // is then decoded as 'A'.
      return Ignore(i);
    }
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Indexed by length: the smallest code point that needs so many bytes. E0 80 AF decodes to 0x2F,
  // below 0x800, and is refused as an overlong form; surrogates and values past the end of Unicode
  // are refused too.
  static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < Smallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return Ignore(length);
  }
  return {.Result = DecodeResult::CodePoint,
          .Length = length,
          .CodePoint = codePoint};
}

}  // namespace

// The PC reports one form for each key, so of several modifiers one wins: Alt or Meta before Ctrl,
// Ctrl before Shift. `key` indexes PcFormsOf directly, so the table must keep the order of
// TerminalKey.
PcKey PcKeyFor(TerminalKey key, uint8_t modifiers) {
  const PcForms& forms = PcFormsOf[static_cast<std::size_t>(key)];
  uint8_t scanCode = forms.Plain;
  if ((modifiers & (AltModifier | MetaModifier)) != 0) {
    scanCode = forms.Alt;
  } else if ((modifiers & CtrlModifier) != 0) {
    scanCode = forms.Ctrl;
  } else if ((modifiers & ShiftModifier) != 0) {
    scanCode = forms.Shift;
  }
  return {.Ascii = 0, .ScanCode = scanCode};
}

// Decodes one item from the front of `bytes`; the caller removes Length bytes and calls again for
// the rest. With `moreMayFollow` false, input that is not empty always yields a result of at least
// one byte, so a caller that has stopped waiting gets through its buffer.
DecodedKey DecodeKeyBytes(std::string_view bytes, bool moreMayFollow,
                          const std::vector<KeySequence>& terminalSequences) {
  if (bytes.empty()) {
    return {};
  }
  uint8_t first = static_cast<uint8_t>(bytes[0]);
  if (first == Esc) {
    return DecodeEscape(bytes, moreMayFollow, terminalSequences);
  }
  // Control characters take this way as well, so Ctrl+C arrives as the plain key 3.
  if (first < 0x80) {
    return AsKey(1, AsciiKey(first));
  }
  return DecodeUtf8(bytes, moreMayFollow);
}

}  // namespace quire
