#include "prepare/prepare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/pages.h"
#include "services/file_names.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = runPrepare(arguments, out, err);
  return {status, out.str(), err.str()};
}

// The names in directory `path`, in order.
std::vector<std::string> entries(const fs::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrepareCommand, UsageErrorsEndWithStatus2) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "no PICTURE given"},
      {{"-x", "art.ans"}, "unknown option '-x'"},
      {{"--wrap=unix", "art.ans"}, "--wrap takes immediate, dos or deferred: '--wrap=unix'"},
      {{"--wrap", "art.ans"}, "--wrap takes immediate, dos or deferred: '--wrap'"},
      {{"a.ans", "dir", "more"}, "too many arguments: 'more'"},
      {{"a.ans", ""}, "an empty DIRECTORY: give '.' for the current directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string("tavik-prepare: ") + c.message +
                               "\nTry 'tavik-prepare --help' for more information.\n");
  }
}

TEST(PrepareCommand, HelpAndVersion) {
  for (const char* help : {"-h", "--help"}) {
    const Outcome outcome = run({help});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with(
        "Usage: tavik-prepare [--wrap=immediate|deferred] PICTURE [DIRECTORY]\n"));
    EXPECT_EQ(outcome.err, "");
  }
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("tavik-prepare [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

TEST(PrepareCommand, WritesPagesAndNamesThem) {
  ScratchDir scratch;
  scratch.write("My Art.ans", "\033[1;31mHi\r\n");
  fs::create_directory("out");
  const struct {
    std::vector<std::string> arguments;
    const char* page;
  } cases[] = {
      {{"My Art.ans"}, "MY ART-P01.ANS"},
      {{"My Art.ans", "out"}, "out/MY ART-P01.ANS"},
      {{"--wrap=deferred", "--", "My Art.ans", "out/"}, "out/MY ART-P01.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.page + std::string("\n"));
    EXPECT_EQ(outcome.err, "") << "a picture that converts whole";
    EXPECT_TRUE(scratch.read(c.page).starts_with("\033[1;1H\033[0;1;31;40mHi\033[0;37;40m   "));
  }
}

TEST(PrepareCommand, WarnsOfADirectoryTavikCannotTakeInAPath) {
  ScratchDir scratch;
  scratch.write("art.ans", "A");
  const struct {
    const char* directory;
    bool warned;
  } cases[] = {
      {"a[1]", true},  {"x=y", true}, {"p+q;r", true},   {"dir:x", true},
      {" lead", true}, {"C:", false}, {"my art", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    fs::create_directory(c.directory);
    const Outcome outcome = run({"art.ans", c.directory});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.directory + std::string("/ART-P01.ANS\n"));
    EXPECT_EQ(outcome.err, c.warned ? "tavik-prepare: " + std::string(c.directory) +
                                          ": tavik cannot take the pages' paths in this "
                                          "directory; convert them from within it\n"
                                    : "");
  }
}

TEST(PrepareCommand, ShowsNamesWithTheirControlBytesEscaped) {
  ScratchDir scratch;
  const std::string picture = "a\033]0;PWNED\a\033[2J.ans";
  const std::string shown = "a\\033]0;PWNED\\007\\033[2J.ans";
  const std::string usage = "\nTry 'tavik-prepare --help' for more information.\n";
  scratch.write(picture, "\033[4m@CLS@");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {{picture},
       0,
       "A__0_PWNED___2J-P01.ANS\n",
       "tavik-prepare: " + shown + ": did not act on SGR 4 (1)\ntavik-prepare: " + shown +
           ": row 1 (A__0_PWNED___2J-P01.ANS line 1) holds text that boards read as codes: "
           "@CLS@\n"},
      {{"gone\r\033[2J.ans"},
       1,
       "",
       "tavik-prepare: gone\\015\\033[2J.ans: No such file or directory\n"},
      {{picture, "out\033[2J"},
       2,
       "",
       "tavik-prepare: DIRECTORY holds control characters, which the list of pages cannot "
       "show: 'out\\033[2J'" +
           usage},
      {{"-\033c", picture}, 2, "", "tavik-prepare: unknown option '-\\033c'" + usage},
      {{"--wrap=\x7f", picture},
       2,
       "",
       "tavik-prepare: --wrap takes immediate, dos or deferred: '--wrap=\\177'" + usage},
      {{picture, "out", "\033c"}, 2, "", "tavik-prepare: too many arguments: '\\033c'" + usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(PrepareCommand, SaysWhatThePagesCannotKeep) {
  ScratchDir scratch;
  scratch.write(
      "art.ans",
      "\033[4m\033[38;5;196mA\033[0m\a\b\033[1;80HX\r\nsee @X1F and @CLS@\033[10000H.\033[30H "
      "\033[99;1H@BYE@");
  const Outcome outcome = run({"art.ans"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "ART-P01.ANS\nART-P02.ANS\nART-P03.ANS\nART-P04.ANS\nART-P05.ANS\n");
  EXPECT_EQ(outcome.err,
            "tavik-prepare: art.ans: dropped 1 cell with content past column 79 and 1 row past row "
            "9999; did not act on SGR 4 (1); took 1 extended colour to the nearest PC colour (1 "
            "foreground, 0 background); wrote 2 glyphs of BEL and BS as their look-alikes 249 and "
            "219\n"
            "tavik-prepare: art.ans: row 3 (ART-P01.ANS line 3) holds text that boards read as "
            "codes: @X1F @CLS@\n"
            "tavik-prepare: art.ans: row 99 (ART-P05.ANS line 7) holds text that boards read as "
            "codes: @BYE@\n");
}

TEST(PrepareCommand, KeepsTheCanvasWithinItsLimit) {
  ScratchDir scratch;
  std::string bytes;
  for (int row = 1; row <= 10010; ++row) bytes += std::to_string(row) + "\r\n";
  scratch.write("tall.ans", bytes);
  fs::create_directory("out");
  const Outcome outcome = run({"tall.ans", "out"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "tavik-prepare: tall.ans: dropped 11 rows past row 9999\n");
  EXPECT_EQ(entries("out").size(), 435u);
  EXPECT_NE(outcome.out.find("out/TALL-P99.ANS\nout/TALL-P100.ANS\n"), std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with("out/TALL-P435.ANS\n"));
  EXPECT_NE(scratch.read("out/TALL-P435.ANS").find("\033[17;1H\033[0;37;40m9999 "),
            std::string::npos);
}

TEST(RenderPicture, StopsReadingDataThatChangesNothingOrIsTooLong) {
  ScratchDir scratch;
  constexpr std::size_t kBlock = 1 << 16;  // what the picture is read in
  // A glyph, then four blocks that change nothing (line ends alone, and a
  // cell drawn again as it is), then a change.
  std::string same;
  while (same.size() < 2 * kBlock) same += "\033[HX";
  // In steps: g++ 12 misjudges "X" + a new string as an overlapping copy.
  std::string idle = "X";
  idle.append(2 * kBlock - 1, '\r');
  idle += same.substr(0, 2 * kBlock);
  idle += "\033[HY";
  scratch.write("idle.ans", idle);
  std::string rows;
  for (int row = 0; row < 50; ++row) rows += "AAA\r\n";
  scratch.write("long.ans", rows);
  const struct {
    const char* picture;
    ReadLimits limits;
    const char* losses;
    unsigned char topLeft;
    int rows;
  } cases[] = {
      {"idle.ans",
       {2 * kBlock, 1 << 30},
       "stopped reading after 196608 bytes, the last 131072 of which changed nothing",
       'X',
       1},
      {"idle.ans", {4 * kBlock, 1 << 30}, "", 'Y', 1},
      {"long.ans",
       {kBlock, 100},
       "stopped reading after 100 bytes, the most that is read of a picture",
       'A',
       20},
      {"long.ans", {kBlock, 250}, "", 'A', 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.losses);
    const Rendering rendering = renderPicture(c.picture, Wrap::kImmediate, c.limits);
    EXPECT_EQ(lossesText(rendering.losses), c.losses);
    EXPECT_EQ(rendering.canvas.cellAt(1, 1).glyph, c.topLeft);
    EXPECT_EQ(rendering.canvas.rows(), c.rows);
  }
}

TEST(PrepareCommand, CanvasAsWideAsTheSauceRecordSays) {
  ScratchDir scratch;
  std::string sauce = "SAUCE00" + std::string(121, ' ');
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[96] = 40;
  sauce[97] = 0;
  scratch.write("narrow.ans", std::string(45, 'A') + "\x1a" + sauce);
  ASSERT_EQ(run({"narrow.ans"}).status, 0);
  const std::string page = scratch.read("NARROW-P01.ANS");
  EXPECT_NE(page.find("\033[1;1H\033[0;37;40m" + std::string(40, 'A') + std::string(39, ' ')),
            std::string::npos);
  EXPECT_NE(page.find("\033[2;1H\033[0;37;40mAAAAA "), std::string::npos);
}

TEST(PrepareCommand, WrapsAtOnceUnlessToldToDefer) {
  ScratchDir scratch;
  scratch.write("wide.ans", std::string(80, '=') + "\r\nB");
  const struct {
    std::vector<std::string> options;
    const char* rowOfB;
  } cases[] = {
      {{}, "\033[3;1H"},
      {{"--wrap=immediate"}, "\033[3;1H"},
      {{"--wrap=dos"}, "\033[3;1H"},
      {{"--wrap=deferred"}, "\033[2;1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rowOfB);
    std::vector<std::string> arguments = c.options;
    arguments.push_back("wide.ans");
    ASSERT_EQ(run(arguments).status, 0);
    EXPECT_NE(scratch.read("WIDE-P01.ANS").find(c.rowOfB + std::string("\033[0;37;40mB")),
              std::string::npos);
  }
}

TEST(PrepareCommand, OverwritesItsPagesAndTouchesNothingElse) {
  ScratchDir scratch;
  scratch.write("art.ans", "new");
  scratch.write("out/ART-P01.ANS", std::string(30000, 'o'));
  scratch.write("out/ART-P02.ANS", "a page of an earlier, taller picture");
  scratch.write("out/other.txt", "mine");
  ASSERT_EQ(run({"art.ans", "out"}).status, 0);
  EXPECT_EQ(entries("out"), (std::vector<std::string>{"ART-P01.ANS", "ART-P02.ANS", "other.txt"}));
  EXPECT_TRUE(scratch.read("out/ART-P01.ANS").starts_with("\033[1;1H\033[0;37;40mnew "));
  EXPECT_EQ(scratch.read("out/ART-P02.ANS"), "a page of an earlier, taller picture");
  EXPECT_EQ(scratch.read("out/other.txt"), "mine");
}

TEST(PrepareCommand, FailuresNameTheFileAndTheReason) {
  ScratchDir scratch;
  scratch.write("art.ans", "\033[30HA");
  scratch.write("file", "");
  fs::create_directories("out/ART-P02.ANS");
  const struct {
    std::vector<std::string> arguments;
    const char* out;
    const char* err;
  } cases[] = {
      {{"missing.ans"}, "", "tavik-prepare: missing.ans: No such file or directory\n"},
      {{"out"}, "", "tavik-prepare: out: Is a directory\n"},
      {{"art.ans", "file"}, "", "tavik-prepare: file/ART-P01.ANS: Not a directory\n"},
      {{"art.ans", "nowhere"},
       "",
       "tavik-prepare: nowhere/ART-P01.ANS: No such file or directory\n"},
      {{"art.ans", "out"}, "out/ART-P01.ANS\n", "tavik-prepare: out/ART-P02.ANS: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, kExitFailed);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_TRUE(scratch.exists("out/ART-P01.ANS")) << "a page written before a failure stays";
  EXPECT_FALSE(scratch.exists("nowhere"));
}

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

}  // namespace
}  // namespace tavik
