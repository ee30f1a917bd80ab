/*
 * Tests colour selection through the whole path from escape sequences to the drawn cell, and the
 * palette search beneath it directly. The first two tests are tables of ColourCase rows, which
 * expectColours renders with one glyph appended on a fresh canvas with fresh losses, so no row
 * depends on another. The last test calls nearestPcColor and isExactPcColor without rendering.
 */
#include "prepare/rendition.h"

#include <gtest/gtest.h>

#include <string>

#include "prepare/art_parser.h"
#include "support/render_art.h"

namespace tavik {
namespace {

struct ColourCase {
  std::string selections;
  int foreground, background;
  // The defaults make a row that leaves these fields out assert that nothing was refused and no
  // colour was approximated.
  std::string notActedOn = "";
  std::int64_t approximatedForegrounds = 0, approximatedBackgrounds = 0;
};

// The colours of a glyph drawn after `c.selections`, and what was not acted on.
void expectColours(const ColourCase& c) {
  // PrintToString escapes the ESC bytes, so a failure names its row without sending the sequence
  // to the terminal.
  SCOPED_TRACE(::testing::PrintToString(c.selections));
  Canvas canvas;
  Losses losses;
  renderArt(c.selections + "A", canvas, losses);
  // The selections draw nothing themselves, so the "A" is the first glyph and lands in this cell.
  const CanvasCell cell = canvas.cellAt(1, 1);
  EXPECT_EQ(cell.foreground(), c.foreground);
  EXPECT_EQ(cell.background(), c.background);
  std::string notActedOn;
  // Expected strings list the kinds in text order, not order of arrival: 4;31;24;3 gives 24, then
  // 3, then 4.
  for (const auto& [kind, count] : losses.notActedOn) {
    notActedOn += (notActedOn.empty() ? "" : "; ") + kind + " " + std::to_string(count);
  }
  EXPECT_EQ(notActedOn, c.notActedOn);
  EXPECT_EQ(losses.approximatedForegrounds, c.approximatedForegrounds);
  EXPECT_EQ(losses.approximatedBackgrounds, c.approximatedBackgrounds);
}

TEST(Rendition, SetsTheColoursGlyphsAreDrawnIn) {
  // Colours are expected as shown, after the flags: 1;33;44;7 makes 14 on 1, then reverse swaps
  // them to 1 on 14. A refused 48 must not swallow what follows: in 48;7;31 the 7 and 31 still
  // act, giving 0 on 4.
  const ColourCase cases[] = {
      {"", 7, 0},
      {"\033[31m", 4, 0},
      {"\033[1;31m", 12, 0},
      {"\033[31;1m", 12, 0},
      {"\033[1;31;22m", 4, 0},
      {"\033[44m", 7, 1},
      {"\033[5;44m", 7, 9},
      {"\033[5;44;25m", 7, 1},
      {"\033[93;104m", 14, 9},
      {"\033[22;25;93;104m", 14, 9},
      {"\033[7m", 0, 7},
      {"\033[1;33;44;7m", 1, 14},
      {"\033[7;27m", 7, 0},
      {"\033[31;44;39;49m", 7, 0},
      {"\033[1;5;7;31;44;0m", 7, 0},
      {"\033[1;31m\033[m", 7, 0},
      {"\033[1;31;m", 7, 0},
      {"\033[38;5;1m", 4, 0},
      {"\033[48;5;9m", 7, 12},
      {"\033[1;38;5;1m", 12, 0},
      {"\033[38;5;196m", 4, 0, "", 1, 0},
      {"\033[48;5;16m", 7, 0},
      {"\033[48;5;231m", 7, 15},
      {"\033[38;5;232m", 0, 0, "", 1, 0},
      {"\033[38;2;255;255;85m", 14, 0},
      {"\033[38;2;128;128;128;48;2;0;0;100m", 7, 1, "", 1, 1},
      {"\033[38;2;0;0;85m", 0, 0, "", 1, 0},
      {"\033[38;2;;;m", 0, 0},
      {"\033[31;38;5m", 4, 0, "SGR 38 1"},
      {"\033[31;38;5;256m", 4, 0, "SGR 38 1"},
      {"\033[38;2;300;0;0;44m", 7, 1, "SGR 38 1"},
      {"\033[38;2;1;2m", 7, 0, "SGR 38 1"},
      {"\033[48;7;31m", 0, 4, "SGR 48 1"},
      {"\033[4;31;24;3m", 4, 0, "SGR 24 1; SGR 3 1; SGR 4 1"},
  };
  for (const auto& c : cases) expectColours(c);
}

TEST(Rendition, TakesTheColoursOfArtEditorsAsExtendedColours) {
  // Bold still brightens such a colour, so 1 becomes 9. A sequence without exactly four
  // parameters, a first of 0 or 1 and components up to 255 is refused whole and counted once.
  const ColourCase cases[] = {
      {"\033[1;255;85;85t", 12, 0},
      {"\033[0;0;0;170t", 7, 1},
      {"\033[;0;0;170t", 7, 1},
      {"\033[1;250;80;80t", 12, 0, "", 1, 0},
      {"\033[0;10;10;200t", 7, 1, "", 0, 1},
      {"\033[1;0;0;170t\033[0;170;0;0t", 1, 4},
      {"\033[1m\033[1;0;0;170t", 9, 0},
      {"\033[1;0;0;170t\033[0;170;0;0t\033[0m", 7, 0},
      {"\033[1;0;0;170t\033[39m", 7, 0},
      {"\033[1;256;0;0t", 7, 0, "CSI t 1"},
      {"\033[2;1;2;3t", 7, 0, "CSI t 1"},
      {"\033[8;25;80t", 7, 0, "CSI t 1"},
      {"\033[1;1;2;3;4t", 7, 0, "CSI t 1"},
  };
  for (const auto& c : cases) expectColours(c);
}

TEST(Rendition, NearestPcColourInTheVgaPalette) {
  // For 255,0,0 colour 4 is off by 85 in one component, but 12 in two, so 4 wins without being
  // exact.
  const struct {
    int red, green, blue, color;
    bool exact;
  } cases[] = {
      {0, 0, 0, 0, true},        {170, 85, 0, 6, true}, {85, 85, 85, 8, true},
      {255, 255, 255, 15, true}, {255, 0, 0, 4, false}, {200, 200, 200, 7, false},
      {0, 0, 85, 0, false},  // as near to 1 as to 0: the lower number
      {128, 128, 128, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                 std::to_string(c.blue));
    EXPECT_EQ(nearestPcColor(c.red, c.green, c.blue), c.color);
    EXPECT_EQ(isExactPcColor(c.color, c.red, c.green, c.blue), c.exact);
  }
}

}  // namespace
}  // namespace tavik
