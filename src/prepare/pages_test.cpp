/*
 * Checks the text that board pages are built from, starting with the escape sequences that turn
 * one colour pair into another. Those are compared with fixed strings and then run through the
 * reader's own colour selection for every pair of colour bytes. The other tests render art bytes
 * to a Canvas, turn its rows into board-safe ones, and compare the glyphs, look-alike counts, page
 * texts and page counts with values worked out by hand. Rows, columns and pages count from 1, and
 * a page holds 23 rows of 79 cells.
 */
#include "prepare/pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ansi/color_selection.h"
#include "common/file_names.h"
#include "prepare/art_parser.h"
#include "support/render_art.h"

namespace tavik {
namespace {

using namespace std::string_literals;

Canvas rendered(std::string_view bytes) {
  Canvas canvas;
  Losses losses;
  renderArt(bytes, canvas, losses);
  return canvas;
}

TEST(PageColorSelection, UsesTheFormsTavikReads) {
  const struct {
    int fromForeground, fromBackground, toForeground, toBackground;
    const char* change;
  } cases[] = {
      {7, 0, 7, 0, ""},
      {7, 0, 4, 0, "\033[31m"},
      {7, 0, 7, 1, "\033[44m"},
      {7, 0, 4, 1, "\033[31;44m"},
      {7, 0, 12, 0, "\033[1;31m"},
      {7, 0, 7, 9, "\033[5;44m"},
      {7, 0, 14, 9, "\033[1;33;5;44m"},
      {12, 0, 14, 0, "\033[33m"},
      {12, 9, 14, 11, "\033[33;46m"},
      {12, 0, 4, 0, "\033[0;31;40m"},
      {7, 9, 7, 1, "\033[0;37;44m"},
      {12, 9, 4, 9, "\033[0;5;31;44m"},
      {15, 0, 7, 8, "\033[0;5;37;40m"},
  };
  // Colours 8 to 15 are a base colour plus a flag: 12 is 8 + 4, so 7 to 12 gives 1 for bold and 31
  // for colour 4. Where a flag has to go off, as from 12 to 4, the expected change starts with 0,
  // which also drops the colours, so the background 40 is given again though it stays the same.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.change));
    EXPECT_EQ(colorChange(colorByte(c.fromForeground, c.fromBackground),
                          colorByte(c.toForeground, c.toBackground)),
              c.change);
  }
  EXPECT_EQ(fullColorSelection(colorByte(7, 0)), "\033[0;37;40m");
  EXPECT_EQ(fullColorSelection(colorByte(15, 9)), "\033[0;1;5;37;44m");
  EXPECT_EQ(fullColorSelection(colorByte(8, 0)), "\033[0;1;30;40m");
}

// tavik reads the pages: every change the page writer can write must reach
// its colours through tavik's own colour selection, from the pen that a
// line's full selection leaves; and every selection must leave the flags on
// exactly for the bright colours, as the writer takes them to be for the
// change after it.
TEST(PageColorSelection, TavikReachesTheColoursOfEveryChange) {
  // The parameters of a selection "ESC[...m"; empty when there is none.
  const auto parameters = [](const std::string& selection) {
    // Takes off the two bytes "ESC[" and the final "m", three in all: "\033[31m" has 5 bytes and
    // leaves "31". The view points into the argument, so that string must live until the
    // parameters have been applied.
    return selection.empty() ? std::string_view{}
                             : std::string_view(selection).substr(2, selection.size() - 3);
  };
  const auto flagsFit = [](const Pen& pen) {
    return pen.bold == isBright(pen.foreground) && pen.blink == isBright(pen.background);
  };
  for (int from = 0; from < 256; ++from) {
    const auto before = static_cast<ColorByte>(from);
    Pen start;
    // ASSERT rather than EXPECT ends the test at the first mismatch; the loops cover 65536 pairs,
    // and one wrong rule could otherwise fail thousands of times.
    ASSERT_TRUE(applyKnownColorSelection(parameters(fullColorSelection(before)), start));
    ASSERT_EQ(colorByte(start.foreground, start.background), before) << from;
    ASSERT_TRUE(flagsFit(start)) << from;
    for (int to = 0; to < 256; ++to) {
      const auto after = static_cast<ColorByte>(to);
      // Each target starts from a fresh copy, so one change cannot hide or cause a fault in the
      // next.
      Pen pen = start;
      const std::string change = colorChange(before, after);
      if (!change.empty()) {
        ASSERT_TRUE(applyKnownColorSelection(parameters(change), pen));
      }
      // After an empty change the pen is still `start`, so this also proves that nothing is left
      // out unless the colours are already right.
      ASSERT_EQ(colorByte(pen.foreground, pen.background), after) << from << " to " << to;
      ASSERT_TRUE(flagsFit(pen)) << from << " to " << to;
    }
  }
}

// The glyphs of a board-safe row.
std::string glyphsOf(const PageRow& cells) {
  std::string glyphs;
  for (const CanvasCell& cell : cells) glyphs += static_cast<char>(cell.glyph);
  return glyphs;
}

TEST(BoardSafeRow, LooksTheSameInBytesNoTrimmingTakes) {
  // Byte 0xFF is blank in the PC character set but is not the space 0x20, so it can end a coloured
  // row where an ordinary space might be trimmed.
  const std::string hard = "\xff";
  // `start`, then `fill` up to the row's 79 glyphs. Appending, not `+`, which
  // g++ 12 misjudges as an overlapping copy.
  const auto row = [](std::string start, const std::string& fill) {
    while (start.size() < static_cast<std::size_t>(kGridColumns)) start += fill;
    return start;
  };
  // Hard spaces are expected only in the unbroken run of coloured blanks that ends the row. In "up
  // to a space on black", columns 1 and 2 are blue and column 3 is black, so the run covers
  // columns 4 to 79 and the first three stay plain spaces. The literal "\xdb" is split from "B"
  // because B is a hex digit and would be read as part of the escape.
  const struct {
    const char* name;
    std::string bytes;
    std::string glyphs;
  } cases[] = {
      {"untouched", "", row("", " ")},
      {"a glyph in its own background is a space", "\033[34;44mX\033[0mY", row(" Y", " ")},
      {"a full block in black on black", "\033[30;40m\xdb", row("", " ")},
      {"coloured spaces before black ones stay", "AB\033[44m   ", row("AB", " ")},
      {"spaces ending the row on colour are hard", "AB\033[44m\033[K", row("AB", hard)},
      {"across colours", "A\033[41m  \033[44m\033[K", row("A", hard)},
      {"up to a space on black", "\033[44m  \033[40m \033[44m\033[K", row("   ", hard)},
      {"an invisible last glyph", "\033[1;79H\033[34;44mX", row(std::string(78, ' '), hard)},
      {"a whole row of colour", "\033[41m\033[K", row("", hard)},
      {"hard spaces of the art stay", "\xff\xff", row("\xff\xff", " ")},
      {"bel and bs as their look-alikes", "A\a\bB",
       row("A\xf9\xdb"
           "B",
           " ")},
      {"bel and bs in their own background", "\033[31;41m\a\b\033[0mB", row("  B", " ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Canvas canvas = rendered(c.bytes);
    const PageRow cells = boardSafeRow(canvas, 1);
    EXPECT_EQ(glyphsOf(cells), c.glyphs);
    // Swapping a glyph must leave the colours of its cell alone. Canvas columns count from 1 and
    // the cells of a PageRow from 0, hence the `- 1`.
    for (int column = 1; column <= kGridColumns; ++column) {
      EXPECT_EQ(cells[static_cast<std::size_t>(column - 1)].colors,
                canvas.cellAt(1, column).colors);
    }
  }
}

TEST(BoardRows, AreTheCanvasRowsBoardSafeAndBlankPastThem) {
  const Canvas canvas = rendered("\033[44m\a\r\n\r\n\033[31;41mX\033[0m\b");
  const BoardRows rows(canvas);
  ASSERT_EQ(rows.count(), 3);
  // Goes on past the 3 rows counted, to one row beyond the grid, so that indexing past the end is
  // covered too.
  for (int row = 1; row <= kGridRows + 1; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rows[row], boardSafeRow(canvas, row));
  }
}

TEST(BoardSafeRow, CountsTheLookAlikesItWrites) {
  // Row 1 gives one of each and row 2 a yellow \a on blue. The others are blue on blue, so they
  // become blanks and count for nothing.
  const std::map<unsigned char, std::int64_t> cells{{'\a', 2}, {'\b', 1}};
  const Canvas canvas = rendered("\a\b\r\n\033[1;33;44m\a\033[0;34;44m\b\033[1;79H\a\b");
  EXPECT_EQ(lookAlikeCells(canvas, BoardRows(canvas)), cells);
}

TEST(PageText, TwentyThreePositionedLinesThenTheCursorBelow) {
  // The canvas is a temporary that is gone after this line, so the test relies on the rows holding
  // what they need themselves.
  const BoardRows rows(rendered("\033[1;31mHi\r\n\033[25;3H\033[44mX"));
  const std::string blankLine = "\033[0;37;40m" + std::string(79, ' ') + "\r\n";
  std::string first = "\033[1;1H\033[0;1;31;40mHi\033[0;37;40m" + std::string(77, ' ') + "\r\n";
  for (int line = 2; line <= 23; ++line)
    first += "\033[" + std::to_string(line) + ";1H" + blankLine;
  EXPECT_EQ(pageText(rows, 1), first + "\033[24;1H\r\n");

  std::string second;
  for (int line = 1; line <= 23; ++line) {
    second +=
        "\033[" + std::to_string(line) + ";1H" +
        (line == 2 ? "\033[0;37;40m  \033[1;31;44mX\033[0;37;40m" + std::string(76, ' ') + "\r\n"
                   : blankLine);
  }
  EXPECT_EQ(pageText(rows, 2), second + "\033[24;1H\r\n");
}

TEST(PageText, OnePagePerTwentyThreeRowsDownToTheLastThatShowsSomething) {
  // Row 23 is the last of page 1 and row 24 the first of page 2. Row 9999 falls on page 435,
  // because 434 pages end at row 9982. The suffix `s` keeps the bytes after the NUL, which would
  // otherwise end the string.
  const struct {
    std::string bytes;
    int pages;
  } cases[] = {
      {"", 1},
      {"\033[23HA", 1},
      {"\033[24HA", 2},
      {"\033[24H \0\xff"s, 1},
      {"\033[24H\033[44m ", 2},
      {"\033[24H\033[30mX", 1},  // shown as a space in its own colour
      {"\033[24H\033[1;37;47mX\033[50H\033[0m ", 2},
      {"\033[9999HA\r\nB", 435},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(pageCount(BoardRows(rendered(c.bytes))), c.pages);
  }
}

}  // namespace
}  // namespace tavik
