/*
 * Checks which names isBadFileName refuses and how appendShownName writes control bytes, each
 * against a table of literal names.
 */
#include "services/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

TEST(FileNames, RefusesWhatTheCommandLineGivesAMeaning) {
  // "AB:" has its colon third, "1:AB" has it after a digit, and "::" starts with one.
  for (const char* name : {"A\"B", "A+B", "A,B", "A;B", "A<B", "A=B", "A>B", "A[B", "A]B", "A|B",
                           "A*B", "A?B", "A\tB", "AB:", "1:AB", "::"}) {
    EXPECT_TRUE(isBadFileName(name)) << name;
  }
  // 0x7F is accepted in a name, although appendShownName escapes it.
  for (const char* name : {"PIC.ANS", "C:PIC.ANS", "z:x", "MY PIC.ANS", "a/b\\c.ans", "\x7f\xe9"}) {
    EXPECT_FALSE(isBadFileName(name)) << name;
  }
}

TEST(FileNames, ShowsControlBytesEscaped) {
  // The explicit length 4 keeps the leading zero byte, where a plain literal would end; 0x1F
  // splits into octal digits 0, 3 and 7.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"plain.ans", "plain.ans"},
      {"a\033]0;PWNED\a\033[2J.ans", "a\\033]0;PWNED\\007\\033[2J.ans"},
      {std::string("\0\x1f\x7f\x80", 4), "\\000\\037\\177\x80"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    appendShownName(shown, c.name);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace tavik
