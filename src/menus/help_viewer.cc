#include "menus/help_viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "display/page.h"
#include "display/status_line.h"
#include "document/document_header.h"
#include "menus/info_screen.h"
#include "platform/key_input.h"
#include "platform/screen_memory.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/screen_setup.h"
#include "viewer/viewer_state.h"

namespace quire {

namespace {

constexpr uint8_t Yellow = 14;
constexpr uint8_t CtrlZ = 0x1A;
// The last column inside the right frame edge.
constexpr int LastHelpColumn = 79;

// Enough lines for the tallest screen, so that a resize can show more
// without reading the file again.
constexpr std::size_t MaxHelpLines = MaxScreenRows - 4;

// Collects lines from the bytes of the file, chunk by chunk.
class LineSplitter {
 public:
  explicit LineSplitter(std::vector<std::string>& lines) : lines_(lines) {}

  // Takes one byte; false once the file's end mark has been seen.
  bool Take(uint8_t byte) {
    if (afterCr_) {
      afterCr_ = false;
      if (byte == '\n') {
        return true;
      }
    }
    if (byte == CtrlZ) {
      Finish();
      return false;
    }
    if (byte == '\r' || byte == '\n') {
      afterCr_ = byte == '\r';
      EndLine();
      return true;
    }
    if (current_.size() < MaxHelpLineLength) {
      current_.push_back(static_cast<char>(byte));
    }
    pending_ = true;
    return true;
  }

  // A last line without a line end still counts.
  void Finish() {
    if (pending_) {
      EndLine();
    }
  }

 private:
  void EndLine() {
    lines_.push_back(current_);
    current_.clear();
    pending_ = false;
  }

  std::vector<std::string>& lines_;
  std::string current_;
  bool pending_ = false;  // Bytes of a line not yet ended.
  bool afterCr_ = false;
};

void WriteClipped(int column, int row, uint8_t attr, std::string_view text) {
  if (column > LastHelpColumn) {
    return;
  }
  const std::size_t room =
      static_cast<std::size_t>(LastHelpColumn - column + 1);
  WriteAt(column, row, attr, text.substr(0, room));
}

void DrawHelpLine(int row, std::string_view line, uint8_t fore, uint8_t back) {
  int column = 2;
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    const std::size_t headingLength = colon + 1;
    WriteClipped(2, row, MakeAttr(Yellow, back), line.substr(0, headingLength));
    line.remove_prefix(headingLength);
    column = 2 + static_cast<int>(headingLength);
  }
  WriteClipped(column, row, MakeAttr(fore, back), line);
}

const HelpText* ShownText = nullptr;

void DrawHelpScreen() {
  const ColourPair colours = InfoColours();
  const int rows = ScreenRows;
  FillArea(1, 1, 80, rows, colours.Fore, colours.Back, ' ');
  DrawFrame(1, 1, 80, rows, colours.Fore, colours.Back, FrameSingle);
  CentreAttr(1, 80, 1, MakeAttr(Yellow, colours.Back), " Help ");
  const std::size_t shown =
      std::min(ShownText->Lines.size(), static_cast<std::size_t>(rows - 4));
  for (std::size_t k = 1; k <= shown; ++k) {
    DrawHelpLine(static_cast<int>(k) + 2, ShownText->Lines[k - 1], colours.Fore,
                 colours.Back);
  }
  CentreAttr(1, 80, rows, MakeAttr(Yellow, colours.Back), " Press any key ");
}

void RedrawAfterResize() {
  SetUpScreen();
  DrawHelpScreen();
}

}  // namespace

HelpText ReadHelpText(const std::string& path, std::size_t maxLines) {
  HelpText text;
  int fd = -1;
  do {
    // Non-blocking so that a FIFO put in the file's place cannot hang us
    // before the type check refuses it.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    text.Missing = errno == ENOENT || errno == ENOTDIR;
    return text;
  }
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return text;
  }
  text.Opened = true;
  LineSplitter splitter(text.Lines);
  char buffer[4096];
  bool reading = maxLines > 0;
  std::size_t left = MaxHelpBytes;
  while (reading) {
    if (left == 0) {
      splitter.Finish();
      break;
    }
    const ssize_t got = read(fd, buffer, std::min(sizeof buffer, left));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      break;  // The lines read so far stay; a half-read line does not.
    }
    if (got == 0) {
      splitter.Finish();
      break;
    }
    left -= static_cast<std::size_t>(got);
    for (ssize_t i = 0; i < got && reading; ++i) {
      reading = splitter.Take(static_cast<uint8_t>(buffer[i])) &&
                text.Lines.size() < maxLines;
    }
  }
  if (text.Lines.size() > maxLines) {
    text.Lines.resize(maxLines);
  }
  close(fd);  // Nothing was written, so a failed close loses nothing.
  return text;
}

std::vector<std::string> SplitHelpText(std::span<const uint8_t> bytes,
                                       std::size_t maxLines) {
  std::vector<std::string> lines;
  LineSplitter splitter(lines);
  bool reading = maxLines > 0;
  for (std::size_t i = 0; i < bytes.size() && reading; ++i) {
    reading = splitter.Take(bytes[i]) && lines.size() < maxLines;
  }
  if (reading) {
    splitter.Finish();
  }
  if (lines.size() > maxLines) {
    lines.resize(maxLines);
  }
  return lines;
}

void HelpViewer() {
  HelpText text;
  if (HelpFound) {
    text = ReadHelpText(HelpFilePath, MaxHelpLines);
    // Gone since the start, it is as if it had never been found.
    if (!text.Opened && !text.Missing) {
      MessageAndWait(HelpMissingMessage);
      return;
    }
  }
  if (!text.Opened) {
    const std::span<const uint8_t> carried = BookBlock(HelpBlockTag);
    text.Lines =
        SplitHelpText(carried.empty() ? ReaderHelp() : carried, MaxHelpLines);
  }
  ShownText = &text;
  DrawHelpScreen();
  {
    ScopedResizeHook resize(RedrawAfterResize);
    GetKey();
  }
  ShownText = nullptr;
  DrawBars();
  DrawPage();
}

}  // namespace quire
