/*
 * Applies colour selection texts to a pen and checks the pen, the top console row and the console
 * cursor. Two tests pass tables to runSelectionCases, which applies a case's texts in order to one
 * pen on a fresh console, so a flag set by one text changes the colour the next one gives. The
 * other two build their own consoles: one walks the eight colour codes, the other records sink
 * events, because the message it looks for is wiped before the call ends.
 */
#include "ansi/color_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/recording_sink.h"
#include "support/stop_message.h"
#include "support/test_site.h"

namespace tavik {
namespace {

constexpr std::string_view kMessage = "UNKNOWN COLOR CODE!!!!";

std::string consoleRow(const Console& console, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    text += static_cast<char>(console.cellAt(row, column).byte);
  }
  return text;
}

void expectPen(const Pen& pen, int foreground, int background, bool bold, bool blink) {
  EXPECT_EQ(pen.foreground, foreground);
  EXPECT_EQ(pen.background, background);
  EXPECT_EQ(pen.bold, bold);
  EXPECT_EQ(pen.blink, blink);
}

struct SelectionCase {
  std::vector<std::string_view> texts;  // applied one after the other
  Pen start;
  Pen expected;
  bool showsMessage;
};

// Found by testing::PrintToString through argument-dependent lookup; the quotes keep an empty text
// visible in a failure trace.
void PrintTo(const SelectionCase& c, std::ostream* out) {
  for (const auto text : c.texts) *out << '"' << text << "\" ";
}

constexpr Pen kStart{};
// Differs from kStart in all four fields, so a reset and a field left alone give different
// results.
constexpr Pen kBright{14, 1, true, true};

void runSelectionCases(const std::vector<SelectionCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    NullConsoleSink sink;
    Console console{sink};
    Pen pen = c.start;
    for (const auto text : c.texts) applyColorSelection(text, pen, console);
    expectPen(pen, c.expected.foreground, c.expected.background, c.expected.bold, c.expected.blink);
    EXPECT_EQ(consoleRow(console, 1, 22) == kMessage, c.showsMessage);
    // Showing the message also ends its line, which leaves the cursor on row 2.
    EXPECT_EQ(console.cursorRow(), c.showsMessage ? 2 : 1);
  }
}

// A colour is looked up with the flags as they stand at that piece: "1;31" sets bold first and
// gives 12, while "31;1" has already taken 4. An empty piece counts as 0, so "1;;31" loses bold
// before 31 and gives 4, and "1;31;" keeps 12 but ends without bold. A 0 before the last piece
// also turns the foreground 15, as "0;44" shows.
TEST(ColorSelection, LongFormAppliesPiecesLeftToRight) {
  runSelectionCases({
      {{"1;31"}, kStart, {12, 0, true, false}, false},
      {{"31;1"}, kStart, {4, 0, true, false}, false},
      {{"0;44"}, kStart, {15, 1, false, false}, false},
      {{"44;0"}, kStart, {7, 1, false, false}, false},
      {{"5;40"}, kStart, {7, 8, false, true}, false},
      {{"1;;31"}, kStart, {4, 0, false, false}, false},
      {{"1;31;"}, kStart, {12, 0, false, false}, false},
      {{"01;31"}, kStart, {12, 0, true, false}, false},
      {{"1;30;5;47"}, kStart, {8, 15, true, true}, false},
      {{"5;0;37;44"}, kBright, {7, 1, false, false}, false},
      // A last piece of 0 clears the flags and leaves the colours alone.
      {{"000"}, kBright, {14, 1, false, false}, false},
      {{"36;1"}, kStart, {3, 0, true, false}, false},
      // An unknown last piece only shows the message.
      {{"100"}, kStart, kStart, true},
      {{"1;7"}, kStart, {7, 0, true, false}, true},
      {{"30.5"}, kStart, kStart, true},
      {{"1;31;99"}, kStart, {12, 0, true, false}, true},
  });
}

