/*
 * Renders small pictures from a scratch directory and checks where reading stops, which wrap is
 * chosen and what the canvas then holds. The first two tests write their files, then run a table
 * of cases through renderPicture. The last gives looksMadeOnATerminal bare counts, with no
 * picture, to pin its threshold exactly.
 */
#include "prepare/rendering.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace tavik {
namespace {

TEST(RenderPicture, StopsReadingDataThatChangesNothingOrIsTooLong) {
  ScratchDir scratch;
  constexpr std::size_t kBlock = 1 << 16;  // what the picture is read in
  // A glyph, then four blocks that change nothing (line ends alone, and a
  // cell drawn again as it is), then a change.
  std::string same;
  while (same.size() < 2 * kBlock) same += "\033[HX";
  // In steps: g++ 12 misjudges "X" + a new string as an overlapping copy.
  std::string idle = "X";
  // The X and its carriage returns fill blocks one and two exactly; the redrawn cells, four bytes
  // each, fill three and four, so Y lies in the fifth.
  idle.append(2 * kBlock - 1, '\r');
  idle += same.substr(0, 2 * kBlock);
  idle += "\033[HY";
  scratch.write("idle.ans", idle);
  std::string rows;
  for (int row = 0; row < 50; ++row) rows += "AAA\r\n";
  scratch.write("long.ans", rows);
  // Only block one of idle.ans changes the canvas before Y, so a limit of two idle blocks stops
  // after 3 * 65536 = 196608 bytes, while a limit of four outlasts the three idle ones. long.ans
  // is 50 * 5 = 250 bytes, so a limit of exactly 250 loses nothing.
  const struct {
    const char* picture;
    ReadLimits limits;
    const char* losses;
    unsigned char topLeft;
    int rows;
  } cases[] = {
      {"idle.ans",
       {2 * kBlock, 1 << 30},
       "stopped reading after 196608 bytes, the last 131072 of which changed nothing",
       'X',
       1},
      {"idle.ans", {4 * kBlock, 1 << 30}, "", 'Y', 1},
      {"long.ans",
       {kBlock, 100},
       "stopped reading after 100 bytes, the most that is read of a picture",
       'A',
       20},
      {"long.ans", {kBlock, 250}, "", 'A', 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.losses);
    // Rendered with both wraps at once, each stops where it would alone.
    for (const WrapChoice wrap : {WrapChoice::kImmediate, WrapChoice::kAuto}) {
      const Rendering rendering = renderPicture(c.picture, wrap, c.limits);
      EXPECT_EQ(lossesText(rendering.losses), c.losses);
      EXPECT_EQ(rendering.canvas.cellAt(1, 1).glyph, c.topLeft);
      EXPECT_EQ(rendering.canvas.rows(), c.rows);
    }
  }
}

// `count` rows of 80 glyphs, each followed by `end`.
std::string fullRows(int count, const std::string& end) {
  std::string bytes;
  for (int row = 0; row < count; ++row) bytes += std::string(80, 'A' + row % 26) + end;
  return bytes;
}

TEST(RenderPicture, ChoosesTheWrapByHowFullRowsEnd) {
  ScratchDir scratch;
  scratch.write("terminal.ans", fullRows(8, "\033[0m\033[K\r\n") + "Z");
  scratch.write("lf.ans", fullRows(4, "\n") + "Z");
  scratch.write("dos.ans", fullRows(6, "") + fullRows(2, "\r\n") + "Z");
  scratch.write("one.ans", fullRows(1, "\r\n") + "Z");
  scratch.write("mixed.ans", fullRows(3, "\r\n") + fullRows(1, "") + "Z");
  scratch.write("moved.ans", fullRows(4, "\033[1;1H\r\n") + "Z");
  scratch.write("glyph.ans", fullRows(4, ".\r\n") + "Z");
  // An immediate wrap has already left a full row when its line end comes, so the row takes two: Z
  // of terminal.ans lands on 8 * 2 + 1 = 17, against 9 when deferred. A cursor position or a
  // further glyph before the line feed keeps a row from counting as ended by it. The flag stays
  // false when the caller names the wrap.
  const struct {
    const char* picture;
    WrapChoice wrap;
    bool madeOnATerminal;
    int rowOfZ;
  } cases[] = {
      {"terminal.ans", WrapChoice::kAuto, true, 9},
      {"terminal.ans", WrapChoice::kImmediate, false, 17},
      {"terminal.ans", WrapChoice::kDeferred, false, 9},
      {"lf.ans", WrapChoice::kAuto, true, 5},
      {"dos.ans", WrapChoice::kAuto, false, 11},
      {"dos.ans", WrapChoice::kDeferred, false, 9},
      {"one.ans", WrapChoice::kAuto, false, 3},
      {"mixed.ans", WrapChoice::kAuto, true, 5},
      {"moved.ans", WrapChoice::kAuto, false, 2},
      {"glyph.ans", WrapChoice::kAuto, false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(static_cast<int>(c.wrap)));
    const Rendering rendering = renderPicture(c.picture, c.wrap);
    EXPECT_EQ(rendering.madeOnATerminal, c.madeOnATerminal);
    EXPECT_EQ(rendering.canvas.rows(), c.rowOfZ);
    EXPECT_EQ(rendering.canvas.cellAt(c.rowOfZ, 1).glyph, 'Z');
  }
}

TEST(RenderPicture, TerminalArtIsTwoFullRowsAndThreeQuartersEndedByALineFeed) {
  // One full row is too few, even at 1 of 1. The share is inclusive: 3 of 4 and 6 of 8 pass, 74 of
  // 100 does not.
  const struct {
    std::int64_t all, endedByLineFeed;
    bool madeOnATerminal;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, true},    {4, 3, true},
               {5, 3, false}, {8, 6, true},  {100, 74, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(looksMadeOnATerminal({c.all, c.endedByLineFeed}), c.madeOnATerminal)
        << c.endedByLineFeed << " of " << c.all;
  }
}

}  // namespace
}  // namespace tavik
