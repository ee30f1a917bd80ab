// tavik-prepare as users run it: pictures that are empty, nothing but a SAUCE
// record, garbage or huge, names that do not exist, directories it cannot
// write into. Every run ends with its status and its message, never a crash;
// and its pages, piped into tavik, convert.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// Whether `page` has the form of a page: 23 positioned lines and the line that
// leaves the cursor below them.
::testing::AssertionResult isPage(const std::string& page) {
  std::size_t start = 0;
  for (int line = 1; line <= 24; ++line) {
    const std::string lead = "\033[" + std::to_string(line) + ";1H";
    const std::size_t end = page.find("\r\n", start);
    if (page.compare(start, lead.size(), lead) != 0 || end == std::string::npos) {
      return ::testing::AssertionFailure() << "line " << line << " is not positioned";
    }
    start = end + 2;
  }
  if (start != page.size()) return ::testing::AssertionFailure() << "bytes after line 24";
  return ::testing::AssertionSuccess();
}

std::string onlySauce() {
  std::string record = "SAUCE00" + std::string(121, ' ');
  record[94] = 1;
  record[96] = 80;
  return record;
}

std::string garbage(std::size_t size) {
  std::mt19937 random(16);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST(PrepareProgram, EveryInputEndsWithItsStatusAndMessage) {
  ScratchDir scratch;
  scratch.write("empty.ans", "");
  scratch.write("sauce.ans", onlySauce());
  scratch.write("garbage.bin", garbage(1 << 20));
  scratch.write("file", "");
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* pages;
    const char* errors;  // nullptr: any lines about the picture
  } cases[] = {
      {{"empty.ans"}, 0, "EMPTY-P01.ANS\n", ""},
      {{"sauce.ans"}, 0, "SAUCE-P01.ANS\n", ""},
      {{"garbage.bin"}, 0, nullptr, nullptr},
      {{"missing.ans"}, 1, "", "tavik-prepare: missing.ans: No such file or directory\n"},
      {{"empty.ans", "file"}, 1, "", "tavik-prepare: file/EMPTY-P01.ANS: Not a directory\n"},
      {{"empty.ans", "file/sub"},
       1,
       "",
       "tavik-prepare: file/sub/EMPTY-P01.ANS: Not a directory\n"},
      {{"empty.ans", "nowhere"},
       1,
       "",
       "tavik-prepare: nowhere/EMPTY-P01.ANS: No such file or directory\n"},
      {{},
       2,
       "",
       "tavik-prepare: no PICTURE given\nTry 'tavik-prepare --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.back());
    const ProgramResult result = runPrepareProgram(c.arguments);
    EXPECT_EQ(result.status, c.status);
    if (c.pages != nullptr) {
      EXPECT_EQ(result.output, c.pages);
    }
    if (c.errors != nullptr) {
      EXPECT_EQ(result.errors, c.errors);
    } else {
      for (const std::string& line : linesOf(result.errors)) {
        EXPECT_TRUE(line.starts_with("tavik-prepare: " + c.arguments[0] + ": ")) << line;
      }
    }
    for (const std::string& page : linesOf(result.output)) EXPECT_TRUE(isPage(scratch.read(page)));
  }
  EXPECT_EQ(scratch.read("EMPTY-P01.ANS"), scratch.read("SAUCE-P01.ANS"));
}

TEST(PrepareProgram, DirectoriesThePermissionsRefuse) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes files whatever their permissions";
  ScratchDir scratch;
  scratch.write("art.ans", "A");
  fs::create_directory("locked");
  chmod("locked", 0555);
  const ProgramResult result = runPrepareProgram({"art.ans", "locked"});
  chmod("locked", 0755);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "tavik-prepare: locked/ART-P01.ANS: Permission denied\n");
}

// `megabytes` MiB of art: coloured rows of 79 glyphs laid out by line ends.
void writeArt(const std::string& name, int megabytes, std::size_t& rows) {
  std::string block;
  rows = 0;
  while (block.size() < (1u << 20) - 200) {
    block += "\033[1;3" + std::to_string(rows % 8) + ";4" + std::to_string(rows / 8 % 8) + "m" +
             std::string(79, static_cast<char>(0xB0 + rows % 3)) + "\033[0m\r\n";
    ++rows;
  }
  // Carriage returns fill the block up without making rows.
  block.resize(1u << 20, '\r');
  std::ofstream out(name, std::ios::binary);
  for (int i = 0; i < megabytes; ++i)
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  rows *= static_cast<std::size_t>(megabytes);
}

TEST(PrepareProgram, HundredMegabytesInTheMemoryOfOne) {
  ScratchDir scratch;
  std::size_t smallRows = 0, largeRows = 0;
  writeArt("small.ans", 1, smallRows);
  writeArt("large.ans", 100, largeRows);
  ASSERT_EQ(fs::file_size("large.ans"), 100u << 20);
  fs::create_directories("small");
  fs::create_directories("large");
  const ProgramResult small = runPrepareProgram({"small.ans", "small"});
  const ProgramResult large = runPrepareProgram({"large.ans", "large"});
  ASSERT_EQ(small.status, 0) << small.errors;
  ASSERT_EQ(large.status, 0) << large.errors;
  EXPECT_EQ(large.errors, "tavik-prepare: large.ans: dropped " + std::to_string(largeRows - 9999) +
                              " rows past row 9999\n");
  EXPECT_EQ(linesOf(large.output).size(), 435u);
  EXPECT_EQ(scratch.read("large/LARGE-P435.ANS"), scratch.read("small/SMALL-P435.ANS"));
  EXPECT_LE(large.peakKiB, small.peakKiB + 4 * 1024)
      << "peak KiB: 1 MB " << small.peakKiB << ", 100 MB " << large.peakKiB;
}

TEST(PrepareProgram, PagesPipedIntoTavikConvert) {
  ScratchDir scratch;
  std::string art;
  for (int row = 1; row <= 30; ++row) {
    art += "\033[1;3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + "\033[0m\r\n";
  }
  scratch.write("art.ans", art);
  // In steps: g++ 12 misjudges "'" + a returned string as an overlapping copy.
  std::string script = "'";
  script += tavikPrepareBinary();
  script += "' art.ans | while IFS= read -r page; do '";
  script += tavikBinary();
  script += "' \"$page\"; done";
  const ProgramResult result = runBinary("/bin/sh", {"-c", script});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '.'), 2) << result.output;
  EXPECT_TRUE(scratch.read("ART-P01.BBS").starts_with("@X0Crow 1\r\n@X0Arow 2\r\n"))
      << scratch.read("ART-P01.BBS");
  EXPECT_TRUE(scratch.read("ART-P02.BBS").starts_with("@X08row 24\r\n"));
}

TEST(PrepareProgram, FuzzSeedsAndKeptInputsArePrepared) {
  int replayed = 0;
  for (const char* directory : {"fuzz/corpus_prepare", "fuzz/regressions"}) {
    const fs::path path = fs::path(sourceDir()) / directory;
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.path().extension() == ".md" ||
          (directory == std::string("fuzz/regressions") && entry.path().extension() != ".art")) {
        continue;
      }
      SCOPED_TRACE(entry.path().string());
      ScratchDir scratch;
      const ProgramResult result = runPrepareProgram({entry.path().string()});
      EXPECT_EQ(result.status, 0) << result.errors;
      for (const std::string& page : linesOf(result.output))
        EXPECT_TRUE(isPage(scratch.read(page)));
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace tavik
