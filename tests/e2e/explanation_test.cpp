// The line on standard error that says, in plain words, why a run stopped:
// one for each kind of stop, and one for every real picture that stops. The
// fatal report on standard output stays as it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr std::string_view kHint = "; pictures laid out by line ends convert after tavik-prepare";

TEST(ExplainedStop, SaysWhatTheRunWasDoingAndWhyItStopped) {
  const struct Case {
    const char* what;
    std::string picture;  // the bytes of PIC.ANS
    std::string report;   // the report's message
    std::string line;     // the line on standard error, without its line end
    std::function<void()> prepare = [] {};
    std::string argument = "PIC.ANS";
    std::string setup = {};  // shell commands before the run
  } cases[] = {
      {"a glyph after cursor forward past column 80", "AB\033[90CX", "Illegal function call",
       "tavik: interpreting PIC.ANS, line 1, position 8: a glyph after cursor forward past column "
       "80" +
           std::string(kHint)},
      {"a glyph past 16 bits", "\033[40000CX", "Overflow",
       "tavik: interpreting PIC.ANS, line 1, position 9: a glyph after cursor forward past column "
       "32767"},
      {"a row outside the console", "A\r\nB\033[30;1HX", "Illegal function call",
       "tavik: interpreting PIC.ANS, line 2, position 2: a row outside 1-25 in ESC[30;1H" +
           std::string(kHint)},
      {"a column outside the console", "\033[5;0H", "Illegal function call",
       "tavik: interpreting PIC.ANS, line 1, position 1: a column outside 1-80 in ESC[5;0H" +
           std::string(kHint)},
      {"an unknown colour code before the last", "\r\n\r\nXY\033[7;1m", "STOP",
       "tavik: interpreting PIC.ANS, line 3, position 3: an unknown colour code 7 before the last "
       "in ESC[7;1m"},
      {"a number too large", "\033[40000;1H", "Overflow",
       "tavik: interpreting PIC.ANS, line 1, position 1: a number too large in ESC[40000;1H"},
      {"a type mark that does not suit", "\033[5.5%;1H", "Type mismatch",
       "tavik: interpreting PIC.ANS, line 1, position 1: a number whose type mark does not suit it "
       "in ESC[5.5%;1H"},
      {"control and high bytes in a sequence", "\033[5;\x01\xB0H", "Illegal function call",
       "tavik: interpreting PIC.ANS, line 1, position 1: a column outside 1-80 in "
       "ESC[5;\\x01\\xB0H" +
           std::string(kHint)},
      {"a line at the limit", "A\r\n" + std::string(32767, 'x') + "\r\n", "Illegal function call",
       "tavik: reading PIC.ANS, line 2: a line of 32767 bytes or more"},
      {"a missing picture", "", "File not found",
       "tavik: reading MISSING.ANS: No such file or directory", [] {}, "MISSING.ANS"},
      {"a missing directory", "", "Path not found",
       "tavik: reading NODIR/PIC.ANS: No such file or directory", [] {}, "NODIR/PIC.ANS"},
      {"a picture that is a directory", "", "Path/File access error",
       "tavik: reading DIR.ANS: Is a directory", [] { fs::create_directory("DIR.ANS"); },
       "DIR.ANS"},
      {"a name with a character names may not hold", "", "Bad file name",
       "tavik: reading PIC?.ANS: a name may hold no control character, none of \"+,;<=>[]|*?, "
       "and a colon only after a drive letter",
       [] {}, "PIC?.ANS"},
      {"a work file left as a link", "A", "Path/File access error",
       "tavik: writing EDIT1.TMP: a symbolic link stands under its name, and it is not followed",
       [] { fs::create_symlink("ELSEWHERE", "EDIT1.TMP"); }},
      {"a name with control bytes, shown escaped", "", "Bad file name",
       "tavik: reading A\\033]0;X\\007\\033[2J.ANS: a name may hold no control character, none "
       "of \"+,;<=>[]|*?, and a colon only after a drive letter",
       [] {}, "a\033]0;x\a\033[2j.ans"},
      // Room for a few hundred bytes: the explanation fits, the work file does
      // not; the limit's signal does not end the run.
      {"no room for the work file", "A", "Disk full",
       "tavik: writing EDIT1.TMP: the disk took fewer bytes than were written", [] {}, "PIC.ANS",
       "ulimit -f 1"},
      {"a display file left as a link", "A", "Path/File access error",
       "tavik: writing PIC.BBS: a symbolic link stands under its name, and it is not followed",
       [] { fs::create_symlink("/dev/full", "PIC.BBS"); }},
      {"a picture that leads to a device", "", "Path/File access error",
       "tavik: reading DEV.ANS: the name leads to a character device, which is not a regular file",
       [] { fs::create_symlink("/dev/null", "DEV.ANS"); }, "DEV.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    if (c.argument == "PIC.ANS") scratch.write("PIC.ANS", c.picture);
    c.prepare();
    const ProgramResult result = runProgram({c.argument}, c.setup);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("\r\n" + c.report + " in module MORVENT  at address "),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.errors, c.line + "\n");
  }
}

