/*
 * Checks the path from command line to refusal: arguments are joined and upper-cased into a
 * command text, that text is tested for its ending, and a run whose name fails the test yields
 * only the usage text. The first two tests work on strings alone; the last drives runTavik with
 * its console output collected in a sink.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_sink.h"
#include "support/scratch_dir.h"
#include "support/usage_text.h"

namespace tavik {
namespace {

// The command text of a run given `words` as its arguments.
std::string textOf(const std::vector<std::string>& words) {
  // Stands in for the program name in argv[0], which must not reach the text: with no words the
  // expected result is empty.
  std::vector<const char*> argv{"tavik"};
  for (const auto& word : words) argv.push_back(word.c_str());
  return commandText(typedName(static_cast<int>(argv.size()), argv.data()));
}

// An empty first argument still gets its joining blank, so "" and "pic.ans" give " pic.ans", whose
// blank is then skipped.
TEST(CommandText, JoinsWordsSkipsLeadingBlanksAndUpperCases) {
  const struct {
    std::vector<std::string> words;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"pic.ans"}, "PIC.ANS"},
      {{"  pic.ans"}, "PIC.ANS"},
      {{"my", "pic.ans"}, "MY PIC.ANS"},
      {{"pic.ans "}, "PIC.ANS "},
      {{"", "pic.ans"}, "PIC.ANS"},
      {{"\tpic.ans"}, "\tPIC.ANS"},
      {{"pic\r.ans"}, "PIC"},
      {{"dir/\xe9t\xe9.ans"}, "DIR/\xe9T\xe9.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textOf(c.words), c.text);
  }
}

// The last four characters decide: "PIC.ANS " ends in "ANS " and fails.
TEST(ArgumentCheck, AcceptsOnlyANameEndingInAns) {
  const struct {
    std::string_view text;
    bool passes;
  } cases[] = {{"PIC.ANS", true},    {".ANS", true}, {"MY PIC.ANS", true}, {"\tPIC.ANS", true},
               {"", false},          {".AN", false}, {"PIC.TXT", false},   {"PIC.ANS ", false},
               {"PIC.ANS X", false}, {"ANS", false}, {"PIC.ANSI", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(passesArgumentCheck(c.text), c.passes);
  }
}

TEST(RunTavik, AnswersAnyOtherNameWithTheUsageTextAndTouchesNothing) {
  ScratchDir scratch;
  StringByteSink out;
  Console console{out};
  TextFiles files;
  EXPECT_EQ(runTavik("PIC.TXT", console, files), kExitUsage);
  EXPECT_EQ(out.bytes(), usageBytes());
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
}  // namespace tavik
