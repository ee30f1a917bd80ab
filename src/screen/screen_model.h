#pragma once
// The picture the interpreter paints and the writers read: 23 rows by 79
// columns of cells, counted from 1, with the cursor and the pen that draw them.
// A run has exactly one; pass it by reference.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/byte_block.h"

namespace tavik {

inline constexpr int kGridRows = 23;
inline constexpr int kGridColumns = 79;

struct Cell {
  unsigned char glyph = ' ';
  std::uint8_t foreground = 7;  // 0-15
  std::uint8_t background = 0;  // 0-15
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
  int foreground = 7;  // 0-15
  int background = 0;  // 0-15
  bool bold = false;   // foreground codes pick the bright half
  bool blink = false;  // background codes pick the bright half
};

// A cell's two colours (each 0-15) in one byte, as the grid keeps them.
constexpr unsigned char attributeOf(int foreground, int background) {
  return static_cast<unsigned char>(foreground | background << 4);
}

class ScreenModel {
 public:
  ScreenModel() { reset(); }
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Every cell blank in 7 on 0, cursor at row 1 column 1, pen 7 on 0 with both flags off.
  void reset();
  // Stores `glyph` in the pen's colours at the rounded cursor position. The caller
  // has had the position accepted by the console. Rows 24-25 and column 80 have no
  // cells: there the glyph is shown, not kept.
  void putGlyph(unsigned char glyph);
  // Stores the bytes of `glyphs` in the pen's colours along row `row`, from
  // `column` (1-79) on: each in the next column up to 79, where the rest
  // overwrite one another, so that the last of them stays. That is what putGlyph
  // does for each glyph in turn as the column advances and holds at 79. A row
  // outside 1-23 keeps nothing; the cursor stays.
  void putGlyphs(int row, int column, std::string_view glyphs);
  // putGlyphs for a run followed in memory by at least block::kSize readable
  // bytes, as in a padded line: the same result, stored sixteen cells at a time.
  void putPaddedGlyphs(int row, int column, std::string_view glyphs) {
    if (row < 1 || row > kGridRows || glyphs.empty()) return;
    if (column + static_cast<int>(glyphs.size()) - 1 > kGridColumns) {
      putGlyphs(row, column, glyphs);
      return;
    }
    for (std::size_t done = 0; done < glyphs.size(); done += block::kSize) {
      const std::size_t rest = glyphs.size() - done;
      putShortRun(row, column + static_cast<int>(done), glyphs.data() + done,
                  rest < block::kSize ? rest : block::kSize,
                  attributeOf(pen.foreground, pen.background));
    }
  }
  // Stores `count` glyphs (1 to 16) from `glyphs`, which has a block of
  // readable bytes, in the colours of `attribute` along row `row` (1-23) from
  // `column` on, where column + count - 1 <= 79: one block store for each plane.
  void putShortRun(int row, int column, const char* glyphs, std::size_t count,
                   unsigned char attribute) {
    const std::size_t at = offset(row, column);
    const block::FirstBytes first = block::firstBytes(count);
    block::copyFirst(glyphs_.data() + at, glyphs, first);
    block::fillFirst(attributes_.data() + at, attribute, first);
  }
  // Row 1-23, column 1-79.
  Cell cellAt(int row, int column) const {
    const std::size_t at = offset(row, column);
    return Cell{static_cast<unsigned char>(glyphs_[at]),
                static_cast<std::uint8_t>(attributes_[at] & 0x0F),
                static_cast<std::uint8_t>(attributes_[at] >> 4)};
  }

  Cursor cursor;  // plain data, used directly
  Pen pen;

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
  void store(std::size_t at, unsigned char glyph) {
    glyphs_[at] = static_cast<char>(glyph);
    attributes_[at] = attributeOf(pen.foreground, pen.background);
  }
  // The cells as two planes, glyphs and attributes, so that a run's glyphs and
  // colours are each one block store.
  std::array<char, kCells> glyphs_;
  std::array<unsigned char, kCells> attributes_;
};

}  // namespace tavik
