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
