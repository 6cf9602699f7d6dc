/*
 * Checks DecodeKeyBytes against literal byte strings, with no terminal involved. Three tables hold
 * the rows for whole keys, cut-off sequences and dropped sequences, and a test loops over each
 * one, comparing the result kind and the number of bytes used, plus the key where one is expected.
 * Single tests then cover a lone Esc, characters outside ASCII, sequences supplied by the terminal
 * description, and a buffer holding several keys. The shared prefix strings and the two key
 * builders keep the rows short, and the tables are built from them at start-up.
 */
#include "platform/key_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire {
namespace {

const std::string Esc = "\x1b";
// Built from Esc at start-up, so it must stay below it: objects in one source file are initialized
// in the order they are defined. The tables further down depend on these strings in the same way.
const std::string Csi = Esc + "[";
const std::string Ss3 = Esc + "O";
const std::vector<KeySequence> NoTerminalSequences;

constexpr PcKey Ascii(uint8_t c) {
  return {.Ascii = c};
}
// A key without a character has Ascii 0 and is told apart by its scan code alone, so Scan(72) is
// Up while Ascii(72) would be the letter H.
constexpr PcKey Scan(uint8_t code) {
  return {.Ascii = 0, .ScanCode = code};
}

struct KeyCase {
  const char* Name;
  // A std::string rather than a char pointer, because a key may be a zero byte. The CtrlAt row
  // builds it with a count of 1, since converting the literal "\0" would give an empty string.
  std::string Bytes;
  PcKey Expected;
};

// What xterm, tmux (with its default xterm-style keys), rxvt and the Linux
// console send, against the PC's codes.
const KeyCase KeyCases[] = {
    {"XtermF1", Ss3 + "P", Scan(59)},
    {"XtermF4", Ss3 + "S", Scan(62)},
    {"XtermF5", Csi + "15~", Scan(63)},
    {"XtermF10", Csi + "21~", Scan(68)},
    {"XtermF11", Csi + "23~", Scan(133)},
    {"XtermF12", Csi + "24~", Scan(134)},
    {"ShiftF1", Csi + "1;2P", Scan(84)},
    {"ShiftF5", Csi + "15;2~", Scan(88)},
    {"ShiftF10", Csi + "21;2~", Scan(93)},
    {"ShiftF11", Csi + "23;2~", Scan(135)},
    {"ShiftF12", Csi + "24;2~", Scan(136)},
    {"CtrlF1", Csi + "1;5P", Scan(94)},
    {"CtrlF10", Csi + "21;5~", Scan(103)},
    {"CtrlF11", Csi + "23;5~", Scan(137)},
    {"CtrlF12", Csi + "24;5~", Scan(138)},
    {"AltF1", Csi + "1;3P", Scan(104)},
    {"AltF10", Csi + "21;3~", Scan(113)},
    {"AltF11", Csi + "23;3~", Scan(139)},
    {"AltF12", Csi + "24;3~", Scan(140)},
    {"CtrlShiftF2TakesCtrl", Csi + "1;6Q", Scan(95)},
    {"CtrlAltF3TakesAlt", Csi + "1;7R", Scan(106)},
    {"MetaF4IsAlt", Csi + "1;9S", Scan(107)},
    {"OldXtermCtrlF1", Ss3 + "5P", Scan(94)},
    {"UpNormalMode", Csi + "A", Scan(72)},
    {"UpApplicationMode", Ss3 + "A", Scan(72)},
    {"Down", Csi + "B", Scan(80)},
    {"Right", Csi + "C", Scan(77)},
    {"Left", Ss3 + "D", Scan(75)},
    {"ShiftUpIsUp", Csi + "1;2A", Scan(72)},
    {"HomeLetter", Csi + "H", Scan(71)},
    {"HomeSs3", Ss3 + "H", Scan(71)},
    {"HomeNumber", Csi + "1~", Scan(71)},
    {"EndLetter", Csi + "F", Scan(79)},
    {"EndNumber", Csi + "4~", Scan(79)},
    {"Ins", Csi + "2~", Scan(82)},
    {"Del", Csi + "3~", Scan(83)},
    {"PgUp", Csi + "5~", Scan(73)},
    {"PgDn", Csi + "6~", Scan(81)},
    {"CtrlLeft", Csi + "1;5D", Scan(115)},
    {"CtrlRight", Csi + "1;5C", Scan(116)},
    {"CtrlEnd", Csi + "1;5F", Scan(117)},
    {"CtrlHome", Csi + "1;5H", Scan(119)},
    {"CtrlPgUp", Csi + "5;5~", Scan(132)},
    {"CtrlPgDn", Csi + "6;5~", Scan(118)},
    {"CtrlUp", Csi + "1;5A", Scan(141)},
    {"AltDown", Csi + "1;3B", Scan(160)},
    {"ShiftTab", Csi + "Z", Scan(15)},
    {"AltQ", Esc + "q", Scan(16)},
    {"AltP", Esc + "p", Scan(25)},
    {"AltA", Esc + "a", Scan(30)},
    {"AltL", Esc + "l", Scan(38)},
    {"AltZ", Esc + "z", Scan(44)},
    {"AltM", Esc + "m", Scan(50)},
    {"AltShiftXIsAltX", Esc + "X", Scan(45)},
    {"Alt1", Esc + "1", Scan(120)},
    {"Alt0", Esc + "0", Scan(129)},
    {"AltMinus", Esc + "-", Scan(130)},
    {"RxvtHome", Csi + "7~", Scan(71)},
    {"RxvtEnd", Csi + "8~", Scan(79)},
    {"RxvtF1", Csi + "11~", Scan(59)},
    {"RxvtCtrlF1", Csi + "11^", Scan(94)},
    {"RxvtShiftF11", Csi + "23$", Scan(135)},
    {"RxvtCtrlLeft", Ss3 + "d", Scan(115)},
    {"RxvtShiftLeftIsLeft", Csi + "d", Scan(75)},
    {"RxvtAltUp", Esc + Csi + "A", Scan(152)},
    {"RxvtAltF1", Esc + Csi + "11~", Scan(104)},
    {"LinuxConsoleF1", Csi + "[A", Scan(59)},
    {"LinuxConsoleF5", Csi + "[E", Scan(63)},
    {"LinuxConsoleShiftF1", Csi + "25~", Scan(84)},
    {"LinuxConsoleShiftF8", Csi + "34~", Scan(91)},
    {"KeypadEnter", Ss3 + "M", Ascii(13)},
    {"KeypadSeven", Ss3 + "w", Ascii('7')},
    {"Enter", "\r", Ascii(13)},
    {"Tab", "\t", Ascii(9)},
    {"BackspaceAsDel", "\x7f", Ascii(8)},
    {"BackspaceAsCtrlH", "\b", Ascii(8)},
    {"CtrlA", "\x01", Ascii(1)},
    {"CtrlS", "\x13", Ascii(19)},
    {"CtrlZ", "\x1a", Ascii(26)},
    {"CtrlAt", std::string(1, '\0'), Scan(3)},
    {"Letter", "f", Ascii('f')},
    {"Tilde", "~", Ascii('~')},
};

// Each row is decoded with more input still possible, so a complete key has to be recognized at
// once, without the wait. CtrlF1 is Esc [ 1 ; 5 P: the parameter 5 is 1 + 4, which means Ctrl, and
// the answer must be scan code 94 with all 6 bytes used.
TEST(DecodeKeyBytes, MapsTerminalKeysToPcCodes) {
  for (const KeyCase& c : KeyCases) {
    SCOPED_TRACE(c.Name);
    DecodedKey decoded = DecodeKeyBytes(c.Bytes, true, NoTerminalSequences);
    // Stops the whole test, not just this row, because the key fields mean nothing under another
    // result. The trace names the row that failed.
    ASSERT_EQ(DecodeResult::Key, decoded.Result);
    EXPECT_EQ(c.Bytes.size(), decoded.Length);
    EXPECT_EQ(c.Expected.Ascii, decoded.Key.Ascii);
    EXPECT_EQ(c.Expected.ScanCode, decoded.Key.ScanCode);
  }
}

struct CutOffCase {
  const char* Name;
  std::string Bytes;
  DecodeResult WhileMoreMayFollow;
  DecodeResult AfterTheWait;
  std::size_t LengthAfterTheWait;
  // Left empty in rows that end as Ignored. It is compared there too, so a dropped sequence must
  // leave the decoded key at its default.
  PcKey KeyAfterTheWait;
};

// The length tells how much the caller may drop after the wait. Esc [ 1 ; goes as a whole, 4
// bytes, so its tail is not taken for typed text, while Esc Esc uses only 1 and leaves the second
// Esc for the next call.
const CutOffCase CutOffCases[] = {
    {"LoneEscIsEsc", Esc, DecodeResult::NeedMore, DecodeResult::Key, 1,
     Ascii(27)},
    {"EscBracketIsAltBracket", Csi, DecodeResult::NeedMore, DecodeResult::Key,
     2, Scan(26)},
    {"EscOIsAltO", Ss3, DecodeResult::NeedMore, DecodeResult::Key, 2, Scan(24)},
    {"HalfACsiIsDroppedWhole",
     Csi + "1;",
     DecodeResult::NeedMore,
     DecodeResult::Ignored,
     4,
     {}},
    {"TwoEscsAreOneEscAtATime", Esc + Esc, DecodeResult::NeedMore,
     DecodeResult::Key, 1, Ascii(27)},
    {"HalfAUtf8CharacterIsDropped",
     "\xc3",
     DecodeResult::NeedMore,
     DecodeResult::Ignored,
     1,
     {}},
};

TEST(DecodeKeyBytes, WaitsForTheRestThenDecidesWithoutIt) {
  for (const CutOffCase& c : CutOffCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.WhileMoreMayFollow,
              DecodeKeyBytes(c.Bytes, true, NoTerminalSequences).Result);
    // The same bytes again, now with the wait over: only the flag differs, so the decoder must
    // settle on an answer from what it has.
    DecodedKey decoded = DecodeKeyBytes(c.Bytes, false, NoTerminalSequences);
    ASSERT_EQ(c.AfterTheWait, decoded.Result);
    EXPECT_EQ(c.LengthAfterTheWait, decoded.Length);
    EXPECT_EQ(c.KeyAfterTheWait.Ascii, decoded.Key.Ascii);
    EXPECT_EQ(c.KeyAfterTheWait.ScanCode, decoded.Key.ScanCode);
  }
}

