#include <algorithm>

#include "document/document_header.h"
#include "tools/bind/layout.h"

namespace quire {
namespace {

// Code page 437's box drawing.
constexpr uint8_t BoxHorizontal = 0xC4;
constexpr uint8_t BoxVertical = 0xB3;
constexpr uint8_t BoxDownRight = 0xDA;
constexpr uint8_t BoxDownLeft = 0xBF;
constexpr uint8_t BoxUpRight = 0xC0;
constexpr uint8_t BoxUpLeft = 0xD9;
constexpr uint8_t BoxDownHorizontal = 0xC2;
constexpr uint8_t BoxUpHorizontal = 0xC1;
constexpr uint8_t BoxVerticalRight = 0xC3;
constexpr uint8_t BoxVerticalLeft = 0xB4;
constexpr uint8_t BoxCross = 0xC5;

std::size_t Visible(std::span<const Piece> cell) {
  return static_cast<std::size_t>(std::count_if(
      cell.begin(), cell.end(), [](const Piece& p) { return !p.Style; }));
}

}  // namespace

void TableLines(const TableBlock& table, std::size_t prefix, std::size_t page,
                uint8_t pageBreakMarker, std::span<const BookGlyph> glyphs,
                int lastLine,
                const std::function<void(const TableLine&)>& emit) {
  const std::size_t rows = table.Rows();
  std::vector<std::size_t> widths;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t cells = table.CellsOf(r);
    widths.resize(std::max(widths.size(), cells), 0);
    for (std::size_t c = 0; c < cells; ++c) {
      widths[c] = std::max(widths[c], Visible(table.Cell(r, c)));
    }
  }
  std::size_t total = prefix + 1;
  for (std::size_t w : widths) {
    total += w + 3;
  }
  bool wrapped = false;
  if (total > MaxLineLength) {
    while (total > page) {
      auto widest = std::max_element(widths.begin(), widths.end());
      if (*widest <= MinWrapWidth) {
        break;
      }
      --*widest;
      --total;
    }
    wrapped = true;
  }
  auto border = [&](uint8_t left, uint8_t middle, uint8_t right) {
    Pieces line{Piece{.Byte = left}};
    for (std::size_t c = 0; c < widths.size(); ++c) {
      line.insert(line.end(), widths[c] + 2, Piece{.Byte = BoxHorizontal});
      line.push_back({.Byte = c + 1 < widths.size() ? middle : right});
    }
    return line;
  };
  auto rowLine = [&](std::size_t r) {
    if (r < rows && table.CellsOf(r) > 0) {
      for (const Piece& p : table.Cell(r, 0)) {
        if (p.Line != 0) {
          return p.Line;
        }
      }
    }
    return lastLine;
  };
  const int line = rowLine(0);
  emit({border(BoxDownRight, BoxDownHorizontal, BoxDownLeft), line});
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<std::vector<Pieces>> cells(widths.size());
    std::size_t height = 1;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::span<const Piece> stored =
          c < table.CellsOf(r) ? table.Cell(r, c) : std::span<const Piece>{};
      const Pieces cell(stored.begin(), stored.end());
      cells[c] = Visible(cell) > widths[c]
                     ? WrapPieces(cell, widths[c], pageBreakMarker, glyphs)
                     : std::vector<Pieces>{cell};
      height = std::max(height, cells[c].size());
    }
    for (std::size_t k = 0; k < height; ++k) {
      Pieces text{Piece{.Byte = BoxVertical}};
      for (std::size_t c = 0; c < widths.size(); ++c) {
        const Pieces cell = k < cells[c].size() ? cells[c][k] : Pieces{};
        const std::size_t room = widths[c] - std::min(widths[c], Visible(cell));
        const CellAlign align =
            c < table.Aligns.size() ? table.Aligns[c] : CellAlign::Default;
        const std::size_t before = align == CellAlign::Right    ? room
                                   : align == CellAlign::Center ? room / 2
                                                                : 0;
        text.insert(text.end(), before + 1, Piece{.Byte = ' '});
        text.insert(text.end(), cell.begin(), cell.end());
        text.insert(text.end(), room - before + 1, Piece{.Byte = ' '});
        text.push_back({.Byte = BoxVertical});
      }
      emit({std::move(text), rowLine(r)});
    }
    // Rows of more than one line each need a rule between them.
    if (r + 1 < rows && (r + 1 == table.HeadRows || wrapped)) {
      emit({border(BoxVerticalRight, BoxCross, BoxVerticalLeft), line});
    }
  }
  emit({border(BoxUpRight, BoxUpHorizontal, BoxUpLeft), line});
}

}  // namespace quire
