#include "display/colour_schemes.h"

#include "document/document_header.h"
#include "platform/screen_memory.h"
#include "screen/video.h"

namespace quire {

ColourScheme Colours;
uint8_t BlockAttr = 0x70;
uint8_t MessageAttr = 0x1F;
uint8_t FindAttr = 0x30;

namespace {

// Indexed by scheme number. Scheme 1 comes from the header, so its row here
// is never used; scheme 0 on a monochrome display has its own row below.
constexpr ColourScheme Schemes[SchemeCount] = {
    {0x07, 0x0E, 0x0A, 0x0F, 0x70}, {},
    {0x07, 0x0C, 0x0E, 0x0A, 0x40}, {0x07, 0x0E, 0x0F, 0x03, 0x80},
    {0x07, 0x0F, 0x0E, 0x03, 0x1E}, {0x0F, 0x0E, 0x0B, 0x0A, 0x4F},
    {0x02, 0x03, 0x0E, 0x0F, 0x80}, {0x0E, 0x0F, 0x0A, 0x0B, 0x1F},
    {0x03, 0x0F, 0x0E, 0x04, 0x90}, {0x03, 0x0F, 0x02, 0x04, 0x30},
    {0x1F, 0x1E, 0x1A, 0x1C, 0x90}, {0x1F, 0x1E, 0x1A, 0x13, 0x70},
    {0x1F, 0x1E, 0x1A, 0x1B, 0x30}, {0x1E, 0x1F, 0x1B, 0x17, 0x70},
    {0x1A, 0x1F, 0x1E, 0x1B, 0x90}, {0x9F, 0x9E, 0x9A, 0x9B, 0x70},
    {0x5E, 0x5F, 0x5A, 0x5B, 0x40}, {0x8F, 0x8E, 0x8A, 0x8B, 0x70},
    {0xF0, 0xF1, 0xF4, 0xF2, 0x70},
};

// A monochrome monitor has no colours to tell the emphases apart.
constexpr ColourScheme MonochromeScheme = {0x07, 0x0E, 0x0E, 0x0E, 0x70};

}  // namespace

void SelectScheme(uint8_t number) {
  if (number >= SchemeCount) {
    number = SchemeCount - 1;
  }
  if (number == 0) {
    Colours = IsColourDisplay() ? Schemes[0] : MonochromeScheme;
  } else if (number == 1) {
    const uint8_t* custom = Header.CustomScheme;
    Colours = {.NormalAttr = custom[1],
               .BoldAttr = custom[2],
               .ItalicAttr = custom[3],
               .UnderlineAttr = custom[4],
               .BarAttr = custom[0]};
  } else {
    Colours = Schemes[number];
  }
}

void SetMessageAttr() {
  // On the two schemes with blue bars a blue message would not stand out.
  MessageAttr =
      (Header.StartScheme == 4 || Header.StartScheme == 7) ? 0x0F : 0x1F;
}

void ResetTextAttr() {
  Console.TextAttr = Colours.NormalAttr;
}

void ResetColourState() {
  Colours = {};
  BlockAttr = 0x70;
  MessageAttr = 0x1F;
  FindAttr = 0x30;
}

}  // namespace quire
