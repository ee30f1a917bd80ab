#pragma once
// A strict reader of display files, as a board that reads "@X" codes strictly
// shows them: "@X" and two upper-case hexadecimal digits set the background
// and the foreground, "@X00" saves the colour and "@XFF" restores it, and
// anything else is shown as text. Each CR LF starts the next row. Written
// apart from the program's writers, so that tests can hold them to it.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct ShownCell {
  unsigned char glyph = ' ';
  int foreground = 7;
  int background = 0;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

// Each row a board shows, as its cells, one a glyph.
using ShownRows = std::vector<std::vector<ShownCell>>;

// 23 rows of 79 columns, as a page of the corpus has them.
struct ShownGrid {
  std::array<std::array<ShownCell, 79>, 23> cells;
  // Glyphs shown past column 79 or below row 23: nowhere on the grid.
  std::size_t outside = 0;
};

// How "@X00" and "@XFF" are read: as a board reads them, or as colours like
// every other code, which is what the program writes them for.
enum class SaveAndRestore { kRead, kAsColours };

inline int upperHexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The rows a strict board shows of `display`, from light grey on black: one
// for each line that a CR LF ends, and one for what follows the last.
inline ShownRows readDisplayRows(std::string_view display,
                                 SaveAndRestore codes = SaveAndRestore::kRead) {
  ShownRows rows(1);
  int foreground = 7, background = 0;
  int savedForeground = 7, savedBackground = 0;
  for (std::size_t at = 0; at < display.size();) {
    if (display.substr(at, 2) == "\r\n") {
      rows.emplace_back();
      at += 2;
      continue;
    }
    if (display.substr(at, 2) == "@X" && at + 3 < display.size()) {
      const int high = upperHexValue(static_cast<unsigned char>(display[at + 2]));
      const int low = upperHexValue(static_cast<unsigned char>(display[at + 3]));
      if (high >= 0 && low >= 0) {
        if (codes == SaveAndRestore::kAsColours) {
          background = high;
          foreground = low;
        } else if (high == 0 && low == 0) {
          savedForeground = foreground;
          savedBackground = background;
        } else if (high == 15 && low == 15) {
          foreground = savedForeground;
          background = savedBackground;
        } else {
          background = high;
          foreground = low;
        }
        at += 4;
        continue;
      }
    }
    rows.back().push_back({static_cast<unsigned char>(display[at]), foreground, background});
    ++at;
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// What a strict board shows of `display` on the grid of a page.
inline ShownGrid readDisplayStrictly(std::string_view display) {
  ShownGrid grid;
  const ShownRows rows = readDisplayRows(display);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      if (row < grid.cells.size() && column < grid.cells[row].size()) {
        grid.cells[row][column] = rows[row][column];
      } else {
        ++grid.outside;
      }
    }
  }
  return grid;
}

}  // namespace tavik
