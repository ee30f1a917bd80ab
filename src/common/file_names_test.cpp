#include "common/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

TEST(FileNames, RefusesWhatTheCommandLineGivesAMeaning) {
  for (const char* name : {"A\"B", "A+B", "A,B", "A;B", "A<B", "A=B", "A>B", "A[B", "A]B", "A|B",
                           "A*B", "A?B", "A\tB", "AB:", "1:AB", "::"}) {
    EXPECT_TRUE(isBadFileName(name)) << name;
  }
  for (const char* name : {"PIC.ANS", "C:PIC.ANS", "z:x", "MY PIC.ANS", "a/b\\c.ans", "\x7f\xe9"}) {
    EXPECT_FALSE(isBadFileName(name)) << name;
  }
}

TEST(FileNames, ShowsControlBytesEscaped) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"plain.ans", "plain.ans"},
      {"a\033]0;PWNED\a\033[2J.ans", "a\\033]0;PWNED\\007\\033[2J.ans"},
      {std::string("\0\x1f\x7f", 3), "\\000\\037\\177"},
      {"", ""},
      // C1 controls: alone, as an 8-bit terminal reads them, and in UTF-8.
      {"a\x9b"
       "2J.ans",
       "a\\233"
       "2J.ans"},
      {"\x80\x9f\xa0\xe9", "\\200\\237\xa0\xe9"},
      {"a\xc2\x9b"
       "2J",
       "a\\302\\233"
       "2J"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "\\302\\200\\302\\237\xc2\xa0"},
      // Other characters of UTF-8 stay, their bytes 0x80-0x9F among them.
      {"\xd1\x80\xe2\x80\x9b\xf0\x9f\x8e\xa8", "\xd1\x80\xe2\x80\x9b\xf0\x9f\x8e\xa8"},
      // What is not UTF-8 is bytes: an overlong form, a cut sequence.
      {"\xc1\x9b\xe0\x82\x9b", "\xc1\\233\xe0\\202\\233"},
      {"\xe2\x80", "\xe2\\200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string shown;
    appendShownName(shown, c.name);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace tavik
