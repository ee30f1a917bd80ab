#include "bbs/color_code.h"

#include "services/pc_text.h"

namespace tavik {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

CodedColors codedColorsAt(const ScreenModel& model, int row, int column) {
  const Cell cell = model.cellAt(row, column);
  unsigned foreground = cell.foreground;
  unsigned background = cell.background;
  // "@X00" and "@XFF" mean "save colour" and "restore colour" to board software;
  // where another code looks the same, that one is used.
  if (foreground == background && (foreground == 0 || foreground == 15)) {
    if (isBlankGlyph(cell.glyph)) {
      foreground = 7;
    } else if (cell.glyph == kFullBlock) {
      background = background == 0 ? 7 : 0;
    }
  }
  // Cells hold colours 0-15: one hexadecimal digit each.
  return static_cast<CodedColors>(background << 4 | foreground);
}

void appendColorCode(std::string& text, CodedColors colors) {
  const char code[] = {'@', 'X', kHexDigits[colors >> 4], kHexDigits[colors & 0xF]};
  text.append(code, sizeof code);
}

}  // namespace tavik
