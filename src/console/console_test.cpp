/*
 * Tests the console through its public calls, on a sink that shows nothing, on one that records
 * each change as a line such as "cursor 3 10", or on a byte sink that stands for redirected
 * output. Each table case builds its own console, so cursor, colours and window start from their
 * defaults. Refused calls are run through stopMessage, which gives the text of the stop or "no
 * stop", and the state is then read again to see that the refusal changed nothing. For redirected
 * consoles the bytes written are compared, and cells and cursor are expected to keep out of it.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/recording_sink.h"
#include "support/stop_message.h"
#include "support/test_site.h"
#include "support/usage_text.h"

namespace tavik {
namespace {

using Events = std::vector<std::string>;

// The bytes of row `row` from `first` to `last`, as text.
std::string rowText(const Console& console, int row, int first = 1, int last = kConsoleColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    // Colours are left out here; tests that depend on them compare whole cells from cellAt.
    text += static_cast<char>(console.cellAt(row, column).byte);
  }
  return text;
}

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Row 24 tells the two windows apart: it is taken while the window ends there and refused once the
// window ends at 23. Row 25 is taken with both.
TEST(Console, AcceptsRowsOfTheWindowAndTheLastRow) {
  const struct {
    bool windowTo23;
    int row;
    int column;
    bool accepted;
  } cases[] = {
      {false, 25, 1, true},  {false, 24, 80, true}, {false, 1, 1, true},    {true, 24, 1, false},
      {true, 25, 1, true},   {true, 23, 80, true},  {false, 0, 5, false},   {false, 26, 1, false},
      {false, 5, 0, false},  {false, 5, 81, false}, {false, 300, 1, false}, {false, -1, 1, false},
      {false, 1, -1, false}, {true, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.windowTo23) + ": " + std::to_string(c.row) + "," +
                 std::to_string(c.column));
    NullConsoleSink sink;
    Console console{sink};
    if (c.windowTo23) console.setTextWindow(1, 23, kTestSite);
    // None of the cases uses 2,3, so a refused call that still moved the cursor would show.
    console.placeConsoleCursor(2, 3, kTestSite);
    // printGlyphsAt relies on this answer in place of the check in placeConsoleCursor, so the two
    // have to agree on the same positions.
    EXPECT_EQ(console.acceptsCursorAt(c.row, c.column), c.accepted);
    const std::string stop =
        stopMessage([&] { console.placeConsoleCursor(c.row, c.column, kTestSite); });
    if (c.accepted) {
      EXPECT_EQ(stop, "no stop");
      EXPECT_EQ(console.cursorRow(), c.row);
      EXPECT_EQ(console.cursorColumn(), c.column);
    } else {
      EXPECT_EQ(stop, kIllegalFunctionCall);
      EXPECT_EQ(console.cursorRow(), 2);
      EXPECT_EQ(console.cursorColumn(), 3);
    }
  }
}

// Both limits are tried from either side: 31 and 32, 15 and 16. The negative values matter because
// the check compares as unsigned, where -1 turns into the largest value and fails the same
// comparison.
TEST(Console, AcceptsForegroundTo31AndBackgroundTo15) {
  const struct {
    int foreground;
    int background;
    bool accepted;
  } cases[] = {{7, 12, true},  {31, 0, true},  {15, 8, true},  {0, 15, true},   {32, 0, false},
               {7, 16, false}, {-1, 0, false}, {0, -1, false}, {256, 0, false}, {0, 256, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    RecordingSink sink;
    Console console{sink};
    const std::string stop =
        stopMessage([&] { console.setConsoleColors(c.foreground, c.background, kTestSite); });
    EXPECT_EQ(stop, c.accepted ? "no stop" : kIllegalFunctionCall);
    // A console starts with 7 on 0. One value out of range must keep the other from being taken
    // too: after 0 on -1 the foreground is still 7.
    EXPECT_EQ(console.foreground(), c.accepted ? c.foreground : 7);
    EXPECT_EQ(console.background(), c.accepted ? c.background : 0);
    EXPECT_EQ(sink.events, Events{});  // nothing on the screen changes
  }
}

// 25-25 shows that a single row is enough for a window, and 1-25 that the window may take in the
// last row.
TEST(Console, TextWindowNeedsOrderedRowsWithinTheScreen) {
  const struct {
    int top;
    int bottom;
    bool accepted;
  } cases[] = {{1, 23, true},  {25, 25, true}, {1, 25, true},  {0, 5, false},
               {-3, 4, false}, {6, 5, false},  {1, 26, false}, {26, 26, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "-" + std::to_string(c.bottom));
    NullConsoleSink sink;
    Console console{sink};
    // An accepted window moves the cursor to its top row, column 1. From the starting place 1,1
    // the window 1-23 would show no move, so the cursor is first put elsewhere.
    console.placeConsoleCursor(10, 10, kTestSite);
    const std::string stop =
        stopMessage([&] { console.setTextWindow(c.top, c.bottom, kTestSite); });
    EXPECT_EQ(stop, c.accepted ? "no stop" : kIllegalFunctionCall);
    EXPECT_EQ(console.windowTop(), c.accepted ? c.top : 1);
    EXPECT_EQ(console.windowBottom(), c.accepted ? c.bottom : 24);
    EXPECT_EQ(console.cursorRow(), c.accepted ? c.top : 10);
    EXPECT_EQ(console.cursorColumn(), c.accepted ? 1 : 10);
  }
}

// One console can serve all three calls because a refused call leaves it unchanged. Each call is
// made twice, once for the message and once for the name of the site.
TEST(Console, RefusalCarriesTheCallersSite) {
  NullConsoleSink sink;
  Console console{sink};
  for (const auto& refuse :
       std::vector<std::function<void()>>{[&] { console.setConsoleColors(32, 0, kTestSite); },
                                          [&] { console.placeConsoleCursor(0, 1, kTestSite); },
                                          [&] { console.setTextWindow(2, 1, kTestSite); }}) {
    EXPECT_EQ(stopMessage(refuse), kIllegalFunctionCall);
    EXPECT_EQ(stopSiteName(refuse), kTestSite.name);
  }
}

TEST(Console, GlyphGoesUnderTheCursorInTheCurrentColours) {
  RecordingSink sink;
  Console console{sink};
  console.placeConsoleCursor(3, 10, kTestSite);
  // 30 is colour 14 with blinking (14 + 16). The cell keeps it as one number, and keeps background
  // 9 as given; reducing that to its base colour is left to whoever shows the cell.
  console.setConsoleColors(30, 9, kTestSite);
  console.printText("A");
  EXPECT_EQ(console.cellAt(3, 10), (ConsoleCell{'A', 30, 9}));
  // Setting the colours sends nothing. The cell is reported before the cursor moves on from it.
  EXPECT_EQ(sink.events, (Events{"cursor 3 10", "cell 3 10 65 30 9", "cursor 3 11"}));
}

TEST(Console, ControlCodesWithoutAnActionAreGlyphs) {
  for (const int code : {0, 1, 6, 8, 14, 27, 127, 255}) {
    SCOPED_TRACE(code);
    NullConsoleSink sink;
    Console console{sink};
    console.placeConsoleCursor(4, 4, kTestSite);
    // Built from a count and a character, the string can hold code 0, which would end a literal.
    // Code 255 may be negative as a char; the console turns it back into an unsigned byte before
    // it is stored.
    console.printText(std::string(1, static_cast<char>(code)));
    EXPECT_EQ(console.cellAt(4, 4).byte, code);
    EXPECT_EQ(console.cursorColumn(), 5);  // 8 does not move back either
  }
}

TEST(Console, BeepChangesNothing) {
  RecordingSink sink;
  Console console{sink};
  console.placeConsoleCursor(4, 4, kTestSite);
  // Placing the cursor recorded an event of its own, which would stand before the beep.
  sink.events.clear();
  console.printText("\a");
  EXPECT_EQ(sink.events, Events{"beep"});
  EXPECT_EQ(console.cursorColumn(), 4);
  EXPECT_EQ(console.cellAt(4, 4), ConsoleCell{});
}

// The stops are columns 1, 9, 17 and so on. From column 9, itself a stop, a full eight blanks are
// written; from column 80 a single one, which leaves the line break pending instead of wrapping.
TEST(Console, TabWritesBlanksToTheNextStop) {
  const struct {
    int column;
    int blankCount;
    int endRow;
    int endColumn;
  } cases[] = {{1, 8, 5, 9}, {8, 1, 5, 9}, {9, 8, 5, 17}, {80, 1, 5, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    RecordingSink sink;
    Console console{sink};
    console.placeConsoleCursor(5, c.column, kTestSite);
    console.setConsoleColors(1, 2, kTestSite);
    sink.events.clear();
    console.printText("\t");
    int written = 0;
    // rfind from position 0 can match only at the start of the event, so this counts the events
    // that begin with "cell ".
    for (const auto& event : sink.events) written += event.rfind("cell ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(written, c.blankCount);
    EXPECT_EQ(console.cursorRow(), c.endRow);
    EXPECT_EQ(console.cursorColumn(), c.endColumn);
    // The last blank lies one column before the cursor. Its colours show that a tab writes cells
    // and does not merely move over them.
    EXPECT_EQ(console.cellAt(c.endRow, c.endColumn - 1), (ConsoleCell{' ', 1, 2}));
  }
}

TEST(Console, WriteAfterColumn80WrapsAndScrollsOnTheWindowBottom) {
  RecordingSink sink;
  Console console{sink};
  console.placeConsoleCursor(5, 80, kTestSite);
  console.printText("A");
  EXPECT_EQ(console.cursorColumn(), 81);
  // As a text of its own, B is moved by the fitting rule (80 + 1 passes 80), before the glyph
  // writer would have to deal with column 81.
  console.printText("B");
  EXPECT_EQ(console.cellAt(6, 1).byte, 'B');
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 2);

  console.placeConsoleCursor(24, 80, kTestSite);
  sink.events.clear();
  console.printText("C");
  console.printText("D");
  // C fills the corner of the window without scrolling it. The scroll waits for D and comes before
  // D's cell, so that D lands on the fresh row.
  EXPECT_EQ(sink.events, (Events{"cell 24 80 67 7 0", "cursor 24 81", "scroll 1 24 7 0",
                                 "cursor 24 1", "cell 24 1 68 7 0", "cursor 24 2"}));
  EXPECT_EQ(console.cellAt(23, 80).byte, 'C');
  EXPECT_EQ(console.cellAt(5, 1).byte, 'B');  // row 6 moved up
  const std::string rest = blanks(79);
  EXPECT_EQ(rowText(console, 24), "D" + rest);
}

// Three bytes from column 78 end exactly in column 80 (77 + 3); a fourth makes 81, and the whole
// text goes to the next row instead of being divided.
TEST(Console, TextThatDoesNotFitStartsOnTheNextRow) {
  const struct {
    int column;
    std::string_view text;
    int startRow;
    int startColumn;
  } cases[] = {{78, "abc", 3, 78}, {78, "abcd", 4, 1}, {1, "", 3, 1}, {2, "", 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.column));
    NullConsoleSink sink;
    Console console{sink};
    console.placeConsoleCursor(3, c.column, kTestSite);
    console.printText(c.text);
    // An empty text leaves no cell to look for; what counts is that it caused no line break.
    if (c.text.empty()) {
      EXPECT_EQ(console.cursorRow(), 3);
      EXPECT_EQ(console.cursorColumn(), c.column);
      continue;
    }
    EXPECT_EQ(rowText(console, c.startRow, c.startColumn,
                      c.startColumn + static_cast<int>(c.text.size()) - 1),
              c.text);
  }
  // A long text from column 1 is not moved; it wraps where it reaches column 81.
  NullConsoleSink sink;
  Console console{sink};
  console.placeConsoleCursor(3, 1, kTestSite);
  console.printText(std::string(85, 'z'));
  EXPECT_EQ(rowText(console, 3), std::string(80, 'z'));
  // The sixth column is still blank: 85 - 80 leaves five glyphs for the second row.
  EXPECT_EQ(rowText(console, 4, 1, 6), "zzzzz ");
}

TEST(Console, DoneWrapsToTheNextRowAndBreaksTheLine) {
  NullConsoleSink sink;
  Console console{sink};
  // Columns 77 to 80 hold four glyphs and "Done." has five, so none of it is left on row 5. The
  // break that printLine adds then leads from row 6 to row 7.
  console.placeConsoleCursor(5, 77, kTestSite);
  console.printLine("Done.");
  EXPECT_EQ(rowText(console, 5), blanks(80));
  EXPECT_EQ(rowText(console, 6, 1, 6), "Done. ");
  EXPECT_EQ(console.cursorRow(), 7);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(Console, LineBreakOnTheWindowBottomScrollsOnlyTheWindow) {
  RecordingSink sink;
  Console console{sink};
  // Row 24 takes the cursor only while the window reaches it, so its text has to be written before
  // the window is cut to 23.
  console.placeConsoleCursor(24, 1, kTestSite);
  console.printText("keep");
  console.placeConsoleCursor(25, 1, kTestSite);
  console.printText("last");
  console.setTextWindow(1, 23, kTestSite);
  console.placeConsoleCursor(1, 1, kTestSite);
  console.printText("lost");
  console.placeConsoleCursor(23, 1, kTestSite);
  sink.events.clear();
  console.printLine("Done.");
  // The break at the end of the line sends two events, the scroll and then the cursor's return to
  // column 1, so the scroll is the last but one.
  EXPECT_EQ(sink.events.at(sink.events.size() - 2), "scroll 1 23 7 0");
  EXPECT_EQ(sink.events.back(), "cursor 23 1");
  EXPECT_EQ(rowText(console, 1, 1, 4), blanks(4));
  EXPECT_EQ(rowText(console, 22, 1, 5), "Done.");
  EXPECT_EQ(rowText(console, 23), blanks(80));
  EXPECT_EQ(rowText(console, 24, 1, 4), "keep");
  EXPECT_EQ(rowText(console, 25, 1, 4), "last");
}

// Row 25 has no row below it to break to. A stays there, the window moves up by one row, taking
// "up" with it, and B starts on the window's last row, whether that is right above row 25 or not.
TEST(Console, LineBreakFromTheLastRowScrollsIntoTheWindowBottom) {
  for (const int bottom : {24, 23}) {
    SCOPED_TRACE(bottom);
    RecordingSink sink;
    Console console{sink};
    console.setTextWindow(1, bottom, kTestSite);
    console.placeConsoleCursor(bottom, 1, kTestSite);
    console.printText("up");
    console.placeConsoleCursor(25, 1, kTestSite);
    console.printText("A\nB");
    EXPECT_EQ(rowText(console, bottom - 1, 1, 2), "up");
    EXPECT_EQ(rowText(console, bottom, 1, 2), "B ");
    EXPECT_EQ(rowText(console, 25, 1, 2), "A ");
    EXPECT_EQ(console.cursorRow(), bottom);
    EXPECT_EQ(console.cursorColumn(), 2);
  }
}

TEST(Console, CarriageReturnAndLineFeedEachBreakTheLine) {
  NullConsoleSink sink;
  Console console{sink};
  console.placeConsoleCursor(2, 5, kTestSite);
  // CR does more than return to column 1: like LF, it starts a new row. The text is printed in one
  // call, so these breaks come from its bytes and not from the fitting rule.
  console.printText("a\rb\nc\r\nd");
  EXPECT_EQ(console.cellAt(2, 5).byte, 'a');
  EXPECT_EQ(console.cellAt(3, 1).byte, 'b');
  EXPECT_EQ(console.cellAt(4, 1).byte, 'c');
  EXPECT_EQ(rowText(console, 5, 1, 1), " ");  // CR LF is two breaks
  EXPECT_EQ(console.cellAt(6, 1).byte, 'd');
}

TEST(Console, ClearBlanksWindowAndLastRowInTheCurrentColours) {
  RecordingSink sink;
  Console console{sink};
  for (int row = 1; row <= kConsoleRows; ++row) {
    console.placeConsoleCursor(row, 80, kTestSite);
    // In column 80 the glyph leaves its line break pending, so marking rows 24 and 25 scrolls
    // nothing and every row keeps its mark until the clear.
    console.printText("#");
  }
  console.setConsoleColors(7, 4, kTestSite);
  sink.events.clear();
  console.clearConsole();
  // The window's rows 1-24 and row 25 touch, so the sink is told of one block.
  EXPECT_EQ(sink.events, (Events{"clear 1 25 7 4", "cursor 1 1"}));
  for (int row = 1; row <= kConsoleRows; ++row) {
    EXPECT_EQ(console.cellAt(row, 80), (ConsoleCell{' ', 7, 4})) << row;
  }

  console.placeConsoleCursor(24, 1, kTestSite);
  console.printText("#");
  console.setTextWindow(3, 23, kTestSite);
  // A move to the place where the cursor already is sends no event. Setting the window left it at
  // 3,1, where the clear also ends, so it is moved away first.
  console.placeConsoleCursor(3, 5, kTestSite);
  sink.events.clear();
  console.printText("\f");  // the same as clearConsole
  // Row 24 lies between the window and row 25 and must keep its text, which takes two blocks.
  EXPECT_EQ(sink.events, (Events{"clear 3 23 7 4", "clear 25 25 7 4", "cursor 3 1"}));
  EXPECT_EQ(console.cellAt(24, 1).byte, '#');
}

TEST(Console, CursorCodesMoveInsideTheWindow) {
  const struct {
    const char* name;
    int row;
    int column;  // 81: reached by a text that ends in the code
    char code;
    int endRow;
    int endColumn;
  } cases[] = {
      {"right", 5, 10, 28, 5, 11},
      {"right wraps", 5, 80, 28, 6, 1},
      {"right pending", 5, 81, 28, 6, 1},
      {"right bottom", 23, 80, 28, 23, 80},
      {"right pending bottom", 23, 81, 28, 23, 81},
      {"right last row", 25, 5, 28, 25, 6},
      {"right last row end", 25, 80, 28, 25, 80},
      {"left", 5, 10, 29, 5, 9},
      {"left wraps", 5, 1, 29, 4, 80},
      {"left pending", 5, 81, 29, 5, 80},
      {"left top", 2, 1, 29, 2, 1},
      {"left last row", 25, 1, 29, 25, 1},
      {"up", 5, 10, 30, 4, 10},
      {"up top", 2, 10, 30, 2, 10},
      {"up pending", 5, 81, 30, 4, 81},
      {"up last row", 25, 10, 30, 25, 10},
      {"down", 5, 10, 31, 6, 10},
      {"down bottom", 23, 10, 31, 23, 10},
      {"down pending", 5, 81, 31, 6, 81},
      {"down last row", 25, 10, 31, 25, 10},
      {"home", 25, 10, 11, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    Console console{sink};
    // With rows 1 and 24 outside the window but on the screen, a cursor code that stopped at the
    // screen's edge instead of the window's would be noticed.
    console.setTextWindow(2, 23, kTestSite);
    const bool pending = c.column == 81;
    // Column 81 cannot be asked for, as placement refuses it. Those cases start in column 1 and
    // get there by printing 80 glyphs.
    console.placeConsoleCursor(c.row, pending ? 1 : c.column, kTestSite);
    sink.events.clear();
    // A one-character text at column 81 would be moved to the next row by the
    // fitting rule, so the pending column is reached inside the text.
    console.printText((pending ? std::string(80, 'x') : std::string()) + c.code);
    EXPECT_EQ(console.cursorRow(), c.endRow);
    EXPECT_EQ(console.cursorColumn(), c.endColumn);
    int written = 0;
    for (const auto& event : sink.events) {
      // Even from the window's last row, cursor codes hold the cursor in place rather than scroll.
      EXPECT_NE(event.rfind("scroll ", 0), 0u) << event;
      written += event.rfind("cell ", 0) == 0 ? 1 : 0;
    }
    // The codes write no cell of their own; the 80 are the glyphs that led to column 81.
    EXPECT_EQ(written, pending ? 80 : 0);
  }
}

// The text of 7 begins with a blank where that of -0.5 has its sign. The blank after the digits
// comes from printNumberLine, and the last one compared on each row is a cell not written to.
TEST(Console, NumberLineIsTheNumberTextABlankAndALineBreak) {
  NullConsoleSink sink;
  Console console{sink};
  console.placeConsoleCursor(1, 1, kTestSite);
  console.printNumberLine(7);
  console.printNumberLine(-0.5);
  EXPECT_EQ(rowText(console, 1, 1, 4), " 7  ");
  EXPECT_EQ(rowText(console, 2, 1, 5), "-.5  ");
  EXPECT_EQ(console.cursorRow(), 3);
  EXPECT_EQ(console.cursorColumn(), 1);
}

// Everything a console shows or writes, to compare two consoles by.
struct ConsoleState {
  Events events;
  std::string bytes;
  // Bytes of all 25 rows without their colours. On a console that is shown, a wrong colour would
  // appear in the recorded cell events.
  std::string cells;
  int row, column;
  friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};

// Each case is done twice, as one run and as single glyphs placed and printed in turn, and the two
// results are compared with each other. So the shortcut a redirected console takes for a run has
// to match the slow way byte for byte, also at the line's end.
TEST(Console, GlyphRunActsAsEachGlyphPlacedAndPrinted) {
  const struct {
    const char* name;
    bool redirected;
    std::string before;  // printed first, to move the cursor and the stream's column
    int row, column, lastColumn;
    std::string glyphs;
  } cases[] = {
      {"plain run", false, "", 3, 1, 80, "ABCDEF"},
      {"run to column 80", false, "", 24, 75, 80, "ABCDEF"},
      {"held at the last column", false, "", 4, 76, 79, "ABCDEF"},
      {"controls act and the next glyph is placed again", false, "", 5, 10, 80,
       "a\r\nb\tc\ad\fe\x1c\x1d\x1e\x1fg\x0bh"},
      {"controls at the held column", false, "", 6, 78, 79,
       "a\tb\x1c"
       "c\x1d\rd"},
      {"on the last row", false, "", 25, 2, 80, "xy\n"},
      {"redirected, fits the stream's row", true, "", 1, 1, 80, "ABCDEF"},
      {"redirected, held at the last column", true, "", 1, 77, 79, "ABCDEF"},
      {"redirected, passes the stream's 80th character", true, std::string(77, 'p'), 2, 40, 80,
       "ABCDEFG"},
      {"redirected, from the stream's 80th character", true, std::string(79, 'p'), 2, 40, 80, "AB"},
      {"redirected, CR and LF", true, std::string(78, 'p'), 2, 5, 80, "a\rb\nc\r\nd\te"},
      {"redirected, a full line before", true, std::string(80, 'p'), 2, 5, 80, "ab"},
      {"redirected, longer than a block, over the line's end", true, std::string(70, 'p'), 2, 1, 80,
       "ABCDEFGHIJKLMNOPQRSTU"},
      {"redirected, longer than a line", true, "p", 2, 1, 80, std::string(170, 'q')},
      {"redirected, after a text that passed the line's end", true, std::string(90, 'p'), 2, 1, 80,
       "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&](bool asRun) {
      RecordingSink sink;
      StringByteSink out;
      // Both consoles are built though a case uses one. The other prints nothing in either run, so
      // what it leaves empty cannot make the states differ.
      Console shown{sink};
      Console redirected{out};
      Console& console = c.redirected ? redirected : shown;
      console.setConsoleColors(14, 1, kTestSite);
      // On a redirected console this moves the stream's column and not the cursor. After 77 bytes
      // the stream stands at column 78 with room for three, so "ABCDEFG" goes out as ABC, CR LF,
      // DEFG.
      console.printText(c.before);
      PaddedBuffer glyphs;
      if (asRun) {
        console.printGlyphsAt(c.row, c.column, c.lastColumn, glyphs.hold(c.glyphs));
      } else {
        for (std::size_t index = 0; index < c.glyphs.size(); ++index) {
          // The held column is worked out here without columnAfter, which the run itself uses. Six
          // glyphs from column 76 held at 79 go to 76, 77, 78 and three times 79, where the last
          // one stays.
          console.placeConsoleCursor(
              c.row, std::min(c.column + static_cast<int>(index), c.lastColumn), kTestSite);
          console.printText(c.glyphs.substr(index, 1));
        }
      }
      ConsoleState state{sink.events, out.bytes(), "", console.cursorRow(), console.cursorColumn()};
      for (int row = 1; row <= kConsoleRows; ++row) state.cells += rowText(console, row);
      return state;
    };
    EXPECT_EQ(run(true), run(false));
  }
}

TEST(RedirectedConsole, UsageLinesArriveAsLinesWithCrLf) {
  StringByteSink out;
  Console console{out};
  for (const auto line : kUsageLines) console.printLine(line);
  EXPECT_EQ(out.bytes(), usageBytes());
  // The lines went to the stream alone: the cursor is where it started and the first row is still
  // blank.
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(rowText(console, 1), blanks(80));
}

// A text longer than a line passes its end unbroken: after 90 bytes the stream's column is 91 and
// no room is left, so the next text begins with CR LF. An empty text adds nothing, even when the
// line is full.
TEST(RedirectedConsole, FittingRuleCountsTheStreamsColumn) {
  const struct {
    const char* name;
    std::vector<std::string> texts;
    std::string bytes;
  } cases[] = {
      {"fits to column 80",
       {std::string(70, 'a'), std::string(10, 'b')},
       std::string(70, 'a') + std::string(10, 'b')},
      {"passes column 80",
       {std::string(70, 'a'), std::string(11, 'b')},
       std::string(70, 'a') + "\r\n" + std::string(11, 'b')},
      {"long text from column 1", {std::string(90, 'a'), "b"}, std::string(90, 'a') + "\r\nb"},
      {"CR and LF start a line",
       {"ab\rc\nd", std::string(79, 'e')},
       "ab\r\nc\r\nd" + std::string(79, 'e')},
      {"controls count one column",
       {"\a\t\f\x1c" + std::string(76, 'f'), "g"},
       "\a\t\f\x1c" + std::string(76, 'f') + "\r\ng"},
      {"empty text", {std::string(80, 'a'), ""}, std::string(80, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringByteSink out;
    Console console{out};
    // Cursor and stream count their columns apart. Counted from the cursor's column 3, the 70 and
    // 10 bytes of the first case would pass column 80 (72 + 10); on the stream's own line they
    // just fit.
    console.placeConsoleCursor(3, 3, kTestSite);
    for (const auto& text : c.texts) console.printText(text);
    EXPECT_EQ(out.bytes(), c.bytes);
    EXPECT_EQ(console.cursorRow(), 3);
    EXPECT_EQ(console.cursorColumn(), 3);
  }
}

TEST(RedirectedConsole, NumberLineGoesToTheStream) {
  StringByteSink out;
  Console console{out};
  // The stream is now at column 2, and the three bytes of the number with its blanks follow on the
  // same line.
  console.printText("x");
  console.printNumberLine(7);
  EXPECT_EQ(out.bytes(), "x 7 \r\n");
}

// Redirection takes over the print operations alone. Placement is still checked against the window
// and may still stop the run, here for row 24 below a window that ends at 23.
TEST(RedirectedConsole, PlacementColoursAndWindowStillChangeTheModel) {
  StringByteSink out;
  Console console{out};
  console.setTextWindow(1, 23, kTestSite);
  EXPECT_EQ(stopMessage([&] { console.placeConsoleCursor(24, 1, kTestSite); }),
            kIllegalFunctionCall);
  console.placeConsoleCursor(25, 1, kTestSite);
  EXPECT_EQ(console.cursorRow(), 25);
  console.setConsoleColors(11, 0, kTestSite);
  // A clear called directly blanks the model's cells and moves its cursor, but writes no byte to
  // the stream, which is why the output is still empty at the end.
  console.clearConsole();
  EXPECT_EQ(console.foreground(), 11);
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cellAt(25, 80), (ConsoleCell{' ', 11, 0}));
  EXPECT_EQ(out.bytes(), "");
}

}  // namespace
}  // namespace tavik
