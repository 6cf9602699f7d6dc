#include "platform/terminal/colour_looks.h"

namespace quire {
namespace {

// Eight colours show a bright colour as its dark form (in bold for a
// foreground). Where that makes the text's colour the background's, the text
// would vanish, or show only through bold, which many terminals no longer
// brighten. A bright background then takes the nearest dark colour that
// reads at least as well against the text: its own hue where one reads
// (light blue as cyan, light cyan as blue), else a neutral, or black where
// light grey would be too pale.
constexpr int8_t ReadableBackground[8] = {
    7,  // Dark grey under black text: light grey.
    3,  // Light blue under blue: cyan.
    0,  // Light green under green: black.
    1,  // Light cyan under cyan: blue.
    7,  // Light red under red: light grey.
    7,  // Light magenta under magenta: light grey.
    0,  // Yellow under brown: black.
    1,  // White under light grey: blue.
};
// A bright foreground on its own dark hue keeps the background, which
// fills whole rows around it, and takes a colour that reads on it.
constexpr int8_t ReadableForeground[8] = {
    7,  // Dark grey on black: light grey.
    3,  // Light blue on blue: cyan.
    7,  // Light green on green: white.
    0,  // Light cyan on cyan: black.
    7,  // Light red on red: white.
    7,  // Light magenta on magenta: white.
    7,  // Yellow on brown: white.
    0,  // White on light grey: black.
};

CellLook EightColourLook(int fore, int back) {
  CellLook look = {.Fore = static_cast<int8_t>(fore & 7),
                   .Back = static_cast<int8_t>(back & 7),
                   .Bold = (fore & 8) != 0};
  if (fore != back && look.Fore == look.Back) {
    if (back >= 8) {
      look.Back = ReadableBackground[back & 7];
    } else {
      look.Fore = ReadableForeground[back];
    }
  }
  return look;
}

}  // namespace

CellLook LookOf(ColourDepth depth, uint8_t attr) {
  int8_t fore = static_cast<int8_t>(attr & 15);
  int8_t back = static_cast<int8_t>(attr >> 4);  // Bit 7: bright, no blink.
  CellLook look;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.Fore = fore;
      look.Back = back;
      break;
    case ColourDepth::Eight:
      look = EightColourLook(fore, back);
      break;
    case ColourDepth::Monochrome:
      // What a monochrome monitor makes of the attribute.
      look.Reverse = back == 7;
      look.Bold = fore >= 8;
      look.Underline = (fore & 7) == 1 && back == 0;
      break;
  }
  return look;
}

}  // namespace quire