struct IgnoredCase {
  const char* Name;
  std::string Bytes;
  std::size_t Length;
};

// Lengths matter most where only part is dropped. Esc [ 1 followed by byte 1 is 4 bytes, of which
// 3 go. The runaway row has no final byte, yet its 2 + 40 = 42 bytes must be dropped instead of
// waited on. The overlong pair loses just its first byte, and the second is then a stray
// continuation byte like the row above.
const IgnoredCase IgnoredCases[] = {
    {"UnknownNumberKey", Csi + "200~", 6},
    {"UnknownFinal", Csi + "5n", 4},
    {"PrivateParameters", Csi + "?1;2c", 7},
    // The control byte is left to decode as a key of its own.
    {"BrokenOffByAControlByte", Csi + "1\x01", 3},
    {"RunawaySequence", Csi + std::string(40, '1'), 42},
    {"StrayContinuationByte", "\x80", 1},
    {"InvalidLeadByte", "\xff", 1},
    {"OverlongUtf8", "\xc0\x80", 1},
    {"EncodedSurrogate", "\xed\xa0\x80", 3},
};

TEST(DecodeKeyBytes, DropsSequencesWithoutAPcKey) {
  for (const IgnoredCase& c : IgnoredCases) {
    SCOPED_TRACE(c.Name);
    DecodedKey decoded = DecodeKeyBytes(c.Bytes, true, NoTerminalSequences);
    EXPECT_EQ(DecodeResult::Ignored, decoded.Result);
    EXPECT_EQ(c.Length, decoded.Length);
  }
}

