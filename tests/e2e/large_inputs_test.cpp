// Inputs far larger than any picture: a hundred megabytes convert in the
// memory one megabyte takes, and lines stop at the text limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tavik_runs.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One megabyte of a picture file that ends no row on purpose: a positioned page
// of 23 rows, then long lines that a terminal would take as garbage after an
// unfinished sequence, padded with NUL bytes, which the reader drops.
std::string megabyteOfPicture() {
  std::string page;
  for (int row = 1; row <= 23; ++row) {
    page += "\033[" + std::to_string(row) + ";1H\033[0;" + std::to_string(30 + row % 8) + ";" +
            std::to_string(40 + row * 3 % 8) + "m";
    for (int column = 1; column <= 79; ++column)
      page += static_cast<char>('A' + (row + column) % 26);
    page += "\r\n";
  }
  std::string block;
  while (block.size() < 160 * 1024) block += page;
  std::string garbage = "\033[";
  while (garbage.size() < 30000) garbage += "0123456789;";
  garbage += "\r\n";
  while (block.size() + garbage.size() <= 1024 * 1024) block += garbage;
  block.resize(1024 * 1024, '\0');
  return block;
}

TEST(LargeInputs, HundredMegabytesConvertInTheMemoryOfOne) {
  ScratchDir scratch;
  const std::string block = megabyteOfPicture();
  {
    std::ofstream small("SMALL.ANS", std::ios::binary);
    small.write(block.data(), static_cast<std::streamsize>(block.size()));
    std::ofstream large("LARGE.ANS", std::ios::binary);
    for (int i = 0; i < 100; ++i)
      large.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ASSERT_EQ(fs::file_size("LARGE.ANS"), 100u * 1024 * 1024);

  const ProgramResult small = runProgram({"SMALL.ANS"});
  const ProgramResult large = runProgram({"LARGE.ANS"});
  const long smallPeak = small.peakKiB;
  const long largePeak = large.peakKiB;
  EXPECT_EQ(small.status, 0) << small.output;
  EXPECT_EQ(large.status, 0) << large.output;
  EXPECT_TRUE(endedProperly(large));
  // Both end on the same page, so both give the same files.
  const std::string display = scratch.read("SMALL.BBS");
  EXPECT_EQ(scratch.read("LARGE.BBS"), display);
  EXPECT_EQ(std::count(display.begin(), display.end(), '\n'), 23);
  EXPECT_LE(largePeak, smallPeak + 4 * 1024)
      << "peak KiB: 1 MB " << smallPeak << ", 100 MB " << largePeak;
}

TEST(LargeInputs, LinesStopAtTheTextLimit) {
  const struct {
    const char* what;
    std::string line;
    int status;
  } cases[] = {
      {"32766 characters", "\033[2;1H" + std::string(32760, 'A'), 0},
      {"32767 characters", "\033[2;1H" + std::string(32761, 'A'), 1},
      // NUL bytes are dropped before the line is measured.
      {"32766 characters among NUL bytes",
       "\033[2;1H" + std::string(16000, 'A') + std::string(20000, '\0') + std::string(16760, 'A'),
       0},
      {"a hundred megabytes without a line end", std::string(100 * 1024 * 1024, 'A'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("LONG.ANS", c.line + "\r\n");
    const ProgramResult result = runProgram({"LONG.ANS"});
    EXPECT_EQ(result.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(scratch.read("LONG.BBS"), "\r\n@X07" + std::string(79, 'A') + "\r\n");
    } else {
      EXPECT_TRUE(endsWithReport(result.output, "Illegal function call"));
      EXPECT_FALSE(scratch.exists("EDIT1.TMP"));
    }
  }
}

}  // namespace
}  // namespace tavik
