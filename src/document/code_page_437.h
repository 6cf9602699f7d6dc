// Code page 437, the character set of every stored byte, against Unicode:
// the binder reads UTF-8 manuscripts through it, the presenter shows each
// byte as its glyph, and plain output writes the book as UTF-8.

#ifndef QUIRE_DOCUMENT_CODE_PAGE_437_H_
#define QUIRE_DOCUMENT_CODE_PAGE_437_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

// The glyph of `byte`, the codes below 32 and 127 included (0 is U+0000).
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `codePoint`; false when code page 437 has none.
// U+0000 to U+007F map to themselves, so that control characters of a
// manuscript stay control characters.
bool UnicodeToCp437(char32_t codePoint, uint8_t* byte);

// Appends the UTF-8 form of `codePoint` to `out`.
void AppendUtf8(char32_t codePoint, std::string& out);

// a-z as A-Z, every other byte as it is: the accented letters of the code
// page have no capitals here, as on the PC. Keys, search texts and program
// names are all compared this way.
template <typename Byte>
constexpr Byte UpperCased(Byte c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Byte>(c - ('a' - 'A')) : c;
}

// A-Z as a-z, every other byte as it is.
template <typename Byte>
constexpr Byte LowerCased(Byte c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Byte>(c + ('a' - 'A')) : c;
}

// Every byte as the UTF-8 form of its glyph (bytes below 32 and 127 as
// well: callers drop or keep control codes before they convert).
std::string Cp437ToUtf8(std::string_view bytes);

// Decodes one UTF-8 sequence at `*p` into `code` and moves `*p` past it;
// false for any malformed, overlong or surrogate form.
bool DecodeUtf8(std::string_view bytes, std::size_t* p, char32_t* code);

// A name the system gave in UTF-8 (a path) as code page 437 letters to
// show: each character as its byte, and "?" for one the code page has no
// letter for, for a control character, for one the screen would show as a
// blank (U+00A0) and for each byte that is not UTF-8.
std::string Utf8ToShownCp437(std::string_view utf8);

// `text` as a message may show it whatever the terminal: every control, C0
// (and DEL) or C1, as "?", whether it stands as one byte (80h-9Fh are C1
// controls to a terminal that takes 8 bits) or in UTF-8 (U+0080 to
// U+009F); every other byte as it is.
std::string WithControlsShownAsQuestionMarks(std::string_view text);

}  // namespace quire

#endif  // QUIRE_DOCUMENT_CODE_PAGE_437_H_
