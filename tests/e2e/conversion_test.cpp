// The built program converting real files in a scratch directory: exact bytes of
// the work file, the display file and standard output, and the exit status.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/usage_text.h"

namespace tavik {
namespace {

using namespace std::string_literals;

const std::string kBlankRow = "@X07" + std::string(79, ' ') + "@X07\r\n";

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// The fatal report with its address replaced by "ADDR".
std::string withoutAddress(const std::string& output) {
  return std::regex_replace(output, std::regex("at address [0-9A-F]{4}:[0-9A-F]{4}"),
                            "at address ADDR");
}

TEST(Usage, AnswersEveryArgumentThatIsNotAnAnsName) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"   "}, {"PIC.TXT"}, {"PIC.ANS", "X"}, {"pic.ans "}, {".AN"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
    ScratchDir scratch;
    const ProgramResult result = runProgram(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, usageBytes());
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  }
}

TEST(Conversion, WorkedExampleDrawsEveryCharacterOfTheLine) {
  ScratchDir scratch;
  scratch.write("HI.ANS", "\033[1;1H\033[1;33mHi!\r\n");
  const ProgramResult result = runProgram({"hi.ans"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Hi!Done.\r\n");
  EXPECT_EQ(scratch.read("EDIT1.TMP"),
            "@X0EHi!@X07" + std::string(76, ' ') + "@X07\r\n" + repeat(kBlankRow, 22));
  EXPECT_EQ(scratch.read("HI.BBS"), "@X0EHi!\r\n");
}

TEST(Conversion, EmptySourceGivesBlankWorkFileAndEmptiesTheDisplayFile) {
  ScratchDir scratch;
  scratch.write("EMPTY.ANS", "");
  scratch.write("EMPTY.BBS", "an older, longer display file\r\n");
  const ProgramResult result = runProgram({"EMPTY.ANS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Done.\r\n");
  EXPECT_EQ(scratch.read("EDIT1.TMP"), repeat(kBlankRow, 23));
  EXPECT_EQ(scratch.read("EDIT1.TMP").size(), 2047u);
  EXPECT_EQ(scratch.read("EMPTY.BBS"), "");
}

TEST(Conversion, WritesRowsDownToTheLastOneWithContent) {
  const struct {
    int row;
    int lines;
  } cases[] = {{5, 5}, {23, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ScratchDir scratch;
    scratch.write("ROW.ANS", "\033[" + std::to_string(c.row) + ";3H\033[0;32;44mok\r\n");
    const ProgramResult result = runProgram({"ROW.ANS"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(scratch.read("ROW.BBS"), repeat("\r\n", c.lines - 1) + "@X07  @X12ok\r\n");
  }
}

TEST(Conversion, FindsNamesWhateverTheirLetterCase) {
  {
    ScratchDir scratch;
    scratch.write("art/lower.ans", "\033[1;1HA\r\n");
    scratch.write("art/lower.bbs", "old");
    EXPECT_EQ(runProgram({"art/lower.ans"}).status, 0);
    EXPECT_EQ(scratch.read("art/lower.bbs"), "@X07A\r\n");  // kept its own spelling
    EXPECT_FALSE(scratch.exists("art/LOWER.BBS"));
  }
  {
    ScratchDir scratch;
    scratch.write("UPPER.ANS", "\033[1;1HB\r\n");
    EXPECT_EQ(runProgram({"upper.ans"}).status, 0);
    EXPECT_EQ(scratch.read("UPPER.BBS"), "@X07B\r\n");
  }
}

TEST(Conversion, CarriageReturnGlyphDoesNotShiftTheRowsBelow) {
  ScratchDir scratch;
  // The line feed ends no line and the carriage return after it stays in the
  // line: both are glyphs in column 79 of row 1; row 2 holds "Z".
  scratch.write("CR.ANS", "\033[1;79H\n\r\033[2;1HZ\r\n");
  const ProgramResult result = runProgram({"CR.ANS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(scratch.read("CR.BBS"), "@X07" + std::string(78, ' ') + "\r\r\n@X07Z\r\n");
}

TEST(Conversion, CursorLeftBelowTheGridStillEndsWithDone) {
  ScratchDir scratch;
  scratch.write("LOW.ANS", "\033[1;1HA\033[24;1H\r\n");
  const ProgramResult result = runProgram({"LOW.ANS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "ADone.\r\n");
  EXPECT_EQ(scratch.read("LOW.BBS"), "@X07A\r\n");
}

TEST(FatalStop, UnknownMiddleColourCodeStopsBeforeAnyFileIsWritten) {
  ScratchDir scratch;
  scratch.write("BAD.ANS", "\033[1;1HA\033[7;1mB\r\n");
  const ProgramResult result = runProgram({"BAD.ANS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      withoutAddress(result.output),
      "AUNKNOWN COLOR CODE!!!!\r\n 7 \r\n\r\n\r\nSTOP in module MORVENT  at address ADDR\r\n");
  EXPECT_FALSE(scratch.exists("EDIT1.TMP"));
  EXPECT_FALSE(scratch.exists("BAD.BBS"));
}

TEST(FatalStop, MissingSourceFileCreatesNothing) {
  ScratchDir scratch;
  const ProgramResult result = runProgram({"NONE.ANS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(withoutAddress(result.output),
            "\r\nFile not found in module MORVENT  at address ADDR\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
}  // namespace tavik
