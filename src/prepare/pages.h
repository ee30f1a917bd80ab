#pragma once
// The pages a rendered picture is written as: 23 rows each, every row placed
// by cursor position and drawn in 79 glyphs with the colour selections tavik
// reads, in bytes that a board shows as the art looks.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/canvas.h"

namespace tavik {

using PageRow = std::array<CanvasCell, kGridColumns>;

// A glyph that a caller's terminal, or tavik, would act on instead of drawing
// it, named by its control byte, and the glyph that looks most like it, which
// a page holds in its place.
struct ActedOnGlyph {
  unsigned char glyph;
  std::string_view name;
  unsigned char lookAlike;
};
// BEL (7) and BS (8), which code page 437 art holds too, then TAB (9), LF
// (10), CR (13), 0x1A and ESC (27), which only UTF-8 art brings as glyphs.
std::span<const ActedOnGlyph> actedOnGlyphs();

// Columns 1-79 of `row` (1 or more; blank past the picture), in bytes that
// look the same on a board: the actedOnGlyphs become their look-alikes; a
// glyph in its own background colour becomes a space; and the spaces that
// end the row on a background other than black become hard spaces (255),
// which no trimming of spaces takes away.
PageRow boardSafeRow(const Canvas& canvas, int row);

// The board-safe rows of a canvas, made once for a picture and read by each
// pass over its pages.
class BoardRows {
 public:
  BoardRows() = default;  // of a canvas with no rows
  explicit BoardRows(const Canvas& canvas);
  // The rows of the canvas.
  int count() const { return static_cast<int>(rows_.size()); }
  // Row `row` (1 or more); blank past the canvas.
  const PageRow& operator[](int row) const;

 private:
  std::vector<PageRow> rows_;
};

// The cells of `canvas` that its board-safe rows `rows` show as look-alikes,
// by the glyph drawn.
std::map<unsigned char, std::int64_t> lookAlikeCells(const Canvas& canvas, const BoardRows& rows);

// Whether a cell of a board-safe row shows something: a glyph that is not
// blank, or a background other than black.
bool showsSomething(const CanvasCell& cell);

// The last of `rows` that shows something; 0 when none does.
int lastShownRow(const BoardRows& rows);

// The number of pages of `rows`: one per 23 rows down to the last row that
// shows something, at least one.
int pageCount(const BoardRows& rows);

// The colour selection (ESC "[" ... "m") that sets the colours `colors` from
// any pen: "0;", "1;" for a bright foreground, "5;" for a bright background,
// then "3x;4y".
std::string fullColorSelection(ColorByte colors);
// The shortest selection of the forms tavik reads that changes the pen from
// `from` to `to`: empty when they are the same, "3x" and "4y" for colours
// whose flag fits, "1;3x" and "5;4y" to turn a flag on, the full selection
// when a flag must go off.
std::string colorChange(ColorByte from, ColorByte to);

// The bytes of page `page` (1 to pageCount): 23 lines "ESC[r;1H", the full
// selection of column 1, then the 79 glyphs with a change before each glyph
// whose colours differ, each line ending in CR LF; then "ESC[24;1H" CR LF.
std::string pageText(const BoardRows& rows, int page);

}  // namespace tavik
