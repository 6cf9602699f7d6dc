#include "platform/terminal/colour_looks.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

TEST(LookOf, ShowsAttributesAsEachDisplayKindCan) {
  struct Case {
    const char* Name;
    ColourDepth Depth;
    uint8_t Attr;
    CellLook Look;
  };
  const Case cases[] = {
      {"SixteenBrightOnBlue",
       ColourDepth::Sixteen,
       0x1F,
       {.Fore = 15, .Back = 1}},
      {"SixteenBrightBackground",
       ColourDepth::Sixteen,
       0xE0,
       {.Fore = 0, .Back = 14}},
      {"EightBrightForegroundIsBold",
       ColourDepth::Eight,
       0x1E,
       {.Fore = 6, .Back = 1, .Bold = true}},
      {"EightBrightBackgroundIsDark",
       ColourDepth::Eight,
       0xC7,
       {.Fore = 7, .Back = 4}},
      {"EightDarkGreyUnderBlackIsLightGrey",
       ColourDepth::Eight,
       0x80,
       {.Fore = 0, .Back = 7}},
      {"EightLightBlueUnderBlueIsCyan",
       ColourDepth::Eight,
       0x91,
       {.Fore = 1, .Back = 3}},
      {"EightLightBlueUnderBlackStaysBlue",
       ColourDepth::Eight,
       0x90,
       {.Fore = 0, .Back = 1}},
      {"EightYellowOnBrownIsWhiteOnBrown",
       ColourDepth::Eight,
       0x6E,
       {.Fore = 7, .Back = 6, .Bold = true}},
      {"EightBlackOnBlackStaysInvisible",
       ColourDepth::Eight,
       0x00,
       {.Fore = 0, .Back = 0}},
      {"MonochromeLightGreyIsPlain", ColourDepth::Monochrome, 0x07, {}},
      {"MonochromeGreyBackgroundIsReverse",
       ColourDepth::Monochrome,
       0x70,
       {.Reverse = true}},
      {"MonochromeIntenseIsBold",
       ColourDepth::Monochrome,
       0x0F,
       {.Bold = true}},
      {"MonochromeBlueOnBlackIsUnderlined",
       ColourDepth::Monochrome,
       0x01,
       {.Underline = true}},
      {"MonochromeBrightBlueOnBlack",
       ColourDepth::Monochrome,
       0x09,
       {.Bold = true, .Underline = true}},
      {"MonochromeBlueOnGreenIsPlain", ColourDepth::Monochrome, 0x21, {}},
      {"MonochromeIntenseOnGrey",
       ColourDepth::Monochrome,
       0x7F,
       {.Bold = true, .Reverse = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Look, LookOf(c.Depth, c.Attr));
  }
}

TEST(LookOf, EightColoursKeepTextAndBackgroundApartWhereSixteenDo) {
  for (int attr = 0; attr < 256; ++attr) {
    SCOPED_TRACE(attr);
    CellLook sixteen = LookOf(ColourDepth::Sixteen, static_cast<uint8_t>(attr));
    CellLook eight = LookOf(ColourDepth::Eight, static_cast<uint8_t>(attr));
    EXPECT_EQ(sixteen.Fore != sixteen.Back, eight.Fore != eight.Back);
    EXPECT_EQ((attr & 8) != 0, eight.Bold);
  }
}

}  // namespace
}  // namespace quire
