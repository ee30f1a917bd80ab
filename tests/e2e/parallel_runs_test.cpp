// Many runs at once in one directory: each writes its own display file, and
// the work file they share is one run's, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tavik_runs.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ParallelRuns, SixteenRunsInOneDirectoryEachWriteTheirOwnFiles) {
  ScratchDir scratch;
  const char codes[] = "CAE9DB";  // bright red, green, yellow, blue, magenta, cyan
  std::vector<std::string> workFiles;
  std::vector<std::string> displayLines;
  for (int i = 0; i < 16; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    std::string source = "\033[" + std::to_string(i + 2) + ";5H\033[1;" +
                         std::to_string(31 + i % 6) + "mPICTURE " + number;
    std::string line = "@X07    @X0" + std::string(1, codes[i % 6]) + "PICTURE " + number;
    // i more colour changes, so that every run's work file has a length of its
    // own: one written over a longer one must not keep the longer one's tail.
    for (int k = 0; k < i; ++k) {
      source += k % 2 == 0 ? "\033[30mx" : "\033[37mx";
      line += k % 2 == 0 ? "@X08x" : "@X0Fx";
    }
    scratch.write("P" + number + ".ANS", source + "\r\n");
    displayLines.push_back(line);
    workFiles.push_back(workFileWith(i + 2, line + "@X07" + std::string(65 - i, ' ') + "@X07"));
  }
  std::vector<std::unique_ptr<StartedProgram>> runs;
  for (int i = 0; i < 16; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    runs.push_back(std::make_unique<StartedProgram>(
        tavikBinary(), std::vector<std::string>{"P" + number + ".ANS"}));
  }
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    const ProgramResult result = runs[static_cast<std::size_t>(i)]->finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "PICTURE " + number + std::string(static_cast<std::size_t>(i), 'x') + "Done.\r\n");
    std::string display;
    for (int row = 1; row <= i + 1; ++row) display += "\r\n";
    EXPECT_EQ(scratch.read("P" + number + ".BBS"),
              display + displayLines[static_cast<std::size_t>(i)] + "\r\n");
  }
  // The work file is shared: it is whichever run wrote it last, whole.
  const std::string workFile = scratch.read("EDIT1.TMP");
  EXPECT_NE(std::find(workFiles.begin(), workFiles.end(), workFile), workFiles.end()) << workFile;
}

}  // namespace
}  // namespace tavik