// The byte after Esc is already there and settles the matter, so no wait is needed even though
// more may follow. Only Esc is used, and the exclamation mark stays for the next call.
TEST(DecodeKeyBytes, EscBeforeAByteWithoutAltFormStandsAlone) {
  DecodedKey decoded = DecodeKeyBytes(Esc + "!", true, NoTerminalSequences);
  ASSERT_EQ(DecodeResult::Key, decoded.Result);
  EXPECT_EQ(1u, decoded.Length);
  EXPECT_EQ(27, decoded.Key.Ascii);
}

TEST(DecodeKeyBytes, NonAsciiCharactersComeBackAsCodePoints) {
  // The trailing x must not be counted: the character is 2 bytes, C3 A9, giving 3 * 64 + 41 = 233,
  // or E9. The hex escape ends before the x because x is not a hex digit; a letter from a to f
  // there would be read into it.
  DecodedKey decoded = DecodeKeyBytes("\xc3\xa9x", true, NoTerminalSequences);
  ASSERT_EQ(DecodeResult::CodePoint, decoded.Result);
  EXPECT_EQ(2u, decoded.Length);
  EXPECT_EQ(U'\u00e9', decoded.CodePoint);
  decoded = DecodeKeyBytes("\xe2\x94\x80", true, NoTerminalSequences);
  EXPECT_EQ(U'\u2500', decoded.CodePoint);
}

