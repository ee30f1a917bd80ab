#pragma once
// The canvas ANSI art is rendered on, as art viewers render it: as wide as the
// picture says, rows growing downwards without scrolling, at most 9,999 rows.
// Rows and columns count from 1. Only the columns pages can use are kept.

#include <cstdint>
#include <vector>

#include "common/grid_size.h"
#include "common/pc_text.h"
#include "prepare/row_set.h"

namespace tavik {

inline constexpr int kCanvasRows = 9999;
inline constexpr int kDefaultCanvasWidth = 80;

// A cell's glyph and its two colour numbers (0-15).
struct CanvasCell {
  unsigned char glyph = ' ';
  ColorByte colors = kDefaultColors;

  int foreground() const { return foregroundOf(colors); }
  int background() const { return backgroundOf(colors); }
  // A cell that shows something: anything but a space in light grey on black,
  // which is what an untouched cell holds.
  bool hasContent() const { return glyph != ' ' || colors != kDefaultColors; }
  friend bool operator==(const CanvasCell&, const CanvasCell&) = default;
};

// What glyphs are drawn in: the colour numbers 0-15 as selected, and the flags
// that change them as they are drawn.
struct ArtPen {
  int foreground = kDefaultForeground;
  int background = kDefaultBackground;
  bool bold = false;     // the first eight foregrounds in their bright forms
  bool blink = false;    // the first eight backgrounds in their bright forms
  bool reverse = false;  // foreground and background swapped

  // The colours a glyph drawn now gets, bold, blink and reverse applied.
  ColorByte drawnColors() const;
};

// How a glyph drawn in the last column moves the cursor.
enum class Wrap {
  // At once to column 1 of the next row, as art viewers, editors and the DOS
  // console do: a line end right after a full row leaves an empty row.
  kImmediate,
  // The cursor stays; the next glyph goes to the next row first, as terminal
  // emulators do.
  kDeferred,
};

class Canvas {
 public:
  // `width` is at least 1.
  explicit Canvas(int width = kDefaultCanvasWidth, Wrap wrap = Wrap::kImmediate);

  // Draws `glyph` in the pen's colours at the cursor and moves on, wrapping
  // past the last column as the wrap mode says.
  void drawGlyph(unsigned char glyph);
  void carriageReturn();  // to column 1
  void lineFeed();        // to column 1 of the next row
  void tab();             // to the next column 8n + 1, at most the last

  // Cursor moves. Counts and positions are at least 1; a pending wrap is
  // given up, so each starts from the last column.
  void moveTo(std::int64_t row, std::int64_t column);  // the column at most the width
  void moveUp(std::int64_t count);                     // stops at row 1
  void moveDown(std::int64_t count);                   // no bound: the canvas grows
  void moveForward(std::int64_t count);                // stops at the last column
  void moveBack(std::int64_t count);                   // stops at column 1
  void moveToColumn(std::int64_t column);              // at most the width
  void saveCursor();                                   // the position only
  void restoreCursor();                                // row 1, column 1 when nothing was saved

  // Erases in the pen's colours (reverse applied): light grey on black leaves
  // blank cells, other colours spaces in those colours.
  // 0: from the cursor to the end of its row, and removes every row below;
  // 1: from the start of its row to the cursor, and removes every row above;
  // 2: removes everything and puts the cursor at row 1, column 1.
  void eraseInDisplay(int mode);
  // 0: from the cursor to the end of its row; 1: from its start to the cursor;
  // 2: the whole row.
  void eraseInLine(int mode);

  ArtPen pen;

  int width() const { return width_; }
  // The picture's height: the last row drawn on (by a glyph, even a blank
  // one, or by erasing in colours other than light grey on black) and not
  // removed since; 0 when there is none.
  int rows() const { return rows_; }
  // Row 1-9999, column 1-80; blank where nothing was drawn.
  CanvasCell cellAt(int row, int column) const;
  // What the pages cannot show: the cells of column 80 that hold content, and
  // the cells with content drawn past it on a wider canvas (counted as they are
  // drawn, since they are not kept); the rows past row 9,999 that content was
  // drawn or erased on. Those rows are not kept either: a row counts when
  // content lands on it below every row counted before, so the count never
  // exceeds the rows that held content, and is exact for art drawn downwards.
  std::int64_t cellsPastColumn79() const;
  std::int64_t rowsPastLimit() const { return rowsPastLimit_; }

  // A number that grows each time the canvas changes what its pages show (a
  // cell of rows 1-9,999 or the height) or what it counts of what they cannot
  // show; cursor moves change nothing. For telling input that does nothing.
  std::uint64_t changes() const { return changes_; }

  std::int64_t cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool wrapPending() const { return wrapPending_; }

 private:
  // The columns of the pages and one more, which holds what they drop, to
  // count it at the end.
  static constexpr int kKeptColumns = kGridColumns + 1;

  std::size_t offset(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * kKeptColumns + static_cast<std::size_t>(column - 1);
  }
  void nextRow();
  void put(std::int64_t row, int column, CanvasCell cell);
  // Counts `row`, past the limit, for content drawn on it.
  void contentPastLimit(std::int64_t row);
  // Sets columns `first` to `last` of the cursor's row to `cell`.
  void fill(int first, int last, CanvasCell cell);
  // Sets the kept cells from index `first` to before `end` to `cell`.
  void setCells(std::size_t first, std::size_t end, CanvasCell cell);
  // Makes row `row` (1 to rows()) blank; true when it held anything else.
  bool blankRow(int row);
  void removeRowsBelow(std::int64_t row);
  // Makes rows up to `row` part of the picture.
  void growTo(int row);

  int width_;
  Wrap wrap_;
  std::int64_t row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  std::int64_t savedRow_ = 1;
  int savedColumn_ = 1;
  int rows_ = 0;
  // Rows of kKeptColumns cells, at least rows() of them: they are kept when
  // rows are removed, blank, for the picture to grow into again without
  // filling them anew.
  std::vector<CanvasCell> cells_;
  // The rows that may hold cells other than blank ones; every other row kept
  // is blank. Erasing and removing rows visits these alone, so that its cost
  // does not grow with the height of the picture.
  RowSet<kCanvasRows> markedRows_;
  std::int64_t cellsPastKeptColumns_ = 0;
  std::int64_t rowsPastLimit_ = 0;
  std::int64_t deepestRowPastLimit_ = 0;  // the last row counted; 0 before any
  std::uint64_t changes_ = 0;
};

}  // namespace tavik
