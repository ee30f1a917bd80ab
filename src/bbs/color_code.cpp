#include "bbs/color_code.h"

#include <cstdint>

#include "services/numbers.h"

namespace tavik {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned char kFullBlock = 219;

// Glyphs that show nothing but their background.
bool isBlank(unsigned char glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }

}  // namespace

std::string hexText(double value) {
  auto bits = static_cast<std::uint32_t>(roundToInt32(value));
  char digits[8];
  int count = 0;
  do {
    digits[count++] = kHexDigits[bits % 16];
    bits /= 16;
  } while (bits != 0);
  std::string text;
  while (count > 0) text += digits[--count];
  return text;
}

ColorCode colorCodeAt(const ScreenModel& model, int row, int column) {
  const Cell& cell = model.cellAt(row, column);
  unsigned foreground = cell.foreground;
  unsigned background = cell.background;
  // "@X00" and "@XFF" mean "save colour" and "restore colour" to board software;
  // where another code looks the same, that one is used.
  if (foreground == background && (foreground == 0 || foreground == 15)) {
    if (isBlank(cell.glyph)) {
      foreground = 7;
    } else if (cell.glyph == kFullBlock) {
      background = background == 0 ? 7 : 0;
    }
  }
  if (foreground < 16 && background < 16) {
    // Four characters: short enough to stay off the heap.
    return ColorCode{'@', 'X', kHexDigits[background], kHexDigits[foreground]};
  }
  return "@X" + hexText(background) + hexText(foreground);
}

}  // namespace tavik
