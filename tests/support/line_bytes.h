// Stored bytes with a meaning, named so that the lines of a test book read
// as text: `Bold + "word" + Unbold`, not "\x06word\x05" (which is the byte
// 0x6W... to the compiler: a hex escape does not stop at two digits).

#ifndef QUIRE_TESTS_SUPPORT_LINE_BYTES_H_
#define QUIRE_TESTS_SUPPORT_LINE_BYTES_H_

#include <string>

#include "document/line_decoding.h"

namespace quire {

// The byte `value` as a one-character string.
inline std::string Code(int value) {
  return std::string(1, static_cast<char>(value));
}

inline const std::string Esc = Code(EscByte);  // Starts a line of runs.
inline const std::string Nul = Code(NulByte);  // Starts a line of runs.
inline const std::string Lit = Code(LiteralMarker);
inline const std::string TabByte = Code(Tab);
inline const std::string Bold = Code(BoldOn);
inline const std::string Unbold = Code(BoldOff);
inline const std::string Italic = Code(ItalicOn);
inline const std::string Unitalic = Code(ItalicOff);
inline const std::string Under = Code(UnderlineOn);
inline const std::string Ununder = Code(UnderlineOff);
inline const std::string FormFeedByte = Code(FormFeed);

// One run of a line of runs: the character and its count in the NUL form,
// the attribute in front of them in the ESC form.
inline std::string NulRun(int character, int count) {
  return Code(character) + Code(count);
}
inline std::string EscRun(int attr, int character, int count) {
  return Code(attr) + NulRun(character, count);
}

}  // namespace quire

#endif  // QUIRE_TESTS_SUPPORT_LINE_BYTES_H_
