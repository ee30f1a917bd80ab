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

}  // namespace tavik
