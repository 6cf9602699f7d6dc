// Direct video output: the display kind, attribute bytes, and writes of
// characters and attributes straight into screen memory (strings, blank
// rectangles, frames and boxes, centred text). Nothing here moves the cursor
// or goes through the console output. Cells past the end of the screen
// buffer are dropped.

#ifndef QUIRE_SCREEN_VIDEO_H_
#define QUIRE_SCREEN_VIDEO_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

enum class DisplayKind : uint8_t {
  None = 0,
  Monochrome = 1,
  Cga = 2,
  McgaMonochrome = 3,
  McgaColour = 4,
  EgaMonochrome = 5,
  EgaColour = 6,
  VgaMonochrome = 7,
  VgaColour = 8,
};

// Frame styles of DrawFrame; any other value draws that character all round.
constexpr uint8_t FrameBlank = 0;
constexpr uint8_t FrameSingle = 1;
constexpr uint8_t FrameDouble = 2;
constexpr uint8_t FrameDoubleSides = 3;
constexpr uint8_t FrameDoubleTop = 4;

extern uint16_t ScreenSegment;  // 0xB000 for mode 7, else 0xB800.
extern bool SnowCheck;          // Always false on a terminal.
extern bool FramePadding;       // DrawBox keeps a blank column inside.

void InitVideo();
uint8_t GetVideoMode();
bool HasEgaOrVga();
DisplayKind DetectDisplay();
bool IsColourDisplay();

// fore + 16 * back, kept to 8 bits.
uint8_t MakeAttr(uint8_t fore, uint8_t back);

// Characters of `text` with `attr` into consecutive cells from (column,
// row); past column 80 the text goes on in the next row.
void WriteAt(int column, int row, uint8_t attr, std::string_view text);
void WriteCharsAt(int column, int row, std::string_view text);
void SetAttrAt(int column, int row, uint8_t attr, uint16_t count);
// WriteAt with MakeAttr(fore, back), the text cut to 80 characters.
void WriteColoured(int column, int row, uint8_t fore, uint8_t back,
                   std::string_view text);
// Centred between columns left and right; a text at least as wide starts at
// left. The text is cut to 80 characters first.
void WriteCentred(int left, int right, int row, uint8_t fore, uint8_t back,
                  std::string_view text);

void PaintArea(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back);
void ClearArea(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back);
void DrawFrame(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back, uint8_t style);
void DrawBox(int left, int top, int right, int bottom, uint8_t fore,
             uint8_t back, uint8_t style);

// count copies of ch; a count above 80 gives a single ch.
std::string CharRun(uint8_t count, uint8_t ch);
// count copies of ch, no further limit.
std::string RepeatChar(uint8_t ch, uint8_t count);

// Attribute bit 7 as bright background (off) or blinking (on).
void BlinkOff(uint8_t adapterClass);
void BlinkOn(uint8_t adapterClass);

}  // namespace quire

#endif  // QUIRE_SCREEN_VIDEO_H_