TEST(ColorSelection, ColourTableHasBoldAndBlinkColumns) {
  // Indexed by the last digit of the code; a bright entry is the normal one plus 8, so 33 gives 6
  // or 14.
  const int normal[] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int bright[] = {8, 12, 10, 14, 9, 13, 11, 15};
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    const std::string foreground = std::to_string(30 + code);
    const std::string background = std::to_string(40 + code);
    NullConsoleSink sink;
    Console console{sink};
    Pen pen;
    applyColorSelection(foreground, pen, console);
    applyColorSelection(background, pen, console);
    expectPen(pen, normal[code], normal[code], false, false);
    // Bold selects the bright foreground and blink the bright background, so both must be set
    // before the same two texts are applied again.
    pen.bold = pen.blink = true;
    applyColorSelection(foreground, pen, console);
    applyColorSelection(background, pen, console);
    expectPen(pen, bright[code], bright[code], true, true);
    // The long form reads the same codes with the same table.
    Pen longPen;
    applyColorSelection("1;5;" + foreground + ";" + background, longPen, console);
    expectPen(longPen, bright[code], bright[code], true, true);
  }
}

// These texts have at most two characters. Here a zero resets the colours too, unlike "000" in the
// long form. Flags last from one text to the next: after "1", "34" gives 9 instead of 1.
TEST(ColorSelection, ShortTextsOutsideTableAreOneLastPiece) {
  runSelectionCases({
      {{"1"}, kStart, {7, 0, true, false}, false},
      {{"1", "34"}, kStart, {9, 0, true, false}, false},
      {{"37"}, {7, 0, true, false}, {15, 0, true, false}, false},
      {{"47"}, {7, 0, false, true}, {7, 15, false, true}, false},
      // Zero is a full reset to light grey on black.
      {{""}, kBright, {7, 0, false, false}, false},
      {{"0"}, kBright, {7, 0, false, false}, false},
      {{"00"}, kBright, {7, 0, false, false}, false},
      // Never cut at ";": these read as one piece.
      {{";"}, kBright, {7, 0, false, false}, false},
      {{";;"}, kBright, {7, 0, false, false}, false},
      {{"1;"}, kStart, {7, 0, true, false}, false},
      {{"5"}, kStart, {7, 0, false, true}, false},
      {{"01"}, kStart, {7, 0, true, false}, false},
      {{"7"}, kBright, kBright, true},
      {{"38"}, kStart, kStart, true},
      {{"3"}, kStart, kStart, true},
  });
}

TEST(ColorSelection, UnknownMiddleCodeStopsAfterShowingIt) {
  // The expected number has a blank or a minus sign in front and a blank behind. In "-2;" the
  // empty piece after the semicolon is the last one, which makes -2 a middle code.
  const struct {
    std::string_view text;
    std::string_view number;
  } cases[] = {{"7;1", " 7 "}, {"1;300;31", " 300 "}, {"30.5;1", " 30.5 "}, {"-2;", "-2 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingSink sink;
    Console console{sink};
    // Background 4 differs from the new pen's 0, so the cells checked below show that the
    // console's colours are used, not the pen's.
    console.setConsoleColors(7, 4, kTestSite);
    Pen pen;
    EXPECT_EQ(stopMessage([&] { applyColorSelection(c.text, pen, console); }), "STOP");
    // The message was shown, then wiped by a clear in the current colours; the
    // value stands alone at the top left.
    const auto firstClear =
        std::find_if(sink.events.begin(), sink.events.end(),
                     [](const std::string& e) { return e.rfind("clear", 0) == 0; });
    ASSERT_NE(firstClear, sink.events.end());
    // std::find returns the end of its range when nothing matches, so differing from firstClear
    // means the cell was written before the wipe. The fields are row, column, byte, foreground and
    // background.
    EXPECT_NE(std::find(sink.events.begin(), firstClear, "cell 1 1 85 7 4"), firstClear);   // "U"
    EXPECT_NE(std::find(sink.events.begin(), firstClear, "cell 1 22 33 7 4"), firstClear);  // "!"
    EXPECT_EQ(pen.foreground, 7);  // nothing after the unknown code is applied
    // Column 22 held the message's last "!", and row 25, column 80 is the far corner, so both
    // being blank shows that the clear reached past the message.
    EXPECT_EQ(console.cellAt(1, 22), (ConsoleCell{' ', 7, 4}));
    EXPECT_EQ(console.cellAt(25, 80), (ConsoleCell{' ', 7, 4}));
    const std::string expectedRow = std::string(c.number) + std::string(22 - c.number.size(), ' ');
    EXPECT_EQ(consoleRow(console, 1, 22), expectedRow);
    EXPECT_EQ(consoleRow(console, 2, 22), std::string(22, ' '));
    EXPECT_EQ(console.cursorRow(), 2);
    EXPECT_EQ(console.cursorColumn(), 1);
  }
}

}  // namespace
}  // namespace tavik
