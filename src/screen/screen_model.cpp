#include "screen/screen_model.h"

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
  if (row < 1 || row > kGridRows) return;
  const Cell pattern{0, static_cast<std::uint8_t>(pen.foreground),
                     static_cast<std::uint8_t>(pen.background)};
  auto& cells = cells_[index(row)];
  for (std::size_t index = 0; index < glyphs.size(); ++index) {
    const long target = column + static_cast<long>(index);
    if (target < 1) continue;
    if (target > kGridColumns) break;
    Cell& cell = cells[static_cast<std::size_t>(target - 1)];
    cell = pattern;
    cell.glyph = static_cast<unsigned char>(glyphs[index]);
  }
}

}  // namespace tavik
