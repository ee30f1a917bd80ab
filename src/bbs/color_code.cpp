#include "bbs/color_code.h"

#include "common/board_codes.h"
#include "common/pc_text.h"

namespace tavik {

CodedColors codedColorsAt(const ScreenModel& model, int row, int column) {
  const Cell cell = model.cellAt(row, column);
  const ColorByte colors = colorByte(cell.foreground, cell.background);
  // Where another code looks the same, that one is used.
  if (isSaveOrRestoreCode(colors)) {
    if (isBlankGlyph(cell.glyph)) return colorByte(kLightGrey, cell.background);
    // A full block shows only its foreground: a black one on light grey, a
    // bright white one on black.
    if (cell.glyph == kFullBlock) {
      return colorByte(cell.foreground, cell.background == kBlack ? kLightGrey : kBlack);
    }
  }
  return colors;
}

void appendColorCode(std::string& text, CodedColors colors) {
  char code[kColorCodeLength];
  writeColorCode(code, colors);
  text.append(code, kColorCodeLength);
}

}  // namespace tavik
