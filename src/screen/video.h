// Direct video output: the display kind, attribute bytes, and writes of
// characters and attributes straight into screen memory (strings, blank
// rectangles, frames and boxes, centred text). Nothing here moves the cursor
// or goes through the console output. Cells past the end of the screen
// buffer are dropped.

#ifndef QUIRE_SCREEN_VIDEO_H_
#define QUIRE_SCREEN_VIDEO_H_

#include <cstdint>
#include <span>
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
// Attribute bit 7 means a bright background (BlinkOff) rather than blinking.
// A terminal always shows bright backgrounds while the viewer shows its
// screens; the flag keeps what the program asked for.
extern bool BrightBackgrounds;

void InitVideo();
// InitVideo, and blinking back as the hardware starts (for tests).
void ResetVideoState();
// The console's video mode: 3 on a colour terminal, 7 on a monochrome one.
uint8_t GetVideoMode();
// A terminal answers as a VGA.
bool HasEgaOrVga();
// A VGA with a colour or a monochrome monitor, as the terminal shows colour.
DisplayKind DetectDisplay();
// False on a monochrome display and in black-and-white mode 2.
bool IsColourDisplay();

// fore + 16 * back, kept to 8 bits.
uint8_t MakeAttr(uint8_t fore, uint8_t back);

// Characters of `text` with `attr` into consecutive cells from (column,
// row); past column 80 the text goes on in the next row. Cells that fall
// before the first cell or after the last cell of screen memory are dropped.
void WriteAt(int column, int row, uint8_t attr, std::string_view text);
void WriteCharsAt(int column, int row, std::string_view text);

// WriteAt with the glyph of each cell from `glyphs` (one a character of
// `text`, or none at all: no glyphs).
void WriteGlyphsAt(int column, int row, uint8_t attr, std::string_view text,
                   std::span<const uint16_t> glyphs);
void SetAttrAt(int column, int row, uint8_t attr, uint16_t count);
// WriteAt with MakeAttr(fore, back), the text cut to 80 characters; with
// `glyphs`, WriteGlyphsAt.
void WriteColoured(int column, int row, uint8_t fore, uint8_t back,
                   std::string_view text,
                   std::span<const uint16_t> glyphs = {});
// Centred between columns left and right; a text at least as wide starts at
// left. The text is cut to 80 characters first.
void WriteCentred(int left, int right, int row, uint8_t fore, uint8_t back,
                  std::string_view text, std::span<const uint16_t> glyphs = {});

// The rectangles take rows top .. bottom; none when top > bottom, and a
// rectangle no wider than zero columns paints nothing.
void PaintArea(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back);
// Blanks in MakeAttr(fore, back); a right edge past column 80 is taken as 80.
void ClearArea(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back);
// The border only, in the style's characters; the inside is not touched.
void DrawFrame(int left, int top, int right, int bottom, uint8_t fore,
               uint8_t back, uint8_t style);
// Clears the rectangle and frames it; with FramePadding the frame runs from
// left + 1 to right - 1, leaving a blank column on each side.
void DrawBox(int left, int top, int right, int bottom, uint8_t fore,
             uint8_t back, uint8_t style);

// count copies of ch; a count above 80 gives a single ch (a width of -1
// arrives as 255 and so yields one character).
std::string CharRun(uint8_t count, uint8_t ch);
// count copies of ch, no further limit.
std::string RepeatChar(uint8_t ch, uint8_t count);

// Attribute bit 7 as bright background (off) or blinking (on), for adapter
// class 2 (CGA) or 3 (EGA or VGA); other classes change nothing.
void BlinkOff(uint8_t adapterClass);
void BlinkOn(uint8_t adapterClass);

}  // namespace quire

#endif  // QUIRE_SCREEN_VIDEO_H_
