#include "prepare/pages.h"

#include <algorithm>
#include <array>

#include "common/ascii.h"
#include "common/pc_text.h"

namespace tavik {

namespace {

// The digit of the ANSI colour of which PC colour `color` (0-15) is a form.
char ansiDigit(int color) { return static_cast<char>('0' + pcColorOfAnsi(baseColor(color))); }

// A terminal rings at BEL, moves back at BS, on to the next tab stop at TAB,
// down at LF, back to the first column at CR, and reads ESC as the start of
// a sequence; 0x1A ends tavik's data, and CR its lines. Each look-alike is
// drawn in the glyph's own manner: a bullet as a small bullet, the inverse
// bullet and the inverse circle, cells of the foreground with a hole, as the
// full block, the circle as a small letter o, the eighth note as the pair of
// notes, the arrows as angle brackets.
constexpr ActedOnGlyph kActedOnGlyphs[] = {
    {kBell, "BEL", 249},   {kBackspace, "BS", kFullBlock},
    {'\t', "TAB", 'o'},    {'\n', "LF", kFullBlock},
    {'\r', "CR", 14},      {static_cast<unsigned char>(kEndOfData), "0x1A", '>'},
    {kEscape, "ESC", '<'},
};

// The glyph a page holds for `glyph`: a look-alike of the glyphs acted on,
// every other glyph itself.
constexpr auto kShownGlyph = [] {
  std::array<unsigned char, 256> shown{};
  for (std::size_t glyph = 0; glyph < 256; ++glyph) {
    shown[glyph] = static_cast<unsigned char>(glyph);
  }
  for (const ActedOnGlyph& actedOn : kActedOnGlyphs) shown[actedOn.glyph] = actedOn.lookAlike;
  return shown;
}();

unsigned char lookAlikeOf(unsigned char glyph) { return kShownGlyph[glyph]; }

// A row past the canvas: blank cells, board-safe as they are.
const PageRow kBlankRow{};

}  // namespace

std::span<const ActedOnGlyph> actedOnGlyphs() { return kActedOnGlyphs; }

PageRow boardSafeRow(const Canvas& canvas, int row) {
  PageRow cells;
  for (int column = 1; column <= kGridColumns; ++column) {
    CanvasCell cell = canvas.cellAt(row, column);
    cell.glyph = lookAlikeOf(cell.glyph);
    // Comes after the look-alike, so a BEL in its own background becomes a space as well, and
    // before the loop below, so that an invisible glyph at the row's end can become a hard space.
    if (cell.foreground() == cell.background()) cell.glyph = ' ';
    cells[static_cast<std::size_t>(column - 1)] = cell;
  }
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    if (cell->glyph != ' ' || cell->background() == 0) break;
    cell->glyph = kHardSpace;
  }
  return cells;
}

BoardRows::BoardRows(const Canvas& canvas) {
  rows_.reserve(static_cast<std::size_t>(canvas.rows()));
  for (int row = 1; row <= canvas.rows(); ++row) rows_.push_back(boardSafeRow(canvas, row));
}

const PageRow& BoardRows::operator[](int row) const {
  return row <= count() ? rows_[static_cast<std::size_t>(row - 1)] : kBlankRow;
}

std::map<unsigned char, std::int64_t> lookAlikeCells(const Canvas& canvas, const BoardRows& rows) {
  std::map<unsigned char, std::int64_t> counts;
  for (int row = 1; row <= rows.count(); ++row) {
    const PageRow& cells = rows[row];
    for (int column = 1; column <= kGridColumns; ++column) {
      const unsigned char drawn = canvas.cellAt(row, column).glyph;
      const unsigned char shown = cells[static_cast<std::size_t>(column - 1)].glyph;
      if (shown != drawn && shown == lookAlikeOf(drawn)) ++counts[drawn];
    }
  }
  return counts;
}

bool showsSomething(const CanvasCell& cell) {
  return !isBlankGlyph(cell.glyph) || cell.background() != kBlack;
}

int lastShownRow(const BoardRows& rows) {
  int last = rows.count();
  while (last > 0) {
    const PageRow& cells = rows[last];
    if (std::any_of(cells.begin(), cells.end(), showsSomething)) break;
    --last;
  }
  return last;
}

int pageCount(const BoardRows& rows) {
  const int last = lastShownRow(rows);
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
  // A flag is turned off here through the leading "0;", which resets the whole pen, so both
  // colours must then be selected again.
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
  // The colours differ, so at least one part was added, and each part ends in ";"; the last one
  // becomes the closing "m".
  text.back() = 'm';
  return text;
}

std::string pageText(const BoardRows& rows, int page) {
  std::string text;
  for (int line = 1; line <= kGridRows; ++line) {
    const PageRow& cells = rows[(page - 1) * kGridRows + line];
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
