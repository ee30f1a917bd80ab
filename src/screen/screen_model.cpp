#include "screen/screen_model.h"

#include <algorithm>

#include "services/numbers.h"

namespace tavik {

void ScreenModel::reset() {
  for (auto& row : cells_) row.fill(Cell{});
  cursor = Cursor{};
  pen = Pen{};
}

void ScreenModel::putGlyph(unsigned char glyph) {
  const int row = roundToInt16(cursor.row);
  const int column = roundToInt16(cursor.column);
  if (row < 1 || row > kGridRows || column < 1 || column > kGridColumns) return;
  cells_[index(row)][index(column)] = Cell{glyph, static_cast<std::uint8_t>(pen.foreground),
                                           static_cast<std::uint8_t>(pen.background)};
}

void ScreenModel::putGlyphs(std::string_view glyphs) {
  const int row = roundToInt16(cursor.row);
  const int column = roundToInt16(cursor.column);
  if (row < 1 || row > kGridRows || glyphs.empty()) return;
  // The glyphs that land in columns 1 to 79.
  const long first = std::max(1L, static_cast<long>(column));
  const long last =
      std::min(static_cast<long>(kGridColumns), column + static_cast<long>(glyphs.size()) - 1);
  const auto foreground = static_cast<std::uint8_t>(pen.foreground);
  const auto background = static_cast<std::uint8_t>(pen.background);
  auto& cells = cells_[index(row)];
  for (long target = first; target <= last; ++target) {
    cells[static_cast<std::size_t>(target - 1)] =
        Cell{static_cast<unsigned char>(glyphs[static_cast<std::size_t>(target - column)]),
             foreground, background};
  }
}

}  // namespace tavik
