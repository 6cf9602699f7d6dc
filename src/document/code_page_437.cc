#include "document/code_page_437.h"

#include <array>
#include <unordered_map>

namespace quire {
namespace {

constexpr std::array<char16_t, 256> Glyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Code points that other character sets use for the same glyph.
struct Alias {
  char32_t CodePoint;
  uint8_t Byte;
};
constexpr Alias Aliases[] = {
    {0x03B2, 0xE1},  // Greek beta, drawn as the sharp s.
    {0x03BC, 0xE6},  // Greek mu.
    {0x2126, 0xEA},  // Ohm sign.
    {0x2205, 0xED},  // Empty set, drawn as phi.
    {0x2208, 0xEE},  // Element of, drawn as epsilon.
    {0x2211, 0xE4},  // N-ary summation.
};

const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> built;
    for (int byte = 128; byte < 256; ++byte) {
      built.emplace(Glyphs[byte], static_cast<uint8_t>(byte));
    }
    for (int byte = 1; byte < 32; ++byte) {
      built.emplace(Glyphs[byte], static_cast<uint8_t>(byte));
    }
    built.emplace(Glyphs[127], 127);
    for (const Alias& alias : Aliases) {
      built.emplace(alias.CodePoint, alias.Byte);
    }
    return built;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return Glyphs[byte];
}

bool UnicodeToCp437(char32_t codePoint, uint8_t* byte) {
  if (codePoint < 0x80) {
    *byte = static_cast<uint8_t>(codePoint);
    return true;
  }
  const auto& table = ReverseTable();
  auto found = table.find(codePoint);
  if (found == table.end()) {
    return false;
  }
  *byte = found->second;
  return true;
}

void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    AppendUtf8(Glyphs[static_cast<uint8_t>(c)], out);
  }
  return out;
}

bool DecodeUtf8(std::string_view bytes, std::size_t* p, char32_t* code) {
  const auto b0 = static_cast<uint8_t>(bytes[*p]);
  int extra = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (b0 < 0x80) {
    *code = b0;
    ++*p;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, value = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, value = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, value = b0 & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (*p + extra >= bytes.size()) {
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(bytes[*p + i]);
    if ((b & 0xC0) != 0x80) {
      return false;
    }
    value = (value << 6) | (b & 0x3F);
  }
  if (value < least || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *p += extra + 1;
  *code = value;
  return true;
}

namespace {

bool IsControl(char32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

}  // namespace

std::string Utf8ToShownCp437(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t p = 0; p < utf8.size();) {
    char32_t code = 0;
    uint8_t byte = 0;
    if (!DecodeUtf8(utf8, &p, &code)) {
      ++p;
      shown += '?';
    } else if (IsControl(code) || !UnicodeToCp437(code, &byte) ||
               byte == 0xFF) {
      shown += '?';
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

std::string WithControlsShownAsQuestionMarks(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t start = p;
    char32_t code = 0;
    if (DecodeUtf8(text, &p, &code)) {
      if (IsControl(code)) {
        shown += '?';
      } else {
        shown.append(text.substr(start, p - start));
      }
      continue;
    }
    // Not UTF-8: a byte of its own.
    const auto byte = static_cast<uint8_t>(text[p++]);
    shown += IsControl(byte) ? '?' : static_cast<char>(byte);
  }
  return shown;
}

}  // namespace quire
