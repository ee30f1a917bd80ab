// The addresses of the fatal reports users meet most, as users have noted
// them: each names the check that stopped the run, and no restructuring of the
// code may change one. A new address here means a check was renamed.

#include <gtest/gtest.h>

#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

TEST(StopAddresses, OfTheStopsUsersMeetMostStayAsNoted) {
  const struct {
    const char* what;
    std::string picture;   // the bytes of PIC.ANS, when there is one
    std::string argument;  // the name given to tavik
    std::string report;    // the whole fatal report
    std::string setup = {};
  } cases[] = {
      {"a missing picture",
       {},
       "PIC.ANS",
       "\r\nFile not found in module MORVENT  at address 349D:8816\r\n"},
      {"a missing path",
       {},
       "NOWHERE/PIC.ANS",
       "\r\nPath not found in module MORVENT  at address 349D:8816\r\n"},
      {"the line limit", "A\r\n" + std::string(32767, 'x') + "\r\n", "PIC.ANS",
       "\r\nIllegal function call in module MORVENT  at address 3C38:7290\r\n"},
      {"a glyph past the last column", "AB\033[90CX", "PIC.ANS",
       "AB\r\nIllegal function call in module MORVENT  at address 7A13:CF83\r\n"},
      {"an unknown colour code before the last", "A\033[1;77;1mB", "PIC.ANS",
       "AUNKNOWN COLOR CODE!!!!\r\n 77 \r\n\r\n\r\nSTOP in module MORVENT  at address "
       "2CB2:4EB1\r\n"},
      {"a full disk", "A\r\n", "PIC.ANS",
       "A\r\nDisk full in module MORVENT  at address C310:230E\r\n", "ulimit -f 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    if (!c.picture.empty()) scratch.write("PIC.ANS", c.picture);
    const ProgramResult result = runBinary(tavikBinary(), {c.argument}, c.setup);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_EQ(result.output, c.report);
  }
}

}  // namespace
}  // namespace tavik
