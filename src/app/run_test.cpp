#include "app/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_sink.h"
#include "support/scene.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"
#include "support/usage_text.h"

namespace tavik {
namespace {

std::string textOf(const std::vector<std::string>& words) {
  std::vector<const char*> argv{"tavik"};
  for (const auto& word : words) argv.push_back(word.c_str());
  return commandText(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandText, JoinsWordsSkipsLeadingBlanksAndUpperCases) {
  const struct {
    std::vector<std::string> words;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"pic.ans"}, "PIC.ANS"},
      {{"  pic.ans"}, "PIC.ANS"},
      {{"my", "pic.ans"}, "MY PIC.ANS"},
      {{"pic.ans "}, "PIC.ANS "},
      {{"", "pic.ans"}, "PIC.ANS"},
      {{"\tpic.ans"}, "\tPIC.ANS"},
      {{"pic\r.ans"}, "PIC"},
      {{"dir/\xe9t\xe9.ans"}, "DIR/\xe9T\xe9.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textOf(c.words), c.text);
  }
}

TEST(ArgumentCheck, AcceptsOnlyANameEndingInAns) {
  const struct {
    std::string_view text;
    bool passes;
  } cases[] = {{"PIC.ANS", true},    {".ANS", true}, {"MY PIC.ANS", true}, {"\tPIC.ANS", true},
               {"", false},          {".AN", false}, {"PIC.TXT", false},   {"PIC.ANS ", false},
               {"PIC.ANS X", false}, {"ANS", false}, {"PIC.ANSI", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(passesArgumentCheck(c.text), c.passes);
  }
}

TEST(DisplayFileName, ReplacesTheExtension) {
  EXPECT_EQ(displayFileName("GALLERY.ANS"), "GALLERY.BBS");
  EXPECT_EQ(displayFileName("ART/MY PIC.ANS"), "ART/MY PIC.BBS");
  EXPECT_EQ(displayFileName(".ANS"), ".BBS");
}

TEST(RunTavik, AnswersAnyOtherNameWithTheUsageTextAndTouchesNothing) {
  ScratchDir scratch;
  StringByteSink out;
  Console console{out};
  TextFiles files;
  EXPECT_EQ(runTavik("PIC.TXT", console, files), kExitUsage);
  EXPECT_EQ(out.bytes(), usageBytes());
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

std::string gridRow(const ScreenModel& model, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    text += static_cast<char>(model.cellAt(row, column).glyph);
  }
  return text;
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
    EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill); }), kInputPastEndOfFile);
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
