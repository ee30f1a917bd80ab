// Standard output whose reader goes away early (`tavik PIC.ANS | head`): what
// it no longer reads is dropped, and the conversion goes on to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// `tavik PIC.ANS | head`: the reader of the output goes away early. What it no
// longer reads is dropped; the conversion goes on to its end.
TEST(ClosedOutput, ConversionGoesOnWhenNobodyReadsTheOutput) {
  const struct {
    const char* what;
    const char* argument;
    int status;
  } cases[] = {{"a picture printed past the output buffer", "BIG.ANS", 0},
               {"a fatal report", "NONE.ANS", 1}};
  ScratchDir scratch;
  std::string picture;
  for (int page = 0; page < 40; ++page) {
    for (int row = 1; row <= 23; ++row)
      picture += "\033[" + std::to_string(row) + ";1H" + std::string(79, 'A' + page % 26) + "\r\n";
  }
  scratch.write("BIG.ANS", picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StartedProgram(tavikBinary(), {c.argument}, {.output = Output::kReaderGone})
                  .finish(60s)
                  .status,
              c.status);
  }
  std::string display;
  for (int row = 1; row <= 23; ++row) display += "@X07" + std::string(79, 'N') + "\r\n";
  EXPECT_EQ(scratch.read("BIG.BBS"), display);
}

}  // namespace
}  // namespace tavik
