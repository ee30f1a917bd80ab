#include "screen/screen_model.h"

#include "services/numbers.h"

namespace tavik {

void ScreenModel::reset() {
  const Cell blank;
  glyphs_.fill(static_cast<char>(blank.glyph));
  attributes_.fill(attributeOf(blank.foreground, blank.background));
  cursor = Cursor{};
  pen = Pen{};
}

void ScreenModel::putGlyph(unsigned char glyph) {
  const int row = roundToInt16(cursor.row);
  const int column = roundToInt16(cursor.column);
  if (row < 1 || row > kGridRows || column < 1 || column > kGridColumns) return;
  store(offset(row, column), glyph);
}

void ScreenModel::putGlyphs(int row, int column, std::string_view glyphs) {
  if (row < 1 || row > kGridRows || glyphs.empty()) return;
  const std::size_t at = offset(row, column);
  // The glyphs that get columns of their own, then the one that stays in 79.
  const auto room = static_cast<std::size_t>(kGridColumns - column);
  const std::size_t stepping = glyphs.size() < room ? glyphs.size() : room;
  for (std::size_t next = 0; next < stepping; ++next) {
    store(at + next, static_cast<unsigned char>(glyphs[next]));
  }
  if (glyphs.size() > stepping) store(at + stepping, static_cast<unsigned char>(glyphs.back()));
}

}  // namespace tavik