// C1 controls in a name reach standard error escaped from both programs:
// alone, as a terminal of 8-bit characters reads them, and in UTF-8.
TEST(ExplainedStop, NamesShowTheirC1ControlsEscaped) {
  const struct {
    const char* name;
    const char* tavik;    // the name in tavik's line (upper case)
    const char* prepare;  // in tavik-prepare's
  } cases[] = {
      {"a\x9b"
       "2j.ans",
       "A\\233"
       "2J.ANS",
       "a\\233"
       "2j.ans"},
      {"a\xc2\x9b"
       "2j.ans",
       "A\\302\\233"
       "2J.ANS",
       "a\\302\\233"
       "2j.ans"},
      {"\xc2\x85\xe2\x80\x9c.ans", "\\302\\205\xe2\x80\x9c.ANS", "\\302\\205\xe2\x80\x9c.ans"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prepare);
    ScratchDir scratch;
    const ProgramResult tavik = runProgram({c.name});
    EXPECT_EQ(tavik.status, 1);
    EXPECT_EQ(tavik.errors,
              "tavik: reading " + std::string(c.tavik) + ": No such file or directory\n");
    const ProgramResult prepare = runPrepareProgram({c.name});
    EXPECT_EQ(prepare.status, 1);
    EXPECT_EQ(prepare.errors,
              "tavik-prepare: " + std::string(c.prepare) + ": No such file or directory\n");
  }
}

// A process without a descriptor left cannot open the picture, which is
// there all the same: the report must not say it is missing.
TEST(ExplainedStop, NoDescriptorLeftIsNotAMissingFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need descriptors of their own to check memory";
#endif
  ScratchDir scratch;
  scratch.write("SUB/DIR/PIC.ANS", "A");
  // Descriptors the test runner left open would take the program's places.
  const ProgramResult result =
      runProgram({"SUB/DIR/PIC.ANS"}, "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 4");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("\r\nToo many files in module MORVENT  at address "),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.errors, "tavik: reading SUB/DIR/PIC.ANS: Too many open files\n");
}

// Every real picture that stops gets its line; those that stop where pictures
// laid out by line ends stop are sent on to tavik-prepare.
TEST(ExplainedStop, EveryRealPictureThatStopsIsExplained) {
  const fs::path corpus = fs::path(sourceDir()) / ".." / "shared" / "corpus" / "real";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int stopped = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".ans" && extension != ".ANS" && extension != ".asc" && extension != ".ASC") {
      continue;
    }
    SCOPED_TRACE(entry.path().filename().string());
    ScratchDir scratch;
    std::ifstream in(entry.path(), std::ios::binary);
    scratch.write("PIC.ANS", std::string(std::istreambuf_iterator<char>(in), {}));
    const ProgramResult result = runProgram({"PIC.ANS"});
    if (result.status != 1) {
      // A finished run says only where its display file cannot look like the art.
      for (const std::string& line : linesOf(result.errors)) {
        EXPECT_TRUE(line.starts_with("tavik: PIC.ANS, row ") ||
                    line.starts_with("tavik: PIC.ANS: passed over control sequences: "))
            << line;
      }
      continue;
    }
    ++stopped;
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors.rfind("tavik: interpreting PIC.ANS, line ", 0), 0u) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << "one line";
    if (result.output.find("Illegal function call") != std::string::npos) {
      EXPECT_NE(result.errors.find(kHint), std::string::npos) << result.errors;
    }
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace tavik
