#pragma once
// The picture the interpreter paints and the writers read: 23 rows by 79
// columns of cells, counted from 1, with the cursor and the pen that draw them.
// A run has exactly one; pass it by reference.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

class ScreenModel {
 public:
  ScreenModel() = default;
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Every cell blank in 7 on 0, cursor at row 1 column 1, pen 7 on 0 with both flags off.
  void reset();
  // Stores `glyph` in the pen's colours at the rounded cursor position. The caller
  // has had the position accepted by the console. Rows 24-25 and column 80 have no
  // cells: there the glyph is shown, not kept.
  void putGlyph(unsigned char glyph);
  // Stores the bytes of `glyphs` in the pen's colours along the cursor's row: the
  // first where putGlyph would store it, each next one in the column after. As
  // with putGlyph, positions outside the grid keep nothing; the cursor stays.
  void putGlyphs(std::string_view glyphs);
  // Row 1-23, column 1-79.
  const Cell& cellAt(int row, int column) const { return cells_[index(row)][index(column)]; }

  Cursor cursor;  // plain data, used directly
  Pen pen;

 private:
  // The 0-based index of a row or column counted from 1.
  static std::size_t index(int position) { return static_cast<std::size_t>(position - 1); }
  std::array<std::array<Cell, kGridColumns>, kGridRows> cells_{};
};

}  // namespace tavik
