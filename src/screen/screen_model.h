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
  // Stores the bytes of `glyphs` in the pen's colours along row `row`, from
  // `column` (1-79) on: each in the next column up to 79, where the rest
  // overwrite one another, so that the last of them stays. That is what putGlyph
  // does for each glyph in turn as the column advances and holds at 79. A row
  // outside 1-23 keeps nothing; the cursor stays.
  void putGlyphs(int row, int column, std::string_view glyphs) {
    if (row < 1 || row > kGridRows || glyphs.empty()) return;
    const auto foreground = static_cast<std::uint8_t>(pen.foreground);
    const auto background = static_cast<std::uint8_t>(pen.background);
    Cell* const cells = &cells_[index(row)][index(column)];
    // The glyphs that get columns of their own, then the one that stays in 79.
    const auto room = static_cast<std::size_t>(kGridColumns - column);
    const std::size_t stepping = glyphs.size() < room ? glyphs.size() : room;
    for (std::size_t next = 0; next < stepping; ++next) {
      cells[next] = Cell{static_cast<unsigned char>(glyphs[next]), foreground, background};
    }
    if (glyphs.size() > stepping) {
      cells[stepping] = Cell{static_cast<unsigned char>(glyphs.back()), foreground, background};
    }
  }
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
