// The built program converting real files in a scratch directory: exact bytes of
// the work file, the display file and standard output, and the exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tavik_runs.h"
#include "support/usage_text.h"

namespace tavik {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The fatal report with its address replaced by "ADDR".
std::string withoutAddress(const std::string& output) {
  return std::regex_replace(output, std::regex("at address [0-9A-F]{4}:[0-9A-F]{4}"),
                            "at address ADDR");
}

// Only a lone --help or --version is not a name: any other spelling is.
TEST(Usage, AnswersEveryArgumentThatIsNotAnAnsName) {
  const std::vector<std::vector<std::string>> cases = {
      {},      {"   "},    {"PIC.TXT"},        {"PIC.ANS", "X"}, {"pic.ans "},
      {".AN"}, {"--HELP"}, {"--version", "x"}, {"--help", ""},   {" --version"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
    ScratchDir scratch;
    const ProgramResult result = runProgram(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, usageBytes());
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  }
}

// Whole conversions, each checked to the byte: standard output, the work
// file and the display file.
TEST(Conversion, GivesExactlyTheOutputAndFilesOfThePicture) {
  const struct {
    const char* what;
    const char* picture;  // written under its name in upper case
    std::string bytes;
    std::string olderDisplayFile;  // empty: none
    const char* argument;
    const char* output;
    std::string workFile;
    std::string displayFile;
  } cases[] = {
      {"the worked example draws every character of its line", "HI.ANS",
       "\033[1;1H\033[1;33mHi!\r\n", "", "hi.ans", "Hi!Done.\r\n",
       workFileWith(1, "@X0EHi!@X07" + std::string(76, ' ') + "@X07"), "@X0EHi!\r\n"},
      {"an empty picture gives a blank work file and empties the display file", "EMPTY.ANS", "",
       "an older, longer display file\r\n", "EMPTY.ANS", "Done.\r\n", workFileWith(0, ""), ""},
      // The line feed ends no line and the carriage return after it stays in
      // the line: both are glyphs in column 79 of row 1; row 2 holds "Z".
      {"a carriage-return glyph does not shift the rows below", "CR.ANS",
       "\033[1;79H\n\r\033[2;1HZ\r\n", "", "CR.ANS", "\r\n\r\nZDone.\r\n",
       workFileWith({{1, "@X07" + std::string(78, ' ') + "\r@X07"},
                     {2, "@X07Z" + std::string(78, ' ') + "@X07"}}),
       "@X07" + std::string(78, ' ') + "\r\r\n@X07Z\r\n"},
      {"a cursor left below the grid still ends with Done.", "LOW.ANS", "\033[1;1HA\033[24;1H\r\n",
       "", "LOW.ANS", "ADone.\r\n", workFileWith(1, "@X07A" + std::string(78, ' ') + "@X07"),
       "@X07A\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write(c.picture, c.bytes);
    const std::string display = std::filesystem::path(c.picture).replace_extension(".BBS");
    if (!c.olderDisplayFile.empty()) scratch.write(display, c.olderDisplayFile);
    const ProgramResult result = runProgram({c.argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(scratch.read("EDIT1.TMP"), c.workFile);
    EXPECT_EQ(scratch.read(display), c.displayFile);
  }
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
    std::string expected;
    for (int line = 1; line < c.lines; ++line) expected += "\r\n";
    EXPECT_EQ(scratch.read("ROW.BBS"), expected + "@X07  @X12ok\r\n");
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

// Names are found whatever their letter case, but the name as typed comes
// first, and a spelling that leads nowhere gives way to the next one.
TEST(Conversion, TheNameAsTypedComesFirstAndADeadEndGivesWay) {
  ScratchDir scratch;
  fs::create_directory("Art");
  scratch.write("art/pic.ans", "\033[1;1Hlower");
  scratch.write("Pic.ans", "\033[1;1HUpper");
  scratch.write("pic.ans", "\033[1;1Hlower");
  scratch.write("edit1.tmp", "an earlier run's");
  const struct {
    const char* argument;
    const char* display;
  } cases[] = {{"art/pic.ans", "art/PIC.BBS"}, {"pic.ans", "PIC.BBS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProgramResult result = runProgram({c.argument});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(scratch.read(c.display), "@X07lower\r\n");
  }
  EXPECT_TRUE(fs::is_empty("Art"));
  EXPECT_FALSE(scratch.exists("EDIT1.TMP")) << "edit1.tmp is the work file, in any case";
  EXPECT_EQ(scratch.read("edit1.tmp"),
            workFileWith(1, "@X07lower" + std::string(74, ' ') + "@X07"));
}

TEST(StoppedRun, UnknownMiddleColourCodeStopsBeforeAnyFileIsWritten) {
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

TEST(StoppedRun, MissingSourceFileCreatesNothing) {
  ScratchDir scratch;
  const ProgramResult result = runProgram({"NONE.ANS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(withoutAddress(result.output),
            "\r\nFile not found in module MORVENT  at address ADDR\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
}  // namespace tavik
