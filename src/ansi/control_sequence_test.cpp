/*
 * Feeds short lines to the control sequence handler and checks where the scan goes on, what became
 * of the model's cursor and pen, and what reached the console. Tests that need the returned
 * position call the handler directly; those that need glyphs drawn or sequences counted go through
 * a scan of the whole line, which may take common sequences without the handler. The tables build
 * a new scene for each case, so no cursor, pen or count carries over. An empty event list in the
 * sink stands for a console that was not acted on.
 */
#include "ansi/control_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ansi/line_scan.h"
#include "support/recording_sink.h"
#include "support/scene.h"
#include "support/stop_message.h"

namespace tavik {
namespace {

// A "2" is first tried as the start of "2J"; in "2A", "2K" and the like no "J" follows, so it is
// passed over and the letter after it ends the sequence.
TEST(HandleControlSequence, FinalsWithoutEffectAreConsumed) {
  const struct {
    std::string_view line;
    std::size_t position;
    // Counted from 1, like the position passed in: in the line "ab", ESC, "[", "K", "c" the ESC is
    // at 3 and the "K" at 5, so the scan goes on at 6.
    std::size_t next;
  } cases[] = {
      {"\033[?7h", 1, 6},
      {"\033[s", 1, 4},
      {"\033[u", 1, 4},
      {"\033[2A", 1, 5},
      {"\033[2B", 1, 5},
      {"\033[2D", 1, 5},
      {"\033[6R", 1, 5},
      {"\033[K", 1, 4},
      {"\033[2K", 1, 5},
      {"\033[1;1f", 1, 7},
      {"ab\033[Kc", 3, 6},
      // "J" alone and lower-case letters other than the table's are no finals.
      {"\033[0Jxhyz", 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    Scene scene;
    // Cursor and pen start away from their defaults, so a final that wrongly went home or reset
    // the colours would show.
    scene.model.cursor = {4, 6};
    scene.model.pen = {14, 1, true, false};
    EXPECT_EQ(handleControlSequence(c.line, c.position, scene.model, scene.console), c.next);
    EXPECT_EQ(scene.model.cursor.row, 4);
    EXPECT_EQ(scene.model.cursor.column, 6);
    EXPECT_EQ(scene.model.pen.foreground, 14);
    EXPECT_EQ(scene.model.pen.background, 1);
    EXPECT_EQ(scene.model.cellAt(4, 6), Cell{});
    EXPECT_TRUE(scene.sink.events.empty());
  }
}

// The count of `passed`, one mark a sequence in byte order of the finals:
// "D" for one ended by D, "?l" for one read on past the unknown final l,
// "-" for one without a final.
std::string passedOverMarks(const PassedOverSequences& passed) {
  std::string marks;
  // 0x40 to 0x7E is the range of final bytes; stopping at 0x7E also keeps the unsigned char
  // counter from wrapping.
  for (unsigned char final = 0x40; final <= 0x7E; ++final) {
    for (std::int64_t n = 0; n < passed.endedWithoutEffect(final); ++n) marks += final;
  }
  // A second pass, so that marks of unknown finals come after those of the finals without effect,
  // wherever they stood in the line.
  for (unsigned char final = 0x40; final <= 0x7E; ++final) {
    for (std::int64_t n = 0; n < passed.readOnPastUnknownFinal(final); ++n) {
      marks += {'?', static_cast<char>(final)};
    }
  }
  return marks + std::string(static_cast<std::size_t>(passed.withoutFinal()), '-');
}

// Only the first byte that is neither parameter nor intermediate decides the count: in the last
// case 0x82 comes before the "G", so the sequence counts as one without a final and not as "?G".
TEST(HandleControlSequence, CountsTheSequencesItPassesOver) {
  const struct {
    std::string_view line;
    std::string_view marks;
  } cases[] = {
      // The common cases and the sequences that act count nothing.
      {"\033[1;1HA\033[1;31mB\033[3CC\033[2J", ""},
      {"\033[1;2J\033[ 5 ; 5 H\033[1;44;33m", ""},
      {"\033[1;1H\033[3D\033[s\033[1;31mX\033[u\033[K\033[3D", "DDKsu"},
      {"\033[=5h\033[ K", "Kh"},
      // An unknown final does not end a sequence: the next final does.
      {"\033[?25lAB", "?l"},
      {"\033[0J\033[1;31mX", "?J"},
      {"\033[1Gxyz", "?G"},
      // Neither a final nor the rest of the line.
      {"AB\033[12;", "-"},
      {"\033[\033[1;31mX", "-"},
      {"\033[1\x82Gm", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    Scene scene;
    scene.scan(c.line);
    EXPECT_EQ(passedOverMarks(scene.model.passedOver), c.marks);
  }
}

TEST(HandleControlSequence, FinalsAreCaseSensitive) {
  Scene scene;
  // "h" ends the sequence with no effect; an "H" after it is not reached.
  EXPECT_EQ(handleControlSequence("\033[5;5hH", 1, scene.model, scene.console), 7u);
  // The returned position would be 7 even if "h" were taken for "H"; only the row, which would
  // then be 5, and the events tell the two apart.
  EXPECT_EQ(scene.model.cursor.row, 1);
  EXPECT_TRUE(scene.sink.events.empty());
}

TEST(HandleControlSequence, CursorPositionSetsCursorAndConsole) {
  const struct {
    std::string_view line;
    // The model's cursor is in single precision and the console's in whole cells, so the two are
    // expected separately.
    float row, column;
    int consoleRow, consoleColumn;
  } cases[] = {
      {"\033[10;20H", 10, 20, 10, 20},
      {"\033[5;10;3H", 5, 10, 5, 10},
      {"\033[H", 1, 1, 1, 1},
      {"\033[5H", 5, 1, 5, 1},
      {"\033[;5H", 1, 5, 1, 5},
      {"\033[5;H", 5, 1, 5, 1},
      {"\033[25;80H", 25, 80, 25, 80},
      // The cursor keeps the fraction; the console gets it rounded, ties to even.
      {"\033[2.5;3.5H", 2.5f, 3.5f, 2, 4},
      {"\033[ 7 ; 1 2 H", 7, 12, 7, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    Scene scene;
    // No case expects a 9, so a coordinate left as it was fails the test.
    scene.model.cursor = {9, 9};
    EXPECT_EQ(handleControlSequence(c.line, 1, scene.model, scene.console), c.line.size() + 1);
    EXPECT_EQ(scene.model.cursor.row, c.row);
    EXPECT_EQ(scene.model.cursor.column, c.column);
    EXPECT_EQ(scene.console.cursorRow(), c.consoleRow);
    EXPECT_EQ(scene.console.cursorColumn(), c.consoleColumn);
  }
}

// The cases with two bad values fix the order of the checks. 1E39 fits a double but not single
// precision, and the column text is read before the row is narrowed, so the type mismatch wins. In
// "40000;0" the row overflows 16 bits before the console sees the column 0. A blank row text is
// not an empty one, so it does not default to 1.
TEST(HandleControlSequence, CursorPositionMeetsConsoleAndNumberChecks) {
  const struct {
    std::string_view line;
    std::string_view stop;
  } cases[] = {
      {"\033[0;5H", "Illegal function call"}, {"\033[30;1H", "Illegal function call"},
      {"\033[5;0H", "Illegal function call"}, {"\033[5;81H", "Illegal function call"},
      {"\033[ ;5H", "Illegal function call"}, {"\033[-1;1H", "Illegal function call"},
      {"\033[40000;1H", "Overflow"},          {"\033[1;40000H", "Overflow"},
      {"\033[1E39;1H", "Overflow"},           {"\033[1E400;1H", "Overflow"},
      {"\033[1E39;5.5%H", "Type mismatch"},   {"\033[40000;0H", "Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    Scene scene;
    EXPECT_EQ(stopMessage([&] { handleControlSequence(c.line, 1, scene.model, scene.console); }),
              c.stop);
    // Only the console's cursor is checked: the model's may already hold the refused values, since
    // it is set before the rounding and the console's check.
    EXPECT_EQ(scene.console.cursorRow(), 1);
    EXPECT_EQ(scene.console.cursorColumn(), 1);
  }
}

// A count of 0 or less moves one column, so from column 10 the texts "", "0", "-4" and "x;4" lead
// to 11, while 90 leads to 100, past the console's last column.
TEST(HandleControlSequence, CursorForwardAddsWithoutBound) {
  const struct {
    std::string_view line;
    float column;
  } cases[] = {
      {"\033[3C", 13},   {"\033[C", 11},       {"\033[0C", 11},   {"\033[-4C", 11},
      {"\033[90C", 100}, {"\033[2.5C", 12.5f}, {"\033[x;4C", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    Scene scene;
    scene.model.cursor = {3, 10};
    EXPECT_EQ(handleControlSequence(c.line, 1, scene.model, scene.console), c.line.size() + 1);
    EXPECT_EQ(scene.model.cursor.row, 3);
    EXPECT_EQ(scene.model.cursor.column, c.column);
    EXPECT_TRUE(scene.sink.events.empty());  // the console cursor waits for the next glyph
  }
}

TEST(HandleControlSequence, GlyphBeyondConsoleAfterCursorForwardStops) {
  Scene scene;
  scene.model.cursor = {3, 10};
  EXPECT_EQ(stopMessage([&] { scene.scan("\033[90CX"); }), "Illegal function call");
  // The stop comes while placing the console's cursor, before the glyph is printed or the column
  // advanced, so the column is still the 10 + 90 of the cursor forward.
  EXPECT_EQ(scene.model.cursor.column, 100);
  EXPECT_TRUE(scene.sink.events.empty());
}

// In "12J" the "1" is passed over and the "2" with its "J" still means home; parameters before it
// play no part.
TEST(HandleControlSequence, HomeResetsCursorAndColoursOnly) {
  for (const std::string_view line : {"\033[2J", "\033[12J", "\033[;2J"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line)));
    Scene scene;
    scene.model.cursor = {5, 10};
    scene.model.pen = {14, 1, true, true};
    scene.scan("AB");
    // Drops the events of drawing "AB", so that the list checked at the end holds those of the
    // home alone.
    scene.sink.events.clear();
    EXPECT_EQ(handleControlSequence(line, 1, scene.model, scene.console), line.size() + 1);
    EXPECT_EQ(scene.model.cursor.row, 1);
    EXPECT_EQ(scene.model.cursor.column, 1);
    EXPECT_EQ(scene.model.pen.foreground, 7);
    EXPECT_EQ(scene.model.pen.background, 0);
    EXPECT_TRUE(scene.model.pen.bold);
    EXPECT_TRUE(scene.model.pen.blink);
    EXPECT_EQ(scene.console.foreground(), 7);
    EXPECT_EQ(scene.console.background(), 0);
    EXPECT_EQ(scene.console.cursorRow(), 1);
    EXPECT_EQ(scene.console.cursorColumn(), 1);
    // Nothing is cleared: grid and console keep what was drawn.
    EXPECT_EQ(gridRow(scene.model, 5, 12), std::string(9, ' ') + "AB ");
    EXPECT_EQ(scene.console.cellAt(5, 11), (ConsoleCell{'B', 14, 1}));
    // The colours going back to 7 on 0 leave no event of their own; they show only in the
    // console's current colours.
    EXPECT_EQ(scene.sink.events, (std::vector<std::string>{"cursor 1 1"}));
  }
}

TEST(HandleControlSequence, ColourSelectionGetsParameterText) {
  Scene scene;
  EXPECT_EQ(handleControlSequence("\033[1;33mHi", 1, scene.model, scene.console), 8u);
  EXPECT_EQ(scene.model.pen.foreground, 14);
  EXPECT_TRUE(scene.model.pen.bold);
  // Runs on the pen the first selection left: an empty parameter text acts as code 0 and takes
  // back both the bold and the 14.
  EXPECT_EQ(handleControlSequence("\033[m", 1, scene.model, scene.console), 4u);
  EXPECT_EQ(scene.model.pen.foreground, 7);
  EXPECT_FALSE(scene.model.pen.bold);
  // Colour selection leaves the console colours to the next glyph.
  EXPECT_TRUE(scene.sink.events.empty());
  EXPECT_EQ(scene.console.foreground(), 7);
}

// A "2" at the very end has no next character to test for a "J", and a second ESC is passed over
// instead of starting a sequence of its own. In each case the result is one past the last
// character, which ends the scan of the line.
TEST(HandleControlSequence, UnterminatedSequenceConsumesRestOfLine) {
  for (const std::string_view line :
       {"\033[", "\033[12;5", "\033[1;33", "\033[0J", "\033[2", "\033[5;5x\033[y"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line)));
    Scene scene;
    scene.model.cursor = {4, 6};
    EXPECT_EQ(handleControlSequence(line, 1, scene.model, scene.console), line.size() + 1);
    EXPECT_EQ(scene.model.cursor.row, 4);
    EXPECT_EQ(scene.model.cursor.column, 6);
    EXPECT_EQ(scene.model.pen.foreground, 7);
    EXPECT_FALSE(scene.model.pen.bold);
    EXPECT_TRUE(scene.sink.events.empty());
  }
}

}  // namespace
}  // namespace tavik
