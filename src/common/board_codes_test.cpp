/*
 * Checks finding codes in glyph text and spelling a colour byte as a code, then feeds each spelled
 * code back to the finder.
 */
#include "common/board_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

// A matched code uses up its closing "@": "@A@B@" gives "@A@" alone, as "B@" is left without an
// opening one.
TEST(BoardCodes, FindsWhatBoardsReadAsCodes) {
  const struct {
    std::string glyphs;
    std::vector<std::string> codes;
  } cases[] = {
      {"plain text", {}},      {"@X1F", {"@X1F"}},
      {"a@X0ab", {"@X0a"}},    {"@x1f @X1G @X1", {}},
      {"@CLS@", {"@CLS@"}},    {"Total Users: @UC#@ Online: @U@", {"@UC#@", "@U@"}},
      {"mail@host and @", {}}, {"@@ and @ @", {}},
      {"@A@B@", {"@A@"}},      {"@X1F@U@", {"@X1F", "@U@"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyphs);
    EXPECT_EQ(boardCodesIn(c.glyphs), c.codes);
  }
}

TEST(BoardCodes, ColorCodesSpellTheBackgroundThenTheForeground) {
  const struct {
    ColorByte colors;
    const char* code;
  } cases[] = {{kDefaultColors, "@X07"}, {colorByte(14, 1), "@X1E"}, {colorByte(0, 15), "@XF0"}};
  for (const auto& c : cases) {
    // Holds no terminating NUL, so each string made from it is given the length.
    char code[kColorCodeLength];
    writeColorCode(code, c.colors);
    EXPECT_EQ(std::string(code, kColorCodeLength), c.code);
    EXPECT_EQ(boardCodesIn(std::string(code, kColorCodeLength)), std::vector<std::string>{c.code});
  }
  EXPECT_EQ(kDefaultColorCode, "@X07");
}

}  // namespace
}  // namespace tavik
