/*
 * Holds the single instance of the run-wide state and the reset that returns it to its start
 * values.
 */
#include "viewer/viewer_state.h"

#include "platform/screen_memory.h"

namespace quire {

ViewerState Viewer;

uint8_t ScreenRows = 25;
uint8_t AdapterClass = 3;
bool CgaRescroll = false;
uint8_t SavedTextAttr = 0x07;
std::string HelpFilePath;
bool HelpFound = false;
uint8_t TitleWidth = 0;
std::string MarginText;

// Repeats the initial values above, so a change to one belongs in both; ScreenRows alone differs,
// following Console.Rows instead of 25.
void ResetViewerState() {
  Viewer = {};
  ScreenRows = Console.Rows;
  AdapterClass = 3;
  CgaRescroll = false;
  SavedTextAttr = 0x07;
  HelpFilePath.clear();
  HelpFound = false;
  TitleWidth = 0;
  MarginText.clear();
}

}  // namespace quire
