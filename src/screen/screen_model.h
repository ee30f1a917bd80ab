#pragma once
// The picture the interpreter paints and the writers read: 23 rows by 79
// columns of cells, counted from 1, with the cursor and the pen that draw them.
// A run has exactly one; pass it by reference.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/grid_size.h"
#include "common/pc_text.h"
#include "console/column_after.h"
#include "stops/stop_sites.h"
#include "text/byte_block.h"
#include "text/numbers.h"
#include "text/padded_text.h"

namespace tavik {

struct Cell {
  unsigned char glyph = ' ';
  std::uint8_t foreground = kDefaultForeground;  // 0-15
  std::uint8_t background = kDefaultBackground;  // 0-15
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Where the next glyph goes. Single-precision reals: control sequences can set
// fractional values and values outside the grid; they are rounded (ties to even)
// only where a whole number is needed.
struct Cursor {
  float row = 1;
  float column = 1;
};

// The colours glyphs are drawn with, and the flags that steer colour selection.
struct Pen {
  int foreground = kDefaultForeground;  // 0-15
  int background = kDefaultBackground;  // 0-15
  bool bold = false;                    // foreground codes pick the bright half
  bool blink = false;                   // background codes pick the bright half
};

// The column after `count` glyphs drawn from `column` (1-79): each advances the
// column by one, which then holds at 79, so that further glyphs land there,
// each over the one before.
constexpr int columnAfter(int column, std::size_t count) {
  return columnAfter(column, count, kGridColumns);
}

// The cursor's column after one glyph drawn from `column`, any real: one
// more, narrowed to single precision (which stops as narrowToSingle does),
// held at 79.
inline float cursorColumnAfterGlyph(float column, StopSite site) {
  const float next = narrowToSingle(static_cast<double>(column) + 1.0, site);
  return next > static_cast<float>(kGridColumns) ? static_cast<float>(kGridColumns) : next;
}

// Whether the picture's line ends lay it out: a glyph drawn after a line end,
// with no cursor position since the line before drew, lands on a row that line
// drew on, since a line end moves the cursor neither down nor back. Pictures
// whose rows are placed by cursor positions never do that. A glyph only sets a
// flag, the least that the scan's runs of glyphs can pay; the line ends and the
// cursor positions, far fewer, do the rest.
class LineEndLayout {
 public:
  // A glyph drawn, or shown only.
  void glyphDrawn() { drawn_ = true; }
  // The end of a line of the picture, with the cursor where it stands.
  void lineEnded(const Cursor& cursor) {
    noteGlyphsAfterLineEnd();
    if (drawn_) {
      lineEndedAfterGlyphs_ = true;
      rowAtLineEnd_ = cursor.row;  // the glyphs after it land there until a cursor position
    }
    drawn_ = false;
  }
  // A cursor position, or the home of ESC "[2J".
  void cursorPlaced() {
    noteGlyphsAfterLineEnd();
    lineEndedAfterGlyphs_ = false;
    drawn_ = false;
  }
  // The row of the first glyph that landed so, up to the last line end or
  // cursor position; 0 when none did.
  int firstRow() const { return firstRow_; }

 private:
  // Rounded once, as the glyph's row was; a row beyond 16 bits takes no glyph.
  void noteGlyphsAfterLineEnd() {
    if (drawn_ && lineEndedAfterGlyphs_ && firstRow_ == 0 && fitsInt16(rowAtLineEnd_)) {
      firstRow_ = roundToInt16(rowAtLineEnd_, kRoundingTheRowOfGlyphsAfterALineEnd);
    }
  }
  bool drawn_ = false;                 // since the last line end or cursor position
  bool lineEndedAfterGlyphs_ = false;  // since the last cursor position
  float rowAtLineEnd_ = 0;             // the cursor's row at the last such line end
  int firstRow_ = 0;
};

// The control sequences that the interpreter passed over, for the line that
// names them: those ended by a final it knows and does nothing with, by that
// final; those it read on past a final it does not know, by that final; and
// those with no final of their own. Finals are bytes 0x40-0x7E.
class PassedOverSequences {
 public:
  void endedWithoutEffect(unsigned char final) { ++withoutEffect_[final & 0x7F]; }
  void readOnPastUnknownFinal(unsigned char final) { ++unknownFinal_[final & 0x7F]; }
  void withoutFinal() { ++withoutFinal_; }