TEST(DecodeKeyBytes, TerminalSequencesComeFirstAndAreWaitedFor) {
  const std::vector<KeySequence> terminal = {
      {.Bytes = Esc + "[[Z", .Key = TerminalKey::F12, .Modifiers = 0},
      {.Bytes = Esc + "Ox", .Key = TerminalKey::Del, .Modifiers = 0},
  };
  DecodedKey decoded = DecodeKeyBytes(Esc + "[[Z", true, terminal);
  ASSERT_EQ(DecodeResult::Key, decoded.Result);
  EXPECT_EQ(134, decoded.Key.ScanCode);
  EXPECT_EQ(4u, decoded.Length);
  // Without the terminal's entry Esc O x is the keypad's 8.
  decoded = DecodeKeyBytes(Esc + "Ox", true, terminal);
  EXPECT_EQ(83, decoded.Key.ScanCode);
  // Two bracketed bytes after Esc begin the first entry but do not finish it, so the decoder has
  // to hold back until the Z arrives.
  EXPECT_EQ(DecodeResult::NeedMore,
            DecodeKeyBytes(Esc + "[[", true, terminal).Result);
}

// Walks the buffer as a caller would, moving on by the length of each key. The keys take 3, 1, 6,
// 2 and 1 bytes, so the position goes 0, 3, 4, 10, 12 and ends at 13.
TEST(DecodeKeyBytes, ABufferOfSeveralKeysDecodesOneAtATime) {
  std::string buffer = Csi + "A" + "x" + Csi + "1;5D" + Esc + "q" + "\r";
  const PcKey expected[] = {Scan(72), Ascii('x'), Scan(115), Scan(16),
                            Ascii(13)};
  std::size_t at = 0;
  for (const PcKey& key : expected) {
    // Keeps the input non-empty, which DecodeKeyBytes requires, and keeps the start of substr
    // within the buffer.
    ASSERT_LT(at, buffer.size());
    DecodedKey decoded = DecodeKeyBytes(std::string_view(buffer).substr(at),
                                        true, NoTerminalSequences);
    ASSERT_EQ(DecodeResult::Key, decoded.Result);
    EXPECT_EQ(key.Ascii, decoded.Key.Ascii);
    EXPECT_EQ(key.ScanCode, decoded.Key.ScanCode);
    at += decoded.Length;
  }
  // Every byte must belong to some key: a length too short or too long in the last step would show
  // up only here.
  EXPECT_EQ(buffer.size(), at);
}

}  // namespace
}  // namespace quire
