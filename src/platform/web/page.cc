#include "platform/web/page.h"

#include <emscripten.h>

#include <cstdlib>

namespace quire {
namespace {

// Module.quirePage is the page's platform object; its methods take views of
// the module's memory and copy what they keep. The bodies are JavaScript,
// which the C++ formatter would break.
// clang-format off
EM_JS(void, JsPresent,
      (const uint8_t* cells, const uint16_t* glyphs, int rows,
       int cursorShown, int cursorRow, int cursorColumn, unsigned bells),
      {
        Module.quirePage.present(
            HEAPU8.subarray(cells, cells + rows * 160),
            HEAPU16.subarray(glyphs >> 1, (glyphs >> 1) + rows * 80), rows,
            cursorShown != 0, cursorRow, cursorColumn, bells);
      });

EM_JS(void, JsSetGlyphShapes,
      (std::size_t first, const uint8_t* shapes, std::size_t length), {
        Module.quirePage.setGlyphShapes(first,
                                        HEAPU8.slice(shapes, shapes + length));
      });

EM_JS(void, JsSetGlyphs, (const uint32_t* codePoints), {
  Module.quirePage.setGlyphs(
      HEAPU32.subarray(codePoints >> 2, (codePoints >> 2) + 256));
});

EM_JS(void, JsShowNotice, (const char* text, std::size_t length),
      { Module.quirePage.showNotice(UTF8ToString(text, length)); });

EM_ASYNC_JS(int, JsWaitForInput, (int timeoutMs, int keys), {
  return await Module.quirePage.waitForInput(timeoutMs, keys != 0);
});

EM_JS(int, JsTakeResize, (), { return Module.quirePage.takeResize(); });

EM_JS(int, JsTakeKey, (char* buffer, int size), {
  return Module.quirePage.takeKey(HEAPU8.subarray(buffer, buffer + size));
});

EM_JS(int, JsRows, (), { return Module.quirePage.rows(); });

EM_JS(int, JsWindowCells, (), { return Module.quirePage.windowCells(); });

EM_JS(void, JsDownload,
      (const char* name, std::size_t nameLength, const char* bytes,
       std::size_t length),
      {
        Module.quirePage.download(UTF8ToString(name, nameLength),
                                  HEAPU8.slice(bytes, bytes + length));
      });

EM_JS(void, JsPrint, (const char* bytes, std::size_t length),
      { Module.quirePage.print(HEAPU8.slice(bytes, bytes + length)); });

EM_JS(int, JsStorageGet, (const char* key, std::size_t keyLength), {
  const value = Module.quirePage.storageGet(UTF8ToString(key, keyLength));
  if (value === null) {
    return 0;
  }
  const size = lengthBytesUTF8(value) + 1;
  const buffer = _malloc(size);
  stringToUTF8(value, buffer, size);
  return buffer;
});

EM_JS(int, JsStorageSet,
      (const char* key, std::size_t keyLength, const char* value,
       std::size_t valueLength),
      {
        return Module.quirePage.storageSet(UTF8ToString(key, keyLength),
                                           UTF8ToString(value, valueLength))
                   ? 1
                   : 0;
      });

EM_JS(void, JsTextEntry, (int wanted),
      { Module.quirePage.textEntry(wanted != 0); });

EM_JS(void, JsSetTitle, (const char* title, std::size_t length),
      { Module.quirePage.setTitle(UTF8ToString(title, length)); });

// clang-format on

}  // namespace

void PageSetGlyphs(const uint32_t (&codePoints)[256]) {
  JsSetGlyphs(codePoints);
}

void PageSetGlyphShapes(const std::vector<ScreenGlyphShape>& shapes,
                        std::size_t first) {
  // Each shape as its width, its text's length and its text: one copy for
  // the page to read, however many glyphs the book has.
  std::string bytes;
  for (std::size_t i = first; i < shapes.size(); ++i) {
    const ScreenGlyphShape& shape = shapes[i];
    bytes.push_back(static_cast<char>(shape.Width));
    bytes.push_back(static_cast<char>(shape.Text.size()));
    bytes += shape.Text;
  }
  JsSetGlyphShapes(first, reinterpret_cast<const uint8_t*>(bytes.data()),
                   bytes.size());
}

void PagePresent(const uint8_t* cells, const uint16_t* glyphs, int rows,
                 bool cursorShown, int cursorRow, int cursorColumn,
                 unsigned bells) {
  JsPresent(cells, glyphs, rows, cursorShown ? 1 : 0, cursorRow, cursorColumn,
            bells);
}

void PageShowNotice(std::string_view lines) {
  JsShowNotice(lines.data(), lines.size());
}

bool PageWaitForInput(int timeoutMs, bool keys) {
  return JsWaitForInput(timeoutMs, keys ? 1 : 0) != 0;
}

int PageTakeResize() {
  return JsTakeResize();
}

std::string PageTakeKey() {
  // The longest key an xterm sends is a modified function key, 7 bytes.
  char buffer[16];
  const int length = JsTakeKey(buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

int PageRows() {
  return JsRows();
}

void PageWindowCells(int* columns, int* rows) {
  // Columns and rows packed in one number, as JavaScript returns one.
  const int cells = JsWindowCells();
  *columns = cells / 1000;
  *rows = cells % 1000;
}

void PageDownload(std::string_view name, std::string_view bytes) {
  JsDownload(name.data(), name.size(), bytes.data(), bytes.size());
}

void PagePrint(std::string_view job) {
  JsPrint(job.data(), job.size());
}

void PageTextEntry(bool wanted) {
  JsTextEntry(wanted ? 1 : 0);
}

void PageSetTitle(std::string_view title) {
  JsSetTitle(title.data(), title.size());
}

bool PageStorageGet(std::string_view key, std::string* value) {
  char* text = reinterpret_cast<char*>(JsStorageGet(key.data(), key.size()));
  if (text == nullptr) {
    return false;
  }
  value->assign(text);
  free(text);
  return true;
}

bool PageStorageSet(std::string_view key, std::string_view value) {
  return JsStorageSet(key.data(), key.size(), value.data(), value.size()) != 0;
}

}  // namespace quire
