#include "prepare/pages.h"

#include <gtest/gtest.h>

#include <string>

#include "prepare/art_parser.h"
#include "services/file_names.h"

namespace tavik {
namespace {

Canvas rendered(std::string_view bytes) {
  Canvas canvas;
  Losses losses;
  renderArt(bytes, canvas, losses);
  return canvas;
}

TEST(ColorSelection, UsesTheFormsTavikReads) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.change));
    EXPECT_EQ(colorChange(colorsOf(c.fromForeground, c.fromBackground),
                          colorsOf(c.toForeground, c.toBackground)),
              c.change);
  }
  EXPECT_EQ(fullColorSelection(colorsOf(7, 0)), "\033[0;37;40m");
  EXPECT_EQ(fullColorSelection(colorsOf(15, 9)), "\033[0;1;5;37;44m");
  EXPECT_EQ(fullColorSelection(colorsOf(8, 0)), "\033[0;1;30;40m");
}

TEST(ColorSelection, EveryChangeReachesItsColours) {
  for (int from = 0; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      const auto before = static_cast<std::uint8_t>(from), after = static_cast<std::uint8_t>(to);
      const Canvas canvas =
          rendered(fullColorSelection(before) + "A" + colorChange(before, after) + "B");
      ASSERT_EQ(canvas.cellAt(1, 1).colors, before);
      ASSERT_EQ(canvas.cellAt(1, 2).colors, after) << from << " to " << to;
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
  const std::string hard = "\xff";
  // `start`, then `fill` up to the row's 79 glyphs. Appending, not `+`, which
  // g++ 12 misjudges as an overlapping copy.
  const auto row = [](std::string start, const std::string& fill) {
    while (start.size() < static_cast<std::size_t>(kPageColumns)) start += fill;
    return start;
  };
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
    for (int column = 1; column <= kPageColumns; ++column) {
      EXPECT_EQ(cells[static_cast<std::size_t>(column - 1)].colors,
                canvas.cellAt(1, column).colors);
    }
  }
}

TEST(BoardSafeRow, CountsTheLookAlikesItWrites) {
  EXPECT_EQ(lookAlikeCells(rendered("\a\b\r\n\033[1;33;44m\a\033[0;34;44m\b\033[1;79H\a\b")), 3);
}

TEST(PageText, TwentyThreePositionedLinesThenTheCursorBelow) {
  const Canvas canvas = rendered("\033[1;31mHi\r\n\033[25;3H\033[44mX");
  const std::string blankLine = "\033[0;37;40m" + std::string(79, ' ') + "\r\n";
  std::string first = "\033[1;1H\033[0;1;31;40mHi\033[0;37;40m" + std::string(77, ' ') + "\r\n";
  for (int line = 2; line <= 23; ++line)
    first += "\033[" + std::to_string(line) + ";1H" + blankLine;
  EXPECT_EQ(pageText(canvas, 1), first + "\033[24;1H\r\n");

  std::string second;
  for (int line = 1; line <= 23; ++line) {
    second +=
        "\033[" + std::to_string(line) + ";1H" +
        (line == 2 ? "\033[0;37;40m  \033[1;31;44mX\033[0;37;40m" + std::string(76, ' ') + "\r\n"
                   : blankLine);
  }
  EXPECT_EQ(pageText(canvas, 2), second + "\033[24;1H\r\n");
}

TEST(PageText, OnePagePerTwentyThreeRowsAndAtLeastOne) {
  const struct {
    std::string bytes;
    int pages;
  } cases[] = {{"", 1}, {"\033[23HA", 1}, {"\033[24H ", 2}, {"\033[9999HA\r\nB", 435}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(pageCount(rendered(c.bytes)), c.pages);
  }
}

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

TEST(PageNames, StemInUpperCaseAndTwoDigitsOrMore) {
  const struct {
    const char* path;
    const char* stem;
  } stems[] = {
      {"art/Cool.ans", "COOL"}, {"v3_MSGHDR.2.ans", "V3_MSGHDR.2"},
      {"noext", "NOEXT"},       {".hidden", ".HIDDEN"},
      {"dir.d/pic.Asc", "PIC"}, {"caf\xc3\xa9.nfo", "CAF\xc3\xa9"},
  };
  for (const auto& c : stems) EXPECT_EQ(pageStem(c.path), c.stem) << c.path;
  EXPECT_EQ(pageFileName("ART", 1), "ART-P01.ANS");
  EXPECT_EQ(pageFileName("ART", 99), "ART-P99.ANS");
  EXPECT_EQ(pageFileName("ART", 100), "ART-P100.ANS");
}

TEST(PageNames, StemHoldsOnlyWhatTavikTakesInAName) {
  const struct {
    const char* path;
    const char* stem;
  } stems[] = {
      {"pic[1].ans", "PIC_1_"},
      {"a,b.ans", "A_B"},
      {"x=y.ans", "X_Y"},
      {"p+q;r.ans", "P_Q_R"},
      {"\"<|>*?\".ans", "_______"},
      {"c:d.ans", "C_D"},
      {"del\x7f.ans", "DEL_"},
      {"a\033]0;PWNED\a\033[2J.ans", "A__0_PWNED___2J"},
      {"tab\tcr\r.ans", "TAB_CR_"},
      {"  two leading.ans", "__TWO LEADING"},
      {"in\\side, it's ok.ans", "IN\\SIDE_ IT'S OK"},
  };
  for (const auto& c : stems) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pageStem(c.path), c.stem);
    EXPECT_FALSE(isBadFileName(pageFileName(pageStem(c.path), 1)));
  }
}

}  // namespace
}  // namespace tavik
