/*
 * Pins down how picture paths turn into page file names and how such names are read back. Tables
 * of literal inputs and results cover the stem, the suffix for a taken stem, the cut to a length
 * limit and the page number, with the edges of each rule next to each other.
 */
#include "prepare/page_names.h"

#include <gtest/gtest.h>

#include "common/file_names.h"

namespace tavik {
namespace {

TEST(PageNames, StemInUpperCaseAndTwoDigitsOrMore) {
  const struct {
    const char* path;
    const char* stem;
  } stems[] = {
      {"art/Cool.ans", "COOL"}, {"v3_MSGHDR.2.ans", "V3_MSGHDR.2"},
      {"noext", "NOEXT"},       {".hidden", "_HIDDEN"},
      {"dir.d/pic.Asc", "PIC"}, {"caf\xc3\xa9.nfo", "CAF\xc3\xa9"},
  };
  // Only the last extension goes, so "v3_MSGHDR.2.ans" keeps its ".2". The dot of ".hidden" starts
  // no extension: the whole name is the stem, and its dot becomes "_".
  for (const auto& c : stems) EXPECT_EQ(pageStem(c.path), c.stem) << c.path;
  EXPECT_EQ(pageFileName("ART", 1), "ART-P01.ANS");
  EXPECT_EQ(pageFileName("ART", 99), "ART-P99.ANS");
  EXPECT_EQ(pageFileName("ART", 100), "ART-P100.ANS");
}

TEST(PageNames, ReadsTheNamesOfPagesAndDisplayFilesBack) {
  // Page 435 is the last one mostPages allows, so 436 is refused. "P1" and "P099" are refused
  // because pageFileName writes those numbers as "P01" and "P99". The last dash splits the name,
  // which leaves "X-P01" as a stem.
  const struct {
    const char* name;
    const char* stem;  // nullptr: not a name of a page or a display file
    int page;
    bool display;
  } names[] = {
      {"ART-P01.ANS", "ART", 1, false},    {"art-p07.bbs", "art", 7, true},
      {"A-B-P99.ANS", "A-B", 99, false},   {"X-P01-P02.BBS", "X-P01", 2, true},
      {"ART-P100.ANS", "ART", 100, false}, {"ART-P435.ANS", "ART", 435, false},
      {"ART-P436.ANS", nullptr, 0, false}, {"ART-P00.ANS", nullptr, 0, false},
      {"ART-P1.ANS", nullptr, 0, false},   {"ART-P099.ANS", nullptr, 0, false},
      {"ART-P01.TXT", nullptr, 0, false},  {"-P01.ANS", nullptr, 0, false},
      {"ART-Q01.ANS", nullptr, 0, false},  {"ART-P0x.ANS", nullptr, 0, false},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    const std::optional<PageNameParts> parts = pageNameParts(c.name);
    // Stops the test on a mismatch, so the lines below never compare a stem with a null pointer.
    ASSERT_EQ(parts.has_value(), c.stem != nullptr);
    if (!parts) continue;
    EXPECT_EQ(parts->stem, c.stem);
    EXPECT_EQ(parts->page, c.page);
    EXPECT_EQ(parts->display, c.display);
  }
}

TEST(PageNames, StemHoldsOnlyWhatTavikTakesInAName) {
  // Some literals are split after "\x9b" because a hex escape would take the "2" that follows as
  // another digit. The control written as two UTF-8 bytes gives two underscores, one for each
  // byte, while a lone 0xA9 stays.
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
      {"c1\x9b"
       "2J.ans",
       "C1_2J"},
      {"utf8\xc2\x9b"
       "2J.ans",
       "UTF8__2J"},
      {"caf\xc3\xa9 \xa9.ans", "CAF\xc3\xa9 \xa9"},
  };
  for (const auto& c : stems) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pageStem(c.path), c.stem);
    // Ties the stems to the check in common/file_names.h: a finished page name must pass it too.
    EXPECT_FALSE(isBadFileName(pageFileName(pageStem(c.path), 1)));
  }
}

TEST(PageNames, ATakenStemTakesTheExtensionIn) {
  const struct {
    const char* path;
    const char* suffix;
  } cases[] = {{"art/pic.asc", "_ASC"}, {"PIC.ANS", "_ANS"}, {"x.tar.gz", "_GZ"},
               {"noext", "_2"},         {"a.b[1]", "_B_1_"}, {".hidden", "_2"}};
  for (const auto& c : cases) EXPECT_EQ(extensionSuffix(c.path), c.suffix) << c.path;
}

TEST(PageNames, ALongStemIsCutToFitWithItsSuffix) {
  EXPECT_EQ(longestStem(255), 246u) << "room for -P435.ANS";
  const std::string e = "\xc3\xa9";  // one character in two bytes
  // With limit 3 the cut in "AB\xc3\xa9CD" would fall before the continuation byte 0xA9, so it
  // moves back to 2 and gives "AB"; limit 4 keeps the character. "_ASC" with limit 6 leaves 6 - 4
  // = 2 bytes of "LONGER".
  const struct {
    std::string stem;
    const char* suffix;
    std::size_t limit;
    std::string fitted;
  } cases[] = {
      {"SHORT", "", 10, "SHORT"},         {"LONGER", "", 4, "LONG"},
      {"LONGER", "_ASC", 6, "LO_ASC"},    {"AB" + e + "CD", "", 3, "AB"},
      {"AB" + e + "CD", "", 4, "AB" + e}, {"ABC", "_LONG_SUFFIX", 4, "_LONG_SUFFIX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    EXPECT_EQ(fittedStem(c.stem, c.suffix, c.limit), c.fitted);
  }
}

}  // namespace
}  // namespace tavik
