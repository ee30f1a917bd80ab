#include "ansi/source_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scene.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"

namespace tavik {
namespace {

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
    interpretSourceFile({"PIC.ANS", "PIC.ANS"}, scene.model, scene.console, files);
    EXPECT_EQ(gridRow(scene.model, 1, static_cast<int>(c.row1.size())), c.row1);
    EXPECT_TRUE(files.isOpen(kSourceFileNumber));
    // The second pass read exactly the counted lines: the file is at its end.
    PaddedBuffer spill;
    EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill); }), kInputPastEndOfFile);
  }
}

// The first row on which a glyph after a line end lands on the row the line
// before drew on, with no cursor position between: the common and the general
// way of the scan alike.
TEST(InterpretSourceFile, FindsTheFirstRowLaidOutByLineEnds) {
  const struct {
    std::string_view name;
    std::string bytes;
    int row;  // 0: none
  } cases[] = {
      {"every line positioned", "\033[1;1HAB\r\n\033[2;1HCD\r\n\033[24;1H\r\n", 0},
      {"text lines", "AB\r\nCD\r\n", 1},
      {"after a position", "\033[5;1HAB\r\nCD", 5},
      {"across empty lines", "\033[3;1HA\r\n\r\n\r\nB", 3},
      {"a position after the glyphs", "A\033[2;1H\r\nB", 0},
      {"a position at the next line's start", "A\r\n\033[2;1HB", 0},
      {"a position read the general way", "A\r\n\033[2.0;1HB", 0},
      {"home is a position", "A\r\n\033[2JB", 0},
      {"cursor forward is none", "A\r\n\033[5CB", 1},
      {"colours are none", "A\r\n\033[1;31mB", 1},
      {"nothing drawn before the line end", "\r\n\r\nAB", 0},
      {"a row past the grid", "\033[24;1HA\r\nB", 24},
      {"the first of several", "\033[4;1HA\r\nB\033[9;1HC\r\nD", 4},
      {"LF only: one line", "AB\nCD", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("PIC.ANS", c.bytes);
    Scene scene;
    TextFiles files;
    interpretSourceFile({"PIC.ANS", "PIC.ANS"}, scene.model, scene.console, files);
    EXPECT_EQ(scene.model.lineEnds.firstRow(), c.row);
  }
}

TEST(InterpretSourceFile, MissingFileStopsBeforeDrawing) {
  ScratchDir dir;
  Scene scene;
  TextFiles files;
  EXPECT_EQ(stopMessage([&] {
              interpretSourceFile({"PIC.ANS", "PIC.ANS"}, scene.model, scene.console, files);
            }),
            "File not found");
  EXPECT_FALSE(files.isOpen(kSourceFileNumber));
  EXPECT_TRUE(scene.sink.events.empty());
}

}  // namespace
}  // namespace tavik
