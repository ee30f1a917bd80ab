// Memory that runs out, at every limit between the start of a run and its
// end: the run ends with its report, never an abort.
#include "support/memory_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tavik_runs.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A memory limit that lets the program start but not finish: from the lowest
// limit at which a run is done, downwards, every run ends with "Done." or the
// report for exhausted memory, never an abort, unless the program could not
// be started at all.
TEST(MemoryLimits, MemoryThatRunsOutEndsTheRunWithItsReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
  ScratchDir scratch;
  scratch.write("PIC.ANS", kPicture);
  const auto runUnder = [](long kib) {
    return runProgram({"PIC.ANS"}, "ulimit -v " + std::to_string(kib));
  };
  const auto done = [](const ProgramResult& result) {
    return result.status == 0 && result.output.find("Done.") != std::string::npos;
  };
  const long high = lowestMemoryLimit(runUnder, done);
  ASSERT_GT(high, 0);
  int reports = 0;
  for (long kib = std::max(256L, high - 2048); kib <= high; kib += 16) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const ProgramResult result = runUnder(kib);
    // The loader or the shell could not start the program: nothing of its own.
    const bool notStarted = (result.status == 126 || result.status == 127 || result.status == 2) &&
                            result.output.find("MORVENT") == std::string::npos &&
                            result.output.find("terminate") == std::string::npos;
    if (notStarted) continue;
    EXPECT_TRUE(endedProperly(result));
    if (result.status == 1 && endsWithReport(result.output, "Out of string space")) {
      EXPECT_EQ(result.errors, "tavik: the memory ran out\n");
      ++reports;
    }
  }
  EXPECT_GT(reports, 0) << "no limit between start and finish was met";
}

}  // namespace
}  // namespace tavik