  std::int64_t endedWithoutEffect(unsigned char final) const {
    return withoutEffect_[final & 0x7F];
  }
  std::int64_t readOnPastUnknownFinal(unsigned char final) const {
    return unknownFinal_[final & 0x7F];
  }
  std::int64_t withoutFinal() const { return withoutFinal_; }

 private:
  std::array<std::int64_t, 128> withoutEffect_{};
  std::array<std::int64_t, 128> unknownFinal_{};
  std::int64_t withoutFinal_ = 0;
};

class ScreenModel {
 public:
  ScreenModel() { reset(); }
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Every cell blank in 7 on 0, cursor at row 1 column 1, pen 7 on 0 with both
  // flags off, nothing seen of the line ends, of passed-over sequences or of the
  // data.
  void reset();
  // Stores `glyph` in the pen's colours at the rounded cursor position. The caller
  // has had the position accepted by the console. Rows 24-25 and column 80 have no
  // cells: there the glyph is shown, not kept.
  void putGlyph(unsigned char glyph);
  // Stores `glyphs`, at least one, in the colours of `colors` along row
  // `row` (1-23) from `column` (1-79), glyph i in column columnAfter(column,
  // i): what putGlyph does for each in turn as the column advances, so that of
  // those that reach column 79 the last one stays. The cursor stays.
  void putGlyphs(int row, int column, PaddedText glyphs, ColorByte colors) {
    // The glyphs before the last each take a column of their own; the last
    // one lands after them, in a column of its own too unless it is held.
    const auto along = static_cast<std::size_t>(columnAfter(column, glyphs.size() - 1) - column);
    const std::size_t at = offset(row, column);
    std::size_t done = 0;
    for (; along - done >= block::kSize; done += block::kSize) {
      storeBlock(at + done, glyphs.data() + done, colors, block::firstBytes(block::kSize));
    }
    storeBlock(at + done, glyphs.data() + done, colors, block::firstBytes(along + 1 - done));
    if (glyphs.size() > along + 1) glyphs_[at + along] = glyphs.back();
    lineEnds.glyphDrawn();
  }
  // The glyphs of columns 1-79 of row `row` (1-23), valid while the model lives.
  std::string_view glyphsOf(int row) const {
    return {glyphs_.data() + offset(row, 1), static_cast<std::size_t>(kGridColumns)};
  }
  // Row 1-23, column 1-79.
  Cell cellAt(int row, int column) const {
    const std::size_t at = offset(row, column);
    return Cell{static_cast<unsigned char>(glyphs_[at]),
                static_cast<std::uint8_t>(foregroundOf(colors_[at])),
                static_cast<std::uint8_t>(backgroundOf(colors_[at]))};
  }

  Cursor cursor;  // plain data, used directly
  Pen pen;
  // Told of every glyph by putGlyph and putGlyphs, of the line ends by the
  // interpreter's pass and of the cursor positions by their rule.
  LineEndLayout lineEnds;
  // Whether the picture's data is UTF-8 text (Utf8Check), which the glyphs
  // show as code page 437 bytes; told by the counting pass.
  bool utf8Text = false;

 private:
  // Each row has room for a block of sixteen cells from its last column on, so
  // that the block stores of a run never reach the next row.
  static constexpr std::size_t kRowStride = 96;
  static_assert(kRowStride >= kGridColumns - 1 + block::kSize);
  static constexpr std::size_t kCells = kRowStride * kGridRows;
  // The index of the cell at a row and column counted from 1.
  static std::size_t offset(int row, int column) {
    return static_cast<std::size_t>(row - 1) * kRowStride + static_cast<std::size_t>(column - 1);
  }
  void storeBlock(std::size_t at, const char* glyphs, ColorByte colors, block::FirstBytes first) {
    block::copyFirst(glyphs_.data() + at, glyphs, first);
    block::fillFirst(colors_.data() + at, colors, first);
  }
  // The cells as two planes, glyphs and colours, so that a run's glyphs and
  // colours are each one block store.
  std::array<char, kCells> glyphs_;
  std::array<ColorByte, kCells> colors_;

 public:
  // Told by the control sequences' rule of each one it passes over. After
  // the cells, which keep their offsets in the model: moved by the size of
  // this, the runs of glyphs measured several percent slower.
  PassedOverSequences passedOver;
};

}  // namespace tavik
