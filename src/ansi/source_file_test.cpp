#include "ansi/source_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "support/reference_interpreter.h"
#include "support/scene.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"
#include "support/test_site.h"

namespace tavik {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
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
    interpretSourceFile({"PIC.ANS", "PIC.ANS"}, scene.model, scene.console, files);
    EXPECT_EQ(gridRow(scene.model, 1, static_cast<int>(c.row1.size())), c.row1);
    EXPECT_TRUE(files.isOpen(kSourceFileNumber));
    // The second pass read exactly the counted lines: the file is at its end.
    PaddedBuffer spill;
    EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill, kTestSite); }),
              kInputPastEndOfFile);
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

// Runs of empty lines are passed over without a scan each, and NUL bytes are
// dropped a block at a time: both must leave what the plain reference
// interpreter leaves, with the runs across the reads of the file too, and a
// stop after them must name its line.
TEST(InterpretSourceFile, RunsOfEmptyLinesAndNulsActAsInTheReference) {
  using namespace std::string_literals;
  const std::string pieces[] = {std::string(70, '\r'), repeated("\r\n", 40),
                                repeated("\0\r"s, 20), std::string(3000, '\0'),
                                "\0A\0\0B"s,           "\n\r",
                                "\033[5;70H",          "\033[1;3\0\0\0001mXY"s,
                                "\033[12;1H",          "ab\r\n"};
  std::uint32_t seed = 28;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const InterpretationSetup setup{true, false, 24, {}, {}};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const std::size_t size = 1000 + next() % 200000;
    while (bytes.size() < size) bytes += pieces[next() % std::size(pieces)];
    ScratchDir dir;
    dir.write("PIC.ANS", bytes);
    const InterpretationOutcome program = interpretFrom(setup, [](auto& model, auto& console) {
      TextFiles files;
      interpretSourceFile({"PIC.ANS", "PIC.ANS"}, model, console, files);
    });
    const InterpretationOutcome expected = interpretFrom(
        setup, [&](auto& model, auto& console) { reference::interpret(bytes, model, console); });
    EXPECT_EQ(expected.stop, "");
    EXPECT_EQ(program, expected);
  }

  ScratchDir dir;
  dir.write("PIC.ANS", repeated("\r\n", 40000) + repeated("\0\r"s, 3) + "\033[30;1H");
  Scene scene;
  TextFiles files;
  try {
    interpretSourceFile({"PIC.ANS", "PIC.ANS"}, scene.model, scene.console, files);
    ADD_FAILURE() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message, kIllegalFunctionCall);
    EXPECT_EQ(stop.context.line, 40004u);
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
