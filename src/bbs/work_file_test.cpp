/*
 * Checks the row text built from a screen model and the file written from it. Tests reset a model,
 * paint cells through its cursor and pen, then compare whole strings, so a missing or extra colour
 * code fails. The file tests also compare the returned rows with the bytes on disk, read back
 * through a scratch directory.
 */
#include "bbs/work_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace tavik {
namespace {

using namespace std::string_literals;

struct Paint {
  int row;
  int column;
  unsigned char glyph;
  int foreground;
  int background;
};

// Cursor and pen are set first, because putGlyph is given only the glyph. The pen's colours are
// left as `p` set them.
void paint(ScreenModel& model, const Paint& p) {
  model.cursor = Cursor{static_cast<float>(p.row), static_cast<float>(p.column)};
  model.pen.foreground = p.foreground;
  model.pen.background = p.background;
  model.putGlyph(p.glyph);
}

void paintRow(ScreenModel& model, int row, unsigned char glyph, int foreground, int background) {
  for (int column = 1; column <= kGridColumns; ++column) {
    paint(model, {row, column, glyph, foreground, background});
  }
}

std::string spaces(std::size_t count) { return std::string(count, ' '); }

TEST(WorkFileLine, CodesWhereTheColoursChange) {
  std::vector<Paint> alternating;
  std::string alternatingLine;
  for (int column = 1; column <= kGridColumns; ++column) {
    // Odd columns get background 1 and even ones 0, so every cell needs a code: "@X17x@X07x..."
    // makes the longest row, 79 * 5 + 4 = 399 bytes.
    const int background = column % 2;
    alternating.push_back({1, column, 'x', 7, background});
    // The s suffix makes this string concatenation; a plain literal plus a char would be pointer
    // arithmetic.
    alternatingLine += "@X"s + static_cast<char>('0' + background) + "7x";
  }
  alternatingLine += "@X07";

  const struct {
    const char* name;
    std::vector<Paint> paints;
    // A std::string, not a C string, because one expected line holds a NUL byte in its middle.
    std::string line;
  } cases[] = {
      {"untouched", {}, "@X07" + spaces(79) + "@X07"},
      {"coloured text",
       {{1, 1, 'H', 14, 1}, {1, 2, 'i', 14, 1}},
       "@X1EHi@X07" + spaces(77) + "@X07"},
      {"alternating backgrounds",
       {{1, 1, 'A', 7, 0}, {1, 2, 'B', 7, 4}, {1, 3, 'C', 7, 0}},
       "@X07A@X47B@X07C" + spaces(76) + "@X07"},
      {"alternating every cell", alternating, alternatingLine},
      {"last column coloured", {{1, 79, 'Z', 15, 1}}, "@X07" + spaces(78) + "@X1FZ@X07"},
      {"change at the last column", {{1, 78, 'Y', 15, 1}}, "@X07" + spaces(77) + "@X1FY@X07 @X07"},
      {"glyph bytes unchanged",
       {{1, 1, '\r', 7, 0},
        {1, 2, '\n', 7, 0},
        {1, 3, 0, 7, 0},
        {1, 4, 0x1A, 7, 0},
        {1, 5, 0xFF, 7, 0},
        {1, 6, '@', 7, 0}},
       "@X07\r\n\0\x1A\xFF@"s + spaces(73) + "@X07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel model;
    model.reset();
    for (const auto& p : c.paints) paint(model, p);
    // The closing code is expected even where it repeats the colour in force, as in "@X07 @X07"
    // when only column 79 follows a coloured cell.
    EXPECT_EQ(workFileLine(model, 1), c.line);
  }
}

// Blanks keep their background: a row of spaces on blue still needs its code.
TEST(WorkFileLine, RowOfOneColourHasOneCode) {
  ScreenModel model;
  model.reset();
  paintRow(model, 23, ' ', 7, 1);
  EXPECT_EQ(workFileLine(model, 23), "@X17" + spaces(79) + "@X07");
}

TEST(WriteWorkFile, UntouchedGridGivesTwentyThreeBlankLines) {
  ScratchDir dir;
  NullConsoleSink sink;
  Console console{sink};
  TextFiles files;
  ScreenModel model;
  model.reset();

  const RowTexts rows = writeWorkFile(model, console, files);

  std::string expected;
  for (int row = 1; row <= kGridRows; ++row) expected += "@X07" + spaces(79) + "@X07\r\n";
  // 23 rows of 4 + 79 + 4 bytes, each with CR LF: 23 * 89 = 2047.
  EXPECT_EQ(expected.size(), 2047u);
  EXPECT_EQ(dir.read("EDIT1.TMP"), expected);
  for (const auto& text : rows) EXPECT_EQ(text, "@X07" + spaces(79) + "@X07");
  EXPECT_FALSE(files.isOpen(kWorkFileNumber));
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 35);
}

TEST(WriteWorkFile, RowTextsAreTheFileLines) {
  ScratchDir dir;
  // Longer than the 2047 bytes to be written, so any old content left behind would show at the
  // end.
  dir.write("EDIT1.TMP", std::string(5000, 'z'));
  NullConsoleSink sink;
  Console console{sink};
  TextFiles files;
  ScreenModel model;
  model.reset();
  // Row 2 starts in the colour row 1 ends in: it still begins with its own code.
  paintRow(model, 1, 'a', 15, 1);
  paintRow(model, 2, 'b', 15, 1);
  // A carriage return and line feed as glyphs stay bytes of their row.
  paint(model, {3, 79, '\r', 7, 0});
  paint(model, {4, 1, '\n', 7, 0});

  const RowTexts rows = writeWorkFile(model, console, files);

  EXPECT_EQ(rows[1], "@X1F" + std::string(79, 'b') + "@X07");
  std::string joined;
  for (const auto& text : rows) joined += text + "\r\n";
  // Compared whole, not split at line ends, since rows 3 and 4 hold CR and LF as glyphs.
  EXPECT_EQ(dir.read("EDIT1.TMP"), joined);
}

}  // namespace
}  // namespace tavik
