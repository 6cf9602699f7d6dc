// What the page's script does for the web platform, in one place: the
// calls into the platform object the page hands the module
// (web/main.js), so that the platform's files read as C++.

#ifndef QUIRE_PLATFORM_WEB_PAGE_H_
#define QUIRE_PLATFORM_WEB_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_memory.h"

namespace quire {

// What the page answers when asked for input.
constexpr int PageNoInput = 0;
constexpr int PageWindowTooSmall = -1;  // Fewer than 80 x 24 cells fit.

// What each code page 437 byte shows as, for the page to draw with.
void PageSetGlyphs(const uint32_t (&codePoints)[256]);

// How the glyphs of the book's table look (their text and width), for the
// page to draw the glyph plane with: the shapes from `first` on, in place
// of those the page holds from there (the table grows while the reader
// runs, by the characters typed at a prompt).
void PageSetGlyphShapes(const std::vector<ScreenGlyphShape>& shapes,
                        std::size_t first);

// Shows `rows` rows of screen memory and of its glyph plane, the cursor
// (when `cursorShown`) and rings the bell `bells` times.
void PagePresent(const uint8_t* cells, const uint16_t* glyphs, int rows,
                 bool cursorShown, int cursorRow, int cursorColumn,
                 unsigned bells);

// Shows `lines` in place of the screen while the window is too small.
void PageShowNotice(std::string_view lines);

// Waits up to `timeoutMs` (-1: for ever) for a key or a change of the
// window's rows; with `keys` false only for the latter. Returns whether
// either is there.
bool PageWaitForInput(int timeoutMs, bool keys);

// The window's rows when they changed since the last call (24 to 50, or
// PageWindowTooSmall), else PageNoInput.
int PageTakeResize();

// The next key as the bytes an xterm sends for it; empty when none waits.
std::string PageTakeKey();

// The window's rows now, as PageTakeResize gives them.
int PageRows();

// The characters the window holds at the smallest font the page uses, for
// the notice of a window too small.
void PageWindowCells(int* columns, int* rows);

// Hands `bytes` to the browser as a download named `name`.
void PageDownload(std::string_view name, std::string_view bytes);

// Shows a print job's bytes (printer codes included) in the browser's print
// dialog.
void PagePrint(std::string_view job);

// Brings the device's own keyboard up while the reader takes text (`wanted`)
// and lets it go after.
void PageTextEntry(bool wanted);

// The window's title (the tab's), in UTF-8.
void PageSetTitle(std::string_view title);

// What the window is named after: the book's banner, or its first title
// line when it has none (page_book.cc).
std::string PageBookTitle();

// The page's local storage: false when `key` is not there or storage is
// unavailable.
bool PageStorageGet(std::string_view key, std::string* value);
bool PageStorageSet(std::string_view key, std::string_view value);

}  // namespace quire

#endif  // QUIRE_PLATFORM_WEB_PAGE_H_
