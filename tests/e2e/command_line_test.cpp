// The command lines of both programs as people type them: tavik's lone
// --help and --version, tavik-prepare's long options by any unique prefix,
// short options joined, values after a blank, lists with blanks around
// their items, "-" for standard input and --name for its pages, a target
// that is no directory; and what each refuses. One table, one row a command line,
// each on the same few files.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/usage_text.h"

#ifndef TAVIK_VERSION
#error "TAVIK_VERSION names the project's version"
#endif

namespace tavik {
namespace {

// What tavik --help writes: the usage text from its first line on, one line
// feed after each line.
std::string helpText() {
  std::string text;
  for (const std::string_view line : std::span(kUsageLines).subspan(1)) {
    text.append(line).append("\n");
  }
  return text;
}

const std::string kTryHelp = "\nTry 'tavik-prepare --help' for more information.\n";

TEST(CommandLine, EachProgramReadsWhatItsUsersType) {
  enum Program { kTavik, kPrepare };
  const struct Case {
    Program program;
    std::vector<std::string> arguments;
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
    // A file of the scratch directory as standard input, else /dev/null.
    const char* input = nullptr;
  } cases[] = {
      {kTavik, {"--help"}, 0, helpText(), ""},
      {kTavik, {"--version"}, 0, "tavik " TAVIK_VERSION "\n", ""},
      {kPrepare, {"--ver"}, 0, "tavik-prepare " TAVIK_VERSION "\n", ""},
      {kPrepare, {"--target=out", "pic.ans"}, 0, "out/PIC-P01.ANS\n", ""},
      {kPrepare, {"--wrap", "deferred", "--tar", "out", "pic.ans"}, 0, "out/PIC-P01.ANS\n", ""},
      {kPrepare, {"-qj2", "-tout", "art"}, 0, "out/A-P01.ANS\nout/B-P01.ANS\n", ""},
      {kPrepare, {"-qt", "out", "/dev/stdin"}, 0, "out/STDIN-P01.ANS\n", "", "pic.ans"},
      {kPrepare,
       {"--ext= ans , .ASC\t", "-t", "out", "art"},
       0,
       "out/A-P01.ANS\nout/B-P01.ANS\n",
       "tavik-prepare: 2 pictures, 2 pages, 0 display files, 0 pictures with losses, 0 failed\n"},
      {kPrepare,
       {"--extensions=ans, ", "art"},
       2,
       "",
       "tavik-prepare: --extensions takes a list such as 'ans,asc': 'ans, '" + kTryHelp},
      {kPrepare,
       {"--extensions=ans,art/asc", "art"},
       2,
       "",
       "tavik-prepare: --extensions takes a list such as 'ans,asc': 'ans,art/asc'" + kTryHelp},
      {kPrepare,
       {"--bbs=yes", "pic.ans"},
       2,
       "",
       "tavik-prepare: --bbs takes no value: '--bbs=yes'" + kTryHelp},
      {kPrepare, {"--bbs", "-", "out"}, 0, "out/STDIN-P01.BBS\n", "", "pic.ans"},
      {kPrepare, {"--name=menu.ans", "-", "out"}, 0, "out/MENU-P01.ANS\n", "", "pic.ans"},
      {kPrepare,
       {"--name=menu.ans", "pic.ans"},
       2,
       "",
       "tavik-prepare: --name names the pages of a picture read from a pipe or '-', which "
       "'pic.ans' is not" +
           kTryHelp},
      // The target is checked before any picture is read.
      {kPrepare,
       {"--bbs", "-t", "pic.ans", "art"},
       2,
       "",
       "tavik-prepare: pic.ans: Not a directory\n"},
      {kPrepare,
       {"-t", "pic.ans/boards", "art"},
       2,
       "",
       "tavik-prepare: pic.ans/boards: Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.program == kTavik ? "tavik" : "tavik-prepare") + [&] {
      std::string words;
      for (const std::string& word : c.arguments) words += " " + word;
      return words;
    }());
    ScratchDir scratch;
    scratch.write("pic.ans", "Hi");
    scratch.write("art/a.ans", "A");
    scratch.write("art/b.asc", "B");
    const std::string setup = c.input == nullptr ? "" : std::string("exec <") + c.input;
    const ProgramResult result = c.program == kTavik ? runProgram(c.arguments, setup)
                                                     : runPrepareProgram(c.arguments, setup);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
  }
}

}  // namespace
}  // namespace tavik
