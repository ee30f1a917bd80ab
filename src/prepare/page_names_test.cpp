#include "prepare/page_names.h"

#include <gtest/gtest.h>

#include "services/file_names.h"

namespace tavik {
namespace {

TEST(PageNames, StemInUpperCaseAndTwoDigitsOrMore) {
  const struct {
    const char* path;
    const char* stem;
  } stems[] = {
      {"art/Cool.ans", "COOL"}, {"v3_MSGHDR.2.ans", "V3_MSGHDR.2"},
      {"noext", "NOEXT"},       {".hidden", ".HIDDEN"},
      {"dir.d/pic.Asc", "PIC"}, {"caf\xc3\xa9.nfo", "CAF\xc3\xa9"},
  };
  for (const auto& c : stems) EXPECT_EQ(pageStem(c.path), c.stem) << c.path;
  EXPECT_EQ(pageFileName("ART", 1), "ART-P01.ANS");
  EXPECT_EQ(pageFileName("ART", 99), "ART-P99.ANS");
  EXPECT_EQ(pageFileName("ART", 100), "ART-P100.ANS");
}

TEST(PageNames, StemHoldsOnlyWhatTavikTakesInAName) {
  const struct {
    const char* path;
    const char* stem;
  } stems[] = {
      {"pic[1].ans", "PIC_1_"},
      {"a,b.ans", "A_B"},
      {"x=y.ans", "X_Y"},
      {"p+q;r.ans", "P_Q_R"},
      {"\"<|>*?\".ans", "_______"},
      {"c:d.ans", "C_D"},
      {"del\x7f.ans", "DEL_"},
      {"a\033]0;PWNED\a\033[2J.ans", "A__0_PWNED___2J"},
      {"tab\tcr\r.ans", "TAB_CR_"},
      {"  two leading.ans", "__TWO LEADING"},
      {"in\\side, it's ok.ans", "IN\\SIDE_ IT'S OK"},
  };
  for (const auto& c : stems) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pageStem(c.path), c.stem);
    EXPECT_FALSE(isBadFileName(pageFileName(pageStem(c.path), 1)));
  }
}

TEST(PageNames, ATakenStemTakesTheExtensionIn) {
  const struct {
    const char* path;
    const char* stem;
  } stems[] = {{"art/pic.asc", "PIC_ASC"},
               {"PIC.ANS", "PIC_ANS"},
               {"x.tar.gz", "X.TAR_GZ"},
               {"noext", "NOEXT_2"},
               {"a.b[1]", "A_B_1_"}};
  for (const auto& c : stems) EXPECT_EQ(stemWithExtension(c.path), c.stem) << c.path;
}

}  // namespace
}  // namespace tavik
