#include "prepare/pages.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/pc_text.h"

namespace tavik {

namespace {

// The digit of the ANSI colour of which PC colour `color` (0-15) is a form.
char ansiDigit(int color) { return static_cast<char>('0' + pcColorOfAnsi(baseColor(color))); }

// The glyph a page holds for `glyph`: the control bytes that a terminal acts
// on as the glyphs that look most like theirs, every other byte as itself.
unsigned char lookAlikeOf(unsigned char glyph) {
  constexpr unsigned char kBullet = 249;
  if (glyph == kBell) return kBullet;
  if (glyph == kBackspace) return kFullBlock;
  return glyph;
}

}  // namespace

PageRow boardSafeRow(const Canvas& canvas, int row) {
  PageRow cells;
  for (int column = 1; column <= kGridColumns; ++column) {
    CanvasCell cell = canvas.cellAt(row, column);
    cell.glyph = lookAlikeOf(cell.glyph);
    if (cell.foreground() == cell.background()) cell.glyph = ' ';
    cells[static_cast<std::size_t>(column - 1)] = cell;
  }
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    if (cell->glyph != ' ' || cell->background() == 0) break;
    cell->glyph = kHardSpace;
  }
  return cells;
}

std::int64_t lookAlikeCells(const Canvas& canvas) {
  std::int64_t count = 0;
  for (int row = 1; row <= canvas.rows(); ++row) {
    const PageRow cells = boardSafeRow(canvas, row);
    for (int column = 1; column <= kGridColumns; ++column) {
      const unsigned char drawn = canvas.cellAt(row, column).glyph;
      const unsigned char shown = cells[static_cast<std::size_t>(column - 1)].glyph;
      if (shown != drawn && shown == lookAlikeOf(drawn)) ++count;
    }
  }
  return count;
}

bool showsSomething(const CanvasCell& cell) {
  return !isBlankGlyph(cell.glyph) || cell.background() != kBlack;
}

int lastShownRow(const Canvas& canvas) {
  int last = canvas.rows();
  while (last > 0) {
    const PageRow cells = boardSafeRow(canvas, last);
    if (std::any_of(cells.begin(), cells.end(), showsSomething)) break;
    --last;
  }
  return last;
}

int pageCount(const Canvas& canvas) {
  const int last = lastShownRow(canvas);
  return last == 0 ? 1 : (last + kGridRows - 1) / kGridRows;
}

std::string fullColorSelection(ColorByte colors) {
  const CanvasCell cell{' ', colors};
  std::string text = "\033[0;";
  if (isBright(cell.foreground())) text += "1;";
  if (isBright(cell.background())) text += "5;";
  text += {'3', ansiDigit(cell.foreground()), ';', '4', ansiDigit(cell.background()), 'm'};
  return text;
}

std::string colorChange(ColorByte from, ColorByte to) {
  if (from == to) return {};
  const CanvasCell before{' ', from};
  const CanvasCell after{' ', to};
  const bool boldOn = isBright(after.foreground()), blinkOn = isBright(after.background());
  if ((isBright(before.foreground()) && !boldOn) || (isBright(before.background()) && !blinkOn)) {
    return fullColorSelection(to);
  }
  std::string text = "\033[";
  if (before.foreground() != after.foreground()) {
    if (boldOn && !isBright(before.foreground())) text += "1;";
    text += {'3', ansiDigit(after.foreground()), ';'};
  }
  if (before.background() != after.background()) {
    if (blinkOn && !isBright(before.background())) text += "5;";
    text += {'4', ansiDigit(after.background()), ';'};
  }
  text.back() = 'm';
  return text;
}

std::string pageText(const Canvas& canvas, int page) {
  std::string text;
  for (int line = 1; line <= kGridRows; ++line) {
    const PageRow cells = boardSafeRow(canvas, (page - 1) * kGridRows + line);
    text += "\033[" + std::to_string(line) + ";1H";
    text += fullColorSelection(cells[0].colors);
    ColorByte colors = cells[0].colors;
    for (const CanvasCell& cell : cells) {
      text += colorChange(colors, cell.colors);
      colors = cell.colors;
      text += static_cast<char>(cell.glyph);
    }
    text += "\r\n";
  }
  text += "\033[" + std::to_string(kRowBelowGrid) + ";1H\r\n";
  return text;
}

}  // namespace tavik
