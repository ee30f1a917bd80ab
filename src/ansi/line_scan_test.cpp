#include "ansi/line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ansi/color_selection.h"
#include "support/recording_sink.h"
#include "support/reference_interpreter.h"
#include "support/scene.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"

namespace tavik {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int index = 0; index < times; ++index) result += text;
  return result;
}

using namespace std::string_literals;

bool gridIsBlank(const ScreenModel& model) {
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      if (!(model.cellAt(row, column) == Cell{})) return false;
    }
  }
  return true;
}

TEST(ScanLine, DrawsEveryCharacterAndHoldsRow) {
  const struct {
    std::vector<std::string> lines;
    std::string row1;  // the first cells of row 1 afterwards
    float column;
  } cases[] = {
      {{""}, "  ", 1},
      {{"A"}, "A ", 2},
      {{"AB"}, "AB ", 3},
      {{"HELLO", "WORLD"}, "HELLOWORLD ", 11},
      {{"", "X", ""}, "X ", 2},
      {{"a\033xb"}, "a\033xb ", 5},
      {{"AB\033"}, "AB\033 ", 4},
      {{"\033[0m"}, "  ", 1},
      {{"\033[9;9H\033[1;1HABC"}, "ABC ", 4},
      // Control characters are glyphs of the grid like any other byte.
      {{"A\r\nB\tC\a"}, "A\r\nB\tC\a ", 8},
      {{"\033[1;3HAB\033[1;1HC"}, "C AB ", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    Scene scene;
    for (const auto& line : c.lines) scene.scan(line);
    EXPECT_EQ(gridRow(scene.model, 1, static_cast<int>(c.row1.size())), c.row1);
    EXPECT_EQ(scene.model.cursor.row, 1);
    EXPECT_EQ(scene.model.cursor.column, c.column);
    EXPECT_EQ(gridRow(scene.model, 2, 79), std::string(79, ' '));
  }
}

TEST(ScanLine, ColumnHoldsAtLastGridColumn) {
  std::string line;
  for (int i = 1; i <= 100; ++i) line += static_cast<char>(32 + i);
  Scene scene;
  scene.scan(line);
  for (int column = 1; column <= 78; ++column) {
    EXPECT_EQ(scene.model.cellAt(1, column).glyph, 32 + column);
  }
  EXPECT_EQ(scene.model.cellAt(1, 79).glyph, 132);  // the 100th character
  EXPECT_EQ(scene.model.cursor.column, 79);
  EXPECT_EQ(scene.console.cellAt(1, 79).byte, 132);
  EXPECT_EQ(scene.console.cellAt(1, 80).byte, ' ');
}

TEST(ScanLine, GlyphTakesPenColoursOnGridAndConsole) {
  Scene scene;
  scene.scan("\033[1;1H\033[1;33mHi!");
  for (int column = 1; column <= 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(scene.model.cellAt(1, column),
              (Cell{static_cast<unsigned char>("Hi!"[column - 1]), 14, 0}));
    EXPECT_EQ(scene.console.cellAt(1, column),
              (ConsoleCell{static_cast<unsigned char>("Hi!"[column - 1]), 14, 0}));
  }
  EXPECT_EQ(scene.model.cursor.column, 4);
  // A later pen change leaves stored cells alone.
  scene.scan("\033[44mX");
  EXPECT_EQ(scene.model.cellAt(1, 1), (Cell{'H', 14, 0}));
  EXPECT_EQ(scene.model.cellAt(1, 4), (Cell{'X', 14, 1}));
}

TEST(ScanLine, EachGlyphPlacesConsoleCursorItself) {
  // The console acts on CR and LF, so its cursor wanders off; the next glyph is
  // still drawn at the model's cursor, and the grid keeps both control bytes.
  Scene scene;
  scene.scan("A\r\nB");
  EXPECT_EQ(gridRow(scene.model, 1, 5), "A\r\nB ");
  EXPECT_EQ(scene.console.cellAt(1, 4).byte, 'B');
  EXPECT_EQ(scene.console.cellAt(2, 1).byte, ' ');
}

TEST(ScanLine, UnterminatedSequenceDropsRestOfLineOnly) {
  const struct {
    std::vector<std::string> lines;
    std::string row1;
  } cases[] = {
      {{"AB\033[", "CD"}, "ABCD "},
      {{"AB\033[1;33xyz", "CD"}, "ABCD "},
      {{"AB\033[12;1", "CD"}, "ABCD "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    Scene scene;
    for (const auto& line : c.lines) scene.scan(line);
    EXPECT_EQ(gridRow(scene.model, 1, 5), c.row1);
    EXPECT_EQ(scene.model.cellAt(1, 3), (Cell{'C', 7, 0}));
    EXPECT_EQ(scene.model.cursor.column, 5);
  }
}

TEST(ScanLine, OffGridPositionsAreShownNotStored) {
  const struct {
    Cursor cursor;
    int consoleRow, consoleColumn;
    float columnAfter;
  } cases[] = {
      {{24, 5}, 24, 5, 6},
      {{25, 1}, 25, 1, 2},
      {{5, 80}, 5, 80, 79},
      {{5, 80.4f}, 5, 80, 79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor.row << "," << c.cursor.column);
    Scene scene;
    scene.model.cursor = c.cursor;
    scene.scan("Q");
    EXPECT_TRUE(gridIsBlank(scene.model));
    EXPECT_EQ(scene.console.cellAt(c.consoleRow, c.consoleColumn).byte, 'Q');
    EXPECT_EQ(scene.model.cursor.column, c.columnAfter);
  }
}

TEST(ScanLine, GlyphAtRefusedPositionStopsBeforeDrawing) {
  const struct {
    Cursor cursor;
    std::string_view stop;
  } cases[] = {
      {{1, 81}, "Illegal function call"},    {{1, 0}, "Illegal function call"},
      {{0, 1}, "Illegal function call"},     {{26, 1}, "Illegal function call"},
      {{1, 80.6f}, "Illegal function call"}, {{40000, 1}, "Overflow"},
      {{1, 32767.5f}, "Overflow"},           {{40000, 81}, "Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor.row << "," << c.cursor.column);
    Scene scene;
    scene.model.cursor = c.cursor;
    EXPECT_EQ(stopMessage([&] { scene.scan("Q"); }), c.stop);
    EXPECT_TRUE(gridIsBlank(scene.model));
    EXPECT_TRUE(scene.sink.events.empty());
  }
}

// Field by field, so that a difference shows where it lies.
void expectSameOutcome(const InterpretationOutcome& scan, const InterpretationOutcome& reference) {
  EXPECT_EQ(scan.stop, reference.stop);
  EXPECT_EQ(scan.grid, reference.grid);
  EXPECT_EQ(scan.cursorRow, reference.cursorRow);
  EXPECT_EQ(scan.cursorColumn, reference.cursorColumn);
  EXPECT_EQ(scan.penForeground, reference.penForeground);
  EXPECT_EQ(scan.penBackground, reference.penBackground);
  EXPECT_EQ(scan.bold, reference.bold);
  EXPECT_EQ(scan.blink, reference.blink);
  EXPECT_EQ(scan.consoleCells, reference.consoleCells);
  EXPECT_EQ(scan.consoleRow, reference.consoleRow);
  EXPECT_EQ(scan.consoleColumn, reference.consoleColumn);
  EXPECT_EQ(scan.consoleForeground, reference.consoleForeground);
  EXPECT_EQ(scan.consoleBackground, reference.consoleBackground);
  EXPECT_EQ(scan.windowTop, reference.windowTop);
  EXPECT_EQ(scan.windowBottom, reference.windowBottom);
  EXPECT_EQ(scan.events, reference.events);
  EXPECT_EQ(scan.bytes, reference.bytes);
}

// The scan takes glyph runs, common sequences and the console's stream in bulk;
// each of these lines must leave exactly what one glyph at a time leaves, from
// each of these starting points.
TEST(ScanLine, ActsAsTheGlyphAtATimeRules) {
  const std::vector<std::string> lines[] = {
      {"ABC", "D"},
      {std::string(100, 'x') + "yz"},
      {"\033[5;70H0123456789ABCDEF", "GHI"},
      {"\033[5;79HXYZ\033[5;78HQ"},
      {"\033[24;5HAB", "\033[25;78HABCD", "\033[5;80HABC"},
      {"\033[5.5;2.5HABCDEF", "\033[3;77.5HABCD", "\033[7;78.5HAB"},
      {"\033[5;75H\033[10CX"},
      {"\033[5;79H\033[1CXY", "\033[6;70H\033[3.5CXY"},
      {"A\rB\nC\tD\aE\x0b"
       "F\x0c"
       "G\x1c\x1d\x1e\x1fH",
       "\033[3;77Hab\tc\rd\ne\x1c"
       "f\x1dg"},
      {"\033[25;1Ha\rb\nc\x1c\x1d\x1e\x1f\td",
       "\033[1;1H\x0b\x0c"
       "e\x1e\x1d"
       "f"},
      {"a\033xb\033", "\033\033[1mX\033[1;1H\033"},
      {"\033[HA\033[5HB\033[;5HC\033[5;HD\033[5;10;3HE"},
      {"\033[0;5HX"},
      {"\033[30;1HX"},
      {"\033[40000;1HX"},
      {"\033[1E39;5HX"},
      {"\033[3;3H\033[CA\033[0CB\033[-4CC\033[3CD\033[1.5CEF"},
      {"ab\033[2Jcd\033[12JX\033[0Jxhyz"},
      {"\033[1;31mA\033[0;44mB\033[mC\033[5mD\033[01mE\033[7mF\033[1;;31mG\033[1;31;mH\033[100mI"},
      {"\033[37mA\033[1m\033[37mB\033[5;47mC\033[0mD\033[;mE\033[1;mF\033[00mG\033[1;033mH"},
      {"AB\033[7;1mX"},
      {"AB\033[1;33xyz", "CD\033[", "EF\033[12;1", "GH"},
      {"\033[?7hA\033[sB\033[uC\033[2AD\033[6RE\033[KF\033[2KG\033[fH\033[2BI\033[2DJ"},
      {std::string(79, 'a'), std::string(79, 'b') + "\r\n" + std::string(81, 'c'),
       "\033[2;1H" + std::string(30, 'd')},
      {"\033[1;1HAB\033[1;5HCD\033[0;1;33;44mEF\033[0;37;44m\033[2CGH\033[1;32mIJ"},
      // Runs that pass the end of the stream's line, texts too long to be
      // remembered, an unknown code among known ones, and the same texts
      // again on a later line.
      {repeated("\033[2;1H\033[1;31mabcdefghijklm\033[44mNOP\033[0;1;33;44m", 9),
       "\033[0;1;5;31;44;33;40mX\033[00000000000000001mY\033[1;99mZ\033[;;;mW",
       repeated("\033[3;70H\033[44mab\033[3Ccd\033[1;31mef\033[8Cg", 5)},
      // Positions off the grid, at its edge, and forwards beyond it.
      {"\033[24;1Hab\033[23;79Hcd\033[23;78H\033[1Cef\033[1;80Hgh\033[5;75H\033[5Cij"},
      // Short runs holding a LF or a CR, which the stream writes as CR LF.
      {"\033[5;1Hab\ncd\033[31mx\ny\033[6;1He\rf\033[1mg"},
      // More than the stream's buffer holds in one line.
      {repeated("\033[3;5H\033[36mabcde\033[37mfgh", 600)},
  };
  const struct {
    const char* name;
    InterpretationSetup setup;
  } setups[] = {
      // redirected, recording, window bottom, cursor, pen
      {"redirected", {true, false, 24, {}, {}}},
      {"console, recorded", {false, true, 24, {}, {}}},
      {"console, shown nowhere", {false, false, 24, {}, {}}},
      {"console with the window of the grid", {false, true, 23, {}, {}}},
      {"redirected with the window of the grid", {true, false, 23, {}, {}}},
      {"cursor and pen set", {true, false, 24, {3, 40}, {12, 1, true, true}}},
      {"cursor and pen set, recorded", {false, true, 24, {3, 40}, {12, 1, true, true}}},
      {"cursor past the console", {false, true, 24, {2, 81}, {}}},
  };
  for (const auto& lineSet : lines) {
    for (const auto& s : setups) {
      SCOPED_TRACE(testing::PrintToString(lineSet) + ", " + s.name);
      const InterpretationOutcome scan = interpretFrom(s.setup, [&](auto& model, auto& console) {
        // One scanner for the lines, as in a run: what it remembers of one
        // line serves the next.
        LineScanner scanner;
        PaddedBuffer padded;
        for (const auto& line : lineSet) scanner.scanLine(padded.hold(line), model, console);
      });
      const InterpretationOutcome reference =
          interpretFrom(s.setup, [&](auto& model, auto& console) {
            for (const auto& line : lineSet) reference::scanLine(line, model, console);
          });
      expectSameOutcome(scan, reference);
    }
  }
}

// What the scan remembers of a colour selection text must act as the text
// does, on every pen, the first time and when it is met again; a text that
// shows the message has nothing to remember.
TEST(ScanLine, RememberedSelectionsActAsTheTextOnEveryPen) {
  std::vector<std::string> texts = {""};
  for (std::size_t first = 0; first < texts.size(); ++first) {
    if (texts[first].size() < 3) {
      for (const char c : std::string_view("0134579;")) texts.push_back(texts[first] + c);
    }
  }
  texts.insert(texts.end(), {"0;1;33;44", "00000000031", "1;0000000037", "0;1;5;31;44;33"});
  std::vector<Pen> pens;
  for (const int flags : {0, 1, 2, 3}) {
    pens.push_back(Pen{0, 12, flags >= 2, flags % 2 == 1});
    pens.push_back(Pen{9, 4, flags >= 2, flags % 2 == 1});
  }
  for (const auto& text : texts) {
    SCOPED_TRACE('"' + text + '"');
    Scene scene;
    for (int round = 0; round < 2; ++round) {
      for (const Pen& start : pens) {
        RecordingSink sink;
        Console console{sink};
        Pen applied = start;
        const std::string stop = stopMessage([&] { applyColorSelection(text, applied, console); });
        const bool quiet = stop == "no stop" && sink.events.empty();
        EXPECT_EQ(penChangeOf(text).has_value(), quiet);
        if (!quiet) continue;
        scene.model.pen = start;
        scene.scan("\033[" + text + "m");
        EXPECT_EQ(scene.model.pen.foreground, applied.foreground);
        EXPECT_EQ(scene.model.pen.background, applied.background);
        EXPECT_EQ(scene.model.pen.bold, applied.bold);
        EXPECT_EQ(scene.model.pen.blink, applied.blink);
      }
    }
  }
}

// A picture of more different texts than the table of remembered ones holds:
// those beyond it must still act as they do the general way, met once or again.
TEST(ScanLine, SelectionsBeyondTheRememberedOnesActAsTheText) {
  std::vector<std::string> lines(1);
  for (const int first : {0, 1, 5, 30, 31, 32, 33, 34, 35, 36, 37}) {
    for (int second = 40; second <= 47; ++second) {
      for (int third = 30; third <= 37; ++third) {
        for (int fourth = 40; fourth <= 47; ++fourth) {
          if (lines.back().size() > 4000) lines.emplace_back();
          lines.back() += "\033[" + std::to_string(first) + ";" + std::to_string(second) + ";" +
                          std::to_string(third) + ";" + std::to_string(fourth) + "mX";
        }
      }
    }
  }
  const InterpretationSetup setup{true, false, 24, {}, {}};
  const auto scanned = interpretFrom(setup, [&](auto& model, auto& console) {
    LineScanner scanner;
    PaddedBuffer padded;
    for (int round = 0; round < 2; ++round) {
      for (const auto& line : lines) scanner.scanLine(padded.hold(line), model, console);
    }
  });
  const auto expected = interpretFrom(setup, [&](auto& model, auto& console) {
    for (int round = 0; round < 2; ++round) {
      for (const auto& line : lines) reference::scanLine(line, model, console);
    }
  });
  EXPECT_EQ(scanned, expected);
}

}  // namespace
}  // namespace tavik
