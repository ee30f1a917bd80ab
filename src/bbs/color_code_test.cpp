#include "bbs/color_code.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// Stores `glyph` at row 1, column 1 in the given colours.
void paintFirstCell(ScreenModel& model, unsigned char glyph, int foreground, int background) {
  model.cursor = Cursor{1, 1};
  model.pen.foreground = foreground;
  model.pen.background = background;
  model.putGlyph(glyph);
}

// The code of the cell at `row`, `column`, as a work file's line spells it.
std::string codeAt(const ScreenModel& model, int row, int column) {
  std::string code;
  appendColorCode(code, codedColorsAt(model, row, column));
  return code;
}

TEST(ColorCode, GivesBackgroundThenForeground) {
  const struct {
    unsigned char glyph;
    int foreground;
    int background;
    std::string code;
  } cases[] = {
      {'A', 7, 0, "@X07"},
      {'A', 15, 1, "@X1F"},
      {'A', 0, 4, "@X40"},
      {'A', 14, 10, "@XAE"},
      {'A', 8, 9, "@X98"},
      {' ', 0, 15, "@XF0"},
      {' ', 15, 0, "@X0F"},
      // Black on black and white on white keep their code where the glyph shows.
      {'A', 0, 0, "@X00"},
      {'A', 15, 15, "@XFF"},
      {177, 0, 0, "@X00"},
      // Blanks show only their background: coded with foreground 7.
      {' ', 0, 0, "@X07"},
      {0, 0, 0, "@X07"},
      {255, 0, 0, "@X07"},
      {' ', 15, 15, "@XF7"},
      {0, 15, 15, "@XF7"},
      {255, 15, 15, "@XF7"},
      // A full block shows only its foreground: coded with a hidden background.
      {219, 0, 0, "@X70"},
      {219, 15, 15, "@X0F"},
      {219, 7, 7, "@X77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "glyph " << int{c.glyph} << ", " << c.foreground << " on " << c.background);
    ScreenModel model;
    model.reset();
    paintFirstCell(model, c.glyph, c.foreground, c.background);
    EXPECT_EQ(codeAt(model, 1, 1), c.code);
  }
}

TEST(ColorCode, ResetModelIsDefaultEverywhere) {
  ScreenModel model;
  model.reset();
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      ASSERT_EQ(codeAt(model, row, column), "@X07") << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace tavik
