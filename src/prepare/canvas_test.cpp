/*
 * Checks erasing and removing rows on canvases thousands of rows high, where only the rows marked
 * as holding content are visited. One table compares the content and height left after a whole
 * input. The other splits the input in two and asks whether the second part moved the canvas's
 * change counter.
 */
#include "prepare/canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "prepare/art_parser.h"
#include "support/render_art.h"

namespace tavik {
namespace {

// The rows of `canvas` that hold content, as "row:glyphs" with the glyphs of
// each such row up to its last one with content, " " between the rows.
std::string contentText(const Canvas& canvas) {
  std::string text;
  for (int row = 1; row <= canvas.rows(); ++row) {
    std::string glyphs;
    for (int column = 1; column <= 80; ++column) {
      const CanvasCell cell = canvas.cellAt(row, column);
      // Blank cells become dots, so gaps before content show, while a space left in colour stays a
      // space and can be told from them.
      glyphs += cell.hasContent() ? static_cast<char>(cell.glyph) : '.';
    }
    glyphs.erase(glyphs.find_last_not_of('.') + 1);
    // Skipping empty rows keeps the text short on a tall canvas; the row numbers tell where the
    // content is.
    if (glyphs.empty()) continue;
    // In steps: g++ 12 misjudges "" + a new string as an overlapping copy.
    if (!text.empty()) text += ' ';
    text += std::to_string(row);
    text += ':';
    text += glyphs;
  }
  return text;
}

// Several cases grow the canvas again after a removal, since cells left over from removed rows
// would then reappear. In the first, the erase reaches columns 1 and 2 of row 9,001, so of FGH
// only H is left, in column 3.
TEST(Canvas, ErasesAndRemovesRowsAnywhereOnATallCanvas) {
  const struct {
    const char* name;
    std::string bytes;
    std::string content;
    int rows;
  } cases[] = {
      {"display 1 blanks every row above",
       "A\033[64;1HB\033[65;1HC\033[4097;1HD\033[9000;1HE\033[9001;1HFGH\033[9001;2H\033[1J",
       "9001:..H", 9001},
      {"display 1 keeps the rows below",
       "\033[9999;9HZ\033[3;1HA\033[2;3HB\033[4097;2HC\033[2;1H\033[1J",
       "2:..B 3:A 4097:.C 9999:........Z", 9999},
      {"rows removed by display 0 are blank when the canvas grows again",
       "A\033[64;2HB\033[9000;3HC\033[2;1H\033[0J\033[9000;1HX", "1:A 9000:X", 9000},
      {"rows removed by display 2 are blank when the canvas grows again",
       "\033[9990;1HABC\033[2J\033[9995;2HX", "9995:.X", 9995},
      {"a row erased in colour and removed is blank when drawn again",
       "\033[500;1H\033[44m\033[2K\033[0m\033[2J\033[500;1HX", "500:X", 500},
      {"a row past the limit removes nothing", "\033[9999;1HA\033[10005;1H\033[0JB", "9999:A",
       9999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    Losses losses;
    renderArt(c.bytes, canvas, losses);
    EXPECT_EQ(contentText(canvas), c.content);
    // The height needs its own check, as the content text leaves out blank rows at the end.
    EXPECT_EQ(canvas.rows(), c.rows);
  }
}

// Reading stops after data that changes nothing: each erase counts as a
// change exactly when it changes a cell or the height.
TEST(Canvas, ChangesCountWhatErasingChanges) {
  // A row that was drawn on and then overwritten with a space is blank again, so erasing it must
  // not count. Removing blank rows does count: with the last row at 50 and the cursor in row 10,
  // display 0 lowers the height to 10.
  const struct {
    const char* name;
    std::string before, sequence;
    bool changes;
  } cases[] = {
      {"display 1 over blank rows", "\033[9000;5HA\033[1;1H \033[9000;2H", "\033[1J", false},
      {"display 1 over rows drawn blank again", "A\033[1;1H \033[9000;1H", "\033[1J", false},
      {"display 1 over a row with content", "\033[4097;5HA\033[9000;1H", "\033[1J", true},
      {"display 1 over a row erased in colour", "\033[44m\033[K\033[0m\033[9000;1H", "\033[1J",
       true},
      {"display 0 below the last row", "\033[50;1HA\033[60;1H", "\033[0J", false},
      {"display 0 above the last row, blank rows only", "\033[50;1H \033[10;1H", "\033[0J", true},
      {"display 2 of an empty canvas", "", "\033[2J", false},
      {"display 2 of blank rows", "\033[9999;1H ", "\033[2J", true},
      {"drawing on a row removed before", "\033[70;1HA\033[2J\033[70;1H", "A", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    Losses losses;
    ArtParser parser(canvas, losses);
    parser.read(c.before);
    // The counter is taken after the preparation, so that only the second part is judged.
    const std::uint64_t before = canvas.changes();
    parser.read(c.sequence);
    // Only a difference matters, not its size: one erase can add more than one change, for removed
    // rows and for its own line.
    EXPECT_EQ(canvas.changes() != before, c.changes);
  }
}

}  // namespace
}  // namespace tavik
