/*
 * Checks which cells, cursor and pen the model holds after a reset, after single glyph stores and
 * after a stored run. The tests set cursor and pen directly, store, then read back through cellAt.
 * Where a store must change nothing, or two models must agree, gridOf flattens the whole grid into
 * one string to compare. Runs are judged against single stores, so they rely on the behaviour the
 * earlier tests pin down.
 */
#include "screen/screen_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "text/numbers.h"

namespace tavik {
namespace {

// Every cell of the grid, in row order, for comparing whole grids.
std::string gridOf(const ScreenModel& model) {
  std::string grid;
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      const Cell& cell = model.cellAt(row, column);
      grid += static_cast<char>(cell.glyph);
      // Colours 0-15 become the letters A to P, one character each, so a cell always adds three
      // characters; a blank one in 7 on 0 adds a space, H and A.
      grid += static_cast<char>('A' + cell.foreground);
      grid += static_cast<char>('A' + cell.background);
    }
  }
  return grid;
}

TEST(ScreenModel, ResetGivesBlankGridHomeCursorAndDefaultPen) {
  ScreenModel model;
  model.cursor = Cursor{3, 4};
  model.pen = Pen{14, 1, true, true};
  model.putGlyph('X');
  // The last cell of the grid is dirtied as well as an inner one, so a reset that stops short
  // fails.
  model.cursor = Cursor{23, 79};
  model.putGlyph('Y');

  model.reset();
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      const Cell& cell = model.cellAt(row, column);
      ASSERT_EQ(cell, (Cell{' ', 7, 0})) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(model.cursor.row, 1);
  EXPECT_EQ(model.cursor.column, 1);
  EXPECT_EQ(model.pen.foreground, 7);
  EXPECT_EQ(model.pen.background, 0);
  EXPECT_FALSE(model.pen.bold);
  EXPECT_FALSE(model.pen.blink);
}

TEST(ScreenModel, LaterStoreWinsAndPenChangesLeaveStoredCells) {
  ScreenModel model;
  model.reset();
  model.cursor = Cursor{2, 5};
  model.pen.foreground = 12;
  model.pen.background = 3;
  model.putGlyph('A');
  model.pen.foreground = 9;
  model.pen.background = 1;
  // A control byte is stored as a glyph like any other; the model does not interpret it.
  model.putGlyph('\033');
  EXPECT_EQ(model.cellAt(2, 5), (Cell{'\033', 9, 1}));

  // No store follows, so the cell must keep 9 on 1: colours are copied at the store, not looked up
  // in the pen later.
  model.pen.foreground = 15;
  model.pen.background = 6;
  EXPECT_EQ(model.cellAt(2, 5), (Cell{'\033', 9, 1}));
  EXPECT_EQ(model.cellAt(2, 4), (Cell{' ', 7, 0}));
  EXPECT_EQ(model.cellAt(2, 6), (Cell{' ', 7, 0}));
}

TEST(ScreenModel, RoundsCursorToNearestEven) {
  ScreenModel model;
  model.reset();
  // Both are ties: 5.5 goes up to the even 6, 2.5 down to the even 2. Rounding halves up would
  // give column 3.
  model.cursor = Cursor{5.5f, 2.5f};
  model.putGlyph('Q');
  EXPECT_EQ(model.cellAt(6, 2).glyph, 'Q');
  EXPECT_EQ(model.cursor.row, 5.5f);  // the stored position keeps its fraction
  EXPECT_EQ(model.cursor.column, 2.5f);

  model.cursor = Cursor{1.4f, 78.6f};
  model.putGlyph('R');
  EXPECT_EQ(model.cellAt(1, 79).glyph, 'R');
}

TEST(ScreenModel, PositionsOutsideTheGridStoreNothing) {
  ScreenModel model;
  model.reset();
  const std::string before = gridOf(model);
  // Rows 24 and 25 and column 80, also when reached by rounding.
  for (const Cursor cursor : {Cursor{24, 1}, Cursor{25, 40}, Cursor{1, 80}, Cursor{23, 80},
                              Cursor{23.5f, 1}, Cursor{1, 79.5f}}) {
    SCOPED_TRACE(std::to_string(cursor.row) + "," + std::to_string(cursor.column));
    // The ties 23.5 and 79.5 round to the even 24 and 80, just past the last row and column.
    model.cursor = cursor;
    model.putGlyph('Z');
    EXPECT_EQ(gridOf(model), before);
  }
}

TEST(ScreenModel, GlyphRunStoresAlongTheRowAsEachGlyphWould) {
  const struct {
    int row, column;
    std::string_view glyphs;
  } cases[] = {
      {1, 1, "ABCDE"},
      {23, 75, "ABCDEFG"},
      {23, 79, "ABC"},
      {3, 78, "A"},
      {3, 78, "AB"},
      {9, 1,
       std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                        "!#$%&()*+,-./:;<=>?@[]^_{|}~")},
  };
  // From column 75, seven glyphs fill 75-78 with A to D, then E, F and G all land in 79 and G
  // stays. The 90 glyphs on row 9 take four whole blocks of sixteen and a partial one of 15, then
  // the last glyph overwrites column 79.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    ScreenModel run;
    ScreenModel each;
    for (ScreenModel* model : {&run, &each}) {
      model->reset();
      model->pen = Pen{12, 3, true, false};
      model->cursor = Cursor{static_cast<float>(c.row), static_cast<float>(c.column)};
    }
    PaddedBuffer glyphs;
    // The run takes its colours as an argument and ignores the pen, so they are built from the
    // same pen that putGlyph reads.
    run.putGlyphs(c.row, c.column, glyphs.hold(c.glyphs),
                  colorByte(run.pen.foreground, run.pen.background));
    // One glyph at a time, the column advancing and holding at 79.
    for (const char glyph : c.glyphs) {
      each.putGlyph(static_cast<unsigned char>(glyph));
      each.cursor.column = std::min(each.cursor.column + 1, 79.0f);
    }
    EXPECT_EQ(gridOf(run), gridOf(each));
    EXPECT_EQ(run.cursor.row, static_cast<float>(c.row));
    EXPECT_EQ(run.cursor.column, static_cast<float>(c.column));
  }
}

}  // namespace
}  // namespace tavik
