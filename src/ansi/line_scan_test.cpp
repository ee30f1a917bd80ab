#include "ansi/line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/recording_sink.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"

namespace tavik {
namespace {

using namespace std::string_literals;

std::string gridRow(const ScreenModel& model, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    text += static_cast<char>(model.cellAt(row, column).glyph);
  }
  return text;
}

bool gridIsBlank(const ScreenModel& model) {
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      if (!(model.cellAt(row, column) == Cell{})) return false;
    }
  }
  return true;
}

struct Scene {
  Scene() { model.reset(); }
  RecordingSink sink;
  Console console{sink};
  ScreenModel model;
};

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
    for (const auto& line : c.lines) scanLine(line, scene.model, scene.console);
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
  scanLine(line, scene.model, scene.console);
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
  scanLine("\033[1;1H\033[1;33mHi!", scene.model, scene.console);
  for (int column = 1; column <= 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(scene.model.cellAt(1, column),
              (Cell{static_cast<unsigned char>("Hi!"[column - 1]), 14, 0}));
    EXPECT_EQ(scene.console.cellAt(1, column),
              (ConsoleCell{static_cast<unsigned char>("Hi!"[column - 1]), 14, 0}));
  }
  EXPECT_EQ(scene.model.cursor.column, 4);
  // A later pen change leaves stored cells alone.
  scanLine("\033[44mX", scene.model, scene.console);
  EXPECT_EQ(scene.model.cellAt(1, 1), (Cell{'H', 14, 0}));
  EXPECT_EQ(scene.model.cellAt(1, 4), (Cell{'X', 14, 1}));
}

TEST(ScanLine, EachGlyphPlacesConsoleCursorItself) {
  // The console acts on CR and LF, so its cursor wanders off; the next glyph is
  // still drawn at the model's cursor, and the grid keeps both control bytes.
  Scene scene;
  scanLine("A\r\nB", scene.model, scene.console);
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
    for (const auto& line : c.lines) scanLine(line, scene.model, scene.console);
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
    scanLine("Q", scene.model, scene.console);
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
    EXPECT_EQ(stopMessage([&] { scanLine("Q", scene.model, scene.console); }), c.stop);
    EXPECT_TRUE(gridIsBlank(scene.model));
    EXPECT_TRUE(scene.sink.events.empty());
  }
}

TEST(InterpretSourceFile, ReadsEveryLineAndLeavesFileOpen) {
  const struct {
    std::string_view name;
    std::string bytes;
    std::string row1;
  } cases[] = {
      {"empty", "", "  "},
      {"CR LF lines", "AB\r\n\033[1;5HCD\r\nE", "AB  CDE "},
      {"last line ended", "AB\r\nCD\r\n", "ABCD "},
      {"LF only", "AB\nCD", "AB\nCD "},
      {"line ends move nothing", "\r\n\r\nA\r\n", "A "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("PIC.ANS", c.bytes);
    Scene scene;
    TextFiles files;
    interpretSourceFile("PIC.ANS", scene.model, scene.console, files);
    EXPECT_EQ(gridRow(scene.model, 1, static_cast<int>(c.row1.size())), c.row1);
    EXPECT_TRUE(files.isOpen(kSourceFileNumber));
    // The second pass read exactly the counted lines: the file is at its end.
    EXPECT_TRUE(files.atEndOfFile(kSourceFileNumber));
  }
}

TEST(InterpretSourceFile, MissingFileStopsBeforeDrawing) {
  ScratchDir dir;
  Scene scene;
  TextFiles files;
  EXPECT_EQ(stopMessage([&] { interpretSourceFile("PIC.ANS", scene.model, scene.console, files); }),
            "File not found");
  EXPECT_FALSE(files.isOpen(kSourceFileNumber));
  EXPECT_TRUE(scene.sink.events.empty());
}

}  // namespace
}  // namespace tavik
