/*
 * Puts the picture back to its starting state and stores single glyphs at the cursor, which stays
 * where it is for the caller to move.
 */
#include "screen/screen_model.h"

#include "stops/stop_sites.h"
#include "text/numbers.h"

namespace tavik {

void ScreenModel::reset() {
  const Cell blank;
  glyphs_.fill(static_cast<char>(blank.glyph));
  colors_.fill(colorByte(blank.foreground, blank.background));
  cursor = Cursor{};
  pen = Pen{};
  lineEnds = LineEndLayout{};
  passedOver = PassedOverSequences{};
  utf8Text = false;
}

void ScreenModel::putGlyph(unsigned char glyph) {
  const int row = roundToInt16(cursor.row, kRoundingTheRowOfAStoredGlyph);
  const int column = roundToInt16(cursor.column, kRoundingTheColumnOfAStoredGlyph);
  // Told before the bounds check, so a glyph on row 24 or in column 80 still counts as drawn.
  lineEnds.glyphDrawn();
  if (row < 1 || row > kGridRows || column < 1 || column > kGridColumns) return;
  const std::size_t at = offset(row, column);
  glyphs_[at] = static_cast<char>(glyph);
  colors_[at] = colorByte(pen.foreground, pen.background);
}

}  // namespace tavik
