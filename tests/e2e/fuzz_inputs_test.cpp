// The inputs the fuzzer starts from and the ones it once broke: each ends in
// one of a run's three ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tavik_runs.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(FuzzInputs, SeedsAndKeptInputsEndInOneOfTheThreeWays) {
  const std::string source = sourceDir();
  int replayed = 0;
  for (const char* directory : {"fuzz/corpus", "fuzz/regressions"}) {
    const fs::path path = fs::path(source) / directory;
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ScratchDir scratch;
      scratch.write("CASE.ANS", bytes);
      const ProgramResult result = runProgram({"CASE.ANS"});
      EXPECT_TRUE(endedProperly(result));
      EXPECT_NE(result.status, 2);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace tavik
