/*
 * Moves a cursor over a grid of cells and changes the cells under it in the pen's colours. A glyph
 * reaches the grid through put and an erase through fill, and both count what falls outside the
 * kept area instead of storing it. Cursor moves never make rows; the height grows in growTo when
 * something is drawn and shrinks when rows are removed. Rows given content are entered in
 * markedRows_, which the erases of whole rows rely on to find what to blank, and each real change
 * raises changes_.
 */
#include "prepare/canvas.h"

#include <algorithm>
#include <limits>

namespace tavik {

namespace {

// Rows beyond the limit are only counted; this bound keeps every sum of a row
// and a count (at most 2^31) within 64 bits.
constexpr std::int64_t kRowCeiling = std::numeric_limits<std::int64_t>::max() / 2;

constexpr CanvasCell kBlank{};

int brightenedWhen(bool flag, int color) { return flag ? brightened(color) : color; }

int clampedColumn(std::int64_t column, int width) {
  return static_cast<int>(std::clamp<std::int64_t>(column, 1, width));
}

}  // namespace

// Brightening comes before the swap, so bold follows the selected foreground into the background:
// 6 on 1 with bold and reverse gives 1 on 14.
ColorByte ArtPen::drawnColors() const {
  const int shownForeground = brightenedWhen(bold, foreground);
  const int shownBackground = brightenedWhen(blink, background);
  return reverse ? colorByte(shownBackground, shownForeground)
                 : colorByte(shownForeground, shownBackground);
}

// A width below 1 would give the column clamps an upper bound under their lower one, which
// std::clamp does not allow.
Canvas::Canvas(int width, Wrap wrap) : width_(std::max(width, 1)), wrap_(wrap) {}

void Canvas::nextRow() {
  column_ = 1;
  wrapPending_ = false;
  row_ = std::min(row_ + 1, kRowCeiling);
}

void Canvas::drawGlyph(unsigned char glyph) {
  if (wrapPending_) nextRow();
  put(row_, column_, CanvasCell{glyph, pen.drawnColors()});
  if (column_ < width_) {
    ++column_;
  } else if (wrap_ == Wrap::kDeferred) {
    wrapPending_ = true;
  } else {
    nextRow();
  }
}

void Canvas::carriageReturn() {
  column_ = 1;
  wrapPending_ = false;
}

void Canvas::lineFeed() { nextRow(); }

void Canvas::tab() {
  if (wrapPending_) nextRow();
  // Integer division finds the group of eight: columns 1 to 8 go to 9, and column 9 goes to 17.
  column_ = std::min((column_ - 1) / 8 * 8 + 9, width_);
}

void Canvas::moveTo(std::int64_t row, std::int64_t column) {
  wrapPending_ = false;
  row_ = std::clamp<std::int64_t>(row, 1, kRowCeiling);
  column_ = clampedColumn(column, width_);
}

void Canvas::moveUp(std::int64_t count) {
  wrapPending_ = false;
  // A count of 0 still moves one row, as in the other moves.
  row_ = std::max<std::int64_t>(row_ - std::max<std::int64_t>(count, 1), 1);
}

void Canvas::moveDown(std::int64_t count) {
  wrapPending_ = false;
  // Row and count are each at most half the 64-bit maximum, so their sum cannot overflow before it
  // is bounded.
  row_ = std::min(row_ + std::clamp<std::int64_t>(count, 1, kRowCeiling), kRowCeiling);
}

void Canvas::moveForward(std::int64_t count) {
  wrapPending_ = false;
  column_ = clampedColumn(column_ + std::clamp<std::int64_t>(count, 1, width_), width_);
}

void Canvas::moveBack(std::int64_t count) {
  wrapPending_ = false;
  column_ = clampedColumn(column_ - std::clamp<std::int64_t>(count, 1, width_), width_);
}

void Canvas::moveToColumn(std::int64_t column) {
  wrapPending_ = false;
  column_ = clampedColumn(column, width_);
}

// A waiting wrap is not saved, and restoring gives up the one pending then.
void Canvas::saveCursor() {
  savedRow_ = row_;
  savedColumn_ = column_;
}

void Canvas::restoreCursor() {
  wrapPending_ = false;
  row_ = savedRow_;
  column_ = savedColumn_;
}

void Canvas::eraseInDisplay(int mode) {
  if (mode == 0) {
    removeRowsBelow(row_);
    eraseInLine(0);
  } else if (mode == 1) {
    // The cursor may stand below the last row, where there is nothing to blank.
    const int above = static_cast<int>(std::min<std::int64_t>(row_ - 1, rows()));
    bool erased = false;
    // blankRow stands first so that it runs for each row visited; the other way round, || would
    // skip it once one row had changed.
    markedRows_.take(1, above, [this, &erased](int row) { erased = blankRow(row) || erased; });
    if (erased) ++changes_;
    eraseInLine(1);
  } else if (mode == 2) {
    removeRowsBelow(0);
    moveTo(1, 1);
  }
}

void Canvas::eraseInLine(int mode) {
  const CanvasCell space{' ', pen.drawnColors()};
  if (mode == 0) {
    fill(column_, width_, space);
  } else if (mode == 1) {
    fill(1, column_, space);
  } else if (mode == 2) {
    fill(1, width_, space);
  }
}

CanvasCell Canvas::cellAt(int row, int column) const {
  if (row > rows() || column > kKeptColumns) return kBlank;
  return cells_[offset(row, column)];
}

std::int64_t Canvas::cellsPastColumn79() const {
  std::int64_t count = cellsPastKeptColumns_;
  for (int row = 1; row <= rows(); ++row) count += cellAt(row, kKeptColumns).hasContent() ? 1 : 0;
  return count;
}

// Remembering the deepest row is enough to count a row once: content in rows 10,001, 10,002,
// 10,001 and 10,002 again counts two.
void Canvas::contentPastLimit(std::int64_t row) {
  if (row <= deepestRowPastLimit_) return;
  deepestRowPastLimit_ = row;
  ++rowsPastLimit_;
  ++changes_;
}

void Canvas::put(std::int64_t row, int column, CanvasCell cell) {
  if (row > kCanvasRows) {
    if (cell.hasContent()) contentPastLimit(row);
    return;
  }
  if (column > kKeptColumns) {
    if (cell.hasContent()) {
      ++cellsPastKeptColumns_;
      ++changes_;
    }
    return;
  }
  // The row joins the picture even for a blank glyph. This must come before the reference below is
  // taken, since growing may move the cells.
  growTo(static_cast<int>(row));
  CanvasCell& kept = cells_[offset(static_cast<int>(row), column)];
  if (kept == cell) return;
  kept = cell;
  // A row whose content is overwritten with blanks stays marked, which costs a visit but does no
  // harm; a row with content left unmarked would survive later erases.
  if (cell.hasContent()) markedRows_.insert(static_cast<int>(row));
  ++changes_;
}

void Canvas::fill(int first, int last, CanvasCell cell) {
  // Blank cells are what an untouched row holds: they make no row.
  if (row_ > rows() && !cell.hasContent()) return;
  // Only cells with content get this far, because a row past the limit is also past rows().
  if (row_ > kCanvasRows) {
    contentPastLimit(row_);
    return;
  }
  if (last > kKeptColumns && cell.hasContent()) {
    // An erase from column 70 to 100 adds the 20 cells of columns 81 to 100.
    cellsPastKeptColumns_ += last - std::max(first, kKeptColumns + 1) + 1;
    ++changes_;
  }
  last = std::min(last, kKeptColumns);
  const int row = static_cast<int>(row_);
  growTo(row);
  if (first > last) return;
  setCells(offset(row, first), offset(row, last) + 1, cell);
  if (cell.hasContent()) markedRows_.insert(row);
}

void Canvas::setCells(std::size_t first, std::size_t end, CanvasCell cell) {
  const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto stop = cells_.begin() + static_cast<std::ptrdiff_t>(end);
  // Filling cells with what they already hold must not count as a change.
  if (std::all_of(begin, stop, [cell](CanvasCell kept) { return kept == cell; })) return;
  std::fill(begin, stop, cell);
  ++changes_;
}

bool Canvas::blankRow(int row) {
  const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(offset(row, 1));
  const auto end = begin + kKeptColumns;
  if (std::all_of(begin, end, [](CanvasCell kept) { return kept == kBlank; })) return false;
  std::fill(begin, end, kBlank);
  return true;
}

// The cells stay allocated but are blanked now, because growTo takes over old cells without
// clearing them. The lower height is a change even when the removed rows were blank.
void Canvas::removeRowsBelow(std::int64_t row) {
  if (row >= rows()) return;
  markedRows_.take(static_cast<int>(row) + 1, rows(), [this](int removed) { blankRow(removed); });
  rows_ = static_cast<int>(row);
  ++changes_;
}

void Canvas::growTo(int row) {
  if (row <= rows()) return;
  // The index of the first cell after the row is also the number of cells needed up to it.
  const std::size_t cells = offset(row + 1, 1);
  if (cells > cells_.size()) {
    // Room grows in steps, as for any vector, but never past the whole canvas.
    if (cells > cells_.capacity()) {
      constexpr std::size_t kAllCells = static_cast<std::size_t>(kCanvasRows) * kKeptColumns;
      cells_.reserve(std::min(std::max(cells, 2 * cells_.capacity()), kAllCells));
    }
    cells_.resize(cells, kBlank);
  }
  rows_ = row;
  ++changes_;
}

}  // namespace tavik
