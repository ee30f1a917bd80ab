/*
 * Runs the command inside the test process through runPrepare and checks what its user gets: the
 * exit status, the text on both streams and the files left on disk. A test that needs files makes
 * a ScratchDir first, since the relative paths given to the command, to std::filesystem and to the
 * scratch object must all meet in that directory. It then lays out pictures and older pages, calls
 * run() once for each case of a table, and compares. Warnings and failures are compared as whole
 * texts, so a new wording or a new warning in the command has to be matched here.
 */
#include "prepare/prepare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "prepare/pages.h"
#include "prepare/rendering.h"
#include "support/sauce_record.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

// Leaves the StandardStreams argument at its default: no terminal width, so no progress line is
// redrawn into `err`, and no output file, so no run is refused for writing over it. That is what
// lets the tests compare `err` as a whole.
Outcome run(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = runPrepare(arguments, out, err);
  return {status, out.str(), err.str()};
}

// The names in directory `path`, in order.
std::vector<std::string> entries(const fs::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted to make the result the same on
  // each run.
  std::sort(names.begin(), names.end());
  return names;
}

// No picture is written for these cases: the command has to refuse the arguments before it looks
// for a file, or the message would be about a missing file instead.
TEST(PrepareCommand, UsageErrorsEndWithStatus2) {
  // The cases fix how a value is found as well as what it may be. `--wrap art.ans` takes the next
  // argument as its value, so the message shows '--wrap=art.ans', while a last `--wrap` has none
  // to take. `--e=ans` begins two long options and is ambiguous, and `-qx` is read as -q followed
  // by the unknown -x.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "no SOURCE given"},
      {{"-x", "art.ans"}, "unknown option '-x'"},
      {{"--wrap=unix", "art.ans"}, "--wrap takes auto, immediate, dos or deferred: '--wrap=unix'"},
      {{"--wrap", "art.ans"}, "--wrap takes auto, immediate, dos or deferred: '--wrap=art.ans'"},
      {{"art.ans", "--wrap"}, "--wrap takes auto, immediate, dos or deferred: '--wrap'"},
      {{"--encoding=utf8", "art.ans"}, "--encoding takes auto, cp437 or utf-8: '--encoding=utf8'"},
      {{"art.ans", "--encoding"}, "--encoding takes auto, cp437 or utf-8: '--encoding'"},
      {{"--e=ans", "art.ans"}, "ambiguous option '--e=ans': --encoding --extensions"},
      {{"a.ans", "dir", "more"}, "too many arguments: 'more' (-t DIRECTORY takes several sources)"},
      {{"a.ans", ""}, "an empty DIRECTORY: give '.' for the current directory"},
      {{"-t", "", "a.ans"}, "an empty DIRECTORY: give '.' for the current directory"},
      {{"-t", "out"}, "no SOURCE given"},
      {{"-t", "out\xc2\x9b", "a.ans"},
       "DIRECTORY holds control characters, which the list of pages cannot show: "
       "'out\\302\\233'"},
      {{"a.ans", "-t"}, "--target-directory takes a DIRECTORY"},
      {{"-j", "0", "a.ans"}, "--jobs takes a number of pictures at once, 1 to 9999: '0'"},
      {{"--jobs=many", "a.ans"}, "--jobs takes a number of pictures at once, 1 to 9999: 'many'"},
      {{"a.ans", "-j"}, "--jobs takes a number of pictures at once, 1 to 9999: ''"},
      {{"--extensions=", "a"}, "--extensions takes a list such as 'ans,asc': ''"},
      {{"--extensions=ans,,asc", "a"}, "--extensions takes a list such as 'ans,asc': 'ans,,asc'"},
      {{"-", "--name"}, "--name takes a NAME"},
      {{"--name=", "-"}, "--name takes a file name such as 'menu.ans': ''"},
      {{"--name", "menus/", "-"}, "--name takes a file name such as 'menu.ans': 'menus/'"},
      {{"--name=menu", "a.ans"},
       "--name names the pages of a picture read from a pipe or '-', which 'a.ans' is not"},
      {{"--name=menu", "-t", "out", "-", "-"},
       "--name names the pages of one picture, read from a pipe or '-': 2 sources given"},
      {{"--extensions= . ", "a"}, "--extensions takes a list such as 'ans,asc': ' . '"},
      {{"--extensions=tar.gz", "a"}, "--extensions takes a list such as 'ans,asc': 'tar.gz'"},
      {{"-qx", "a"}, "unknown option '-x'"},
      {{"--quiet=yes", "a"}, "--quiet takes no value: '--quiet=yes'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.out, "");
    // The prefix and the hint are the same for each usage error, so the table holds only the text
    // between them.
    EXPECT_EQ(outcome.err, std::string("tavik-prepare: ") + c.message +
                               "\nTry 'tavik-prepare --help' for more information.\n");
  }
}

// Help that is asked for is a result, not an error: it goes to standard output with status 0, and
// standard error stays empty.
TEST(PrepareCommand, HelpAndVersion) {
  for (const char* help : {"-h", "--help"}) {
    const Outcome outcome = run({help});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with("Usage: tavik-prepare [OPTION]... SOURCE [DIRECTORY]\n"));
    EXPECT_EQ(outcome.err, "");
  }
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // regex_match has to cover the whole output, so text before or after the one line fails the
  // test, while the digits stay free to change with the version.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("tavik-prepare [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

// Without a directory the page goes to the current one and is listed by its bare name; a final
// slash in `out/` is not doubled in the listed path. The third case finds the page of the second
// with its bytes already in place, and must list it all the same.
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
    // A row starts by placing the cursor (1;1), then sets its colours from a reset, so the
    // picture's `1;31` comes back as `0;1;31;40`. The rest of the row is blanks in the default
    // colours, of which three are checked.
    EXPECT_TRUE(scratch.read(c.page).starts_with("\033[1;1H\033[0;1;31;40mHi\033[0;37;40m   "));
  }
}

// The warning is only advice about later use: the page is still written and listed, and the status
// stays 0. It names the directory instead of the picture, because warnOfTheRendering passes
// picture.directory to warn().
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

// A name can carry terminal sequences, and printing it raw would let it act on the user's
// terminal. Names and arguments are therefore shown with each control byte as a backslash and
// three octal digits, so ESC becomes \033 and DEL \177.
TEST(PrepareCommand, ShowsNamesWithTheirControlBytesEscaped) {
  ScratchDir scratch;
  // The page name is cleaned differently from the shown name: in it ESC, BEL, the brackets and the
  // semicolon each become one underscore. ESC and ] after the `a` give two, the semicolon one, and
  // BEL, ESC and [ three, hence A__0_PWNED___2J.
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
      {{"-\033c", picture}, 2, "", "tavik-prepare: unknown option '-\\033'" + usage},
      {{"--wrap=\x7f", picture},
       2,
       "",
       "tavik-prepare: --wrap takes auto, immediate, dos or deferred: '--wrap=\\177'" + usage},
      {{picture, "out", "\033c"},
       2,
       "",
       "tavik-prepare: too many arguments: '\\033c' (-t DIRECTORY takes several sources)" + usage},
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
  // Pages 3 and 4 have no content of their own but are still written and listed, since writePages
  // runs from 1 to the last page without gaps.
  EXPECT_EQ(outcome.out, "ART-P01.ANS\nART-P02.ANS\nART-P03.ANS\nART-P04.ANS\nART-P05.ANS\n");
  // The order follows warnOfTheRendering: first the losses, gathered in one line, then one line
  // for each row with codes, from the top down. Two codes on one row share its line.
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

// Rows past 9999 are dropped with a warning and the picture still succeeds. Of 10010 rows, 11 go.
TEST(PrepareCommand, KeepsTheCanvasWithinItsLimit) {
  ScratchDir scratch;
  std::string bytes;
  for (int row = 1; row <= 10010; ++row) bytes += std::to_string(row) + "\r\n";
  scratch.write("tall.ans", bytes);
  fs::create_directory("out");
  const Outcome outcome = run({"tall.ans", "out"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "tavik-prepare: tall.ans: dropped 11 rows past row 9999\n");
  // At 23 rows a page, 434 pages hold 9982 rows, and the 17 left over need page 435.
  EXPECT_EQ(entries("out").size(), 435u);
  // Page numbers have at least two digits and simply grow to three, so the list is in page order,
  // where a sort by bytes would put P100 before P99.
  EXPECT_NE(outcome.out.find("out/TALL-P99.ANS\nout/TALL-P100.ANS\n"), std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with("out/TALL-P435.ANS\n"));
  EXPECT_NE(scratch.read("out/TALL-P435.ANS").find("\033[17;1H\033[0;37;40m9999 "),
            std::string::npos);
}

TEST(PrepareCommand, CanvasAsWideAsTheSauceRecordSays) {
  ScratchDir scratch;
  // The 0x1a byte ends the art, so that the record after it is read as data about the picture and
  // not drawn. With a width of 40, the 45 letters wrap into 40 and 5.
  scratch.write("narrow.ans", std::string(45, 'A') + "\x1a" + sauceRecord(40));
  ASSERT_EQ(run({"narrow.ans"}).status, 0);
  const std::string page = scratch.read("NARROW-P01.ANS");
  // The canvas is narrower than the page, but the page's row is still filled to 79 columns: 40
  // letters and 39 blanks.
  EXPECT_NE(page.find("\033[1;1H\033[0;37;40m" + std::string(40, 'A') + std::string(39, ' ')),
            std::string::npos);
  EXPECT_NE(page.find("\033[2;1H\033[0;37;40mAAAAA "), std::string::npos);
}

// The 80 characters fill row 1. Wrapping at once moves the cursor to row 2, and the line end then
// moves it to row 3, leaving row 2 empty. With the deferred wrap the cursor waits at column 80, so
// the same line end only reaches row 2.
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
    // An assertion and not an expectation: each case writes the same page, so after a failed run
    // the check below would read the page of the case before.
    ASSERT_EQ(run(arguments).status, 0);
    EXPECT_NE(scratch.read("WIDE-P01.ANS").find(c.rowOfB + std::string("\033[0;37;40mB")),
              std::string::npos);
  }
}

// Every file below `path`, as "name" and links as "name -> target", in order.
std::vector<std::string> tree(const fs::path& path) {
  std::vector<std::string> names;
  // The iterator does not enter links to folders by default, so such a link appears as one entry
  // and nothing behind it is listed.
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    const std::string name = entry.path().lexically_relative(path).string();
    // Links have to be tested first, because is_directory() follows them: a link to a folder would
    // otherwise be left out like a folder. Folders themselves are not listed, only what they hold.
    if (entry.is_symlink()) {
      names.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (!entry.is_directory()) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A picture of `rows` rows, each showing its number.
std::string rowsOf(int rows) {
  std::string bytes;
  // The last row ends in a line end too, which leaves the cursor on an empty row below. That row
  // does not count: 23 rows still make one page.
  for (int row = 1; row <= rows; ++row) bytes += std::to_string(row) + "\r\n";
  return bytes;
}

TEST(PrepareCommand, SaysWhenAScreenOf24RowsGivesItsRow24APageOfItsOwn) {
  // A page holds 23 rows, so 23 fit on one page and 24 leave a single row for page 2, which is
  // worth a warning. With 25 that page has two rows and nothing is said.
  const struct {
    int rows;
    const char* err;
  } cases[] = {
      {23, ""},
      {24, "tavik-prepare: art.ans: a screen of 24 rows: its row 24 alone makes page 2\n"},
      {25, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    ScratchDir scratch;
    scratch.write("art.ans", rowsOf(c.rows));
    const Outcome outcome = run({"art.ans"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, c.err);
  }
}

// A page of this program, as a picture of `text` is prepared.
std::string aPage(const std::string& text) { return pageText(renderBytes(text).boardRows, 1); }

// Covers what a run may replace, remove or leave in the target. Pages up to the picture's last one
// are written over whatever they held; past it, a file goes only if it is a page of this program,
// with its display file. The first case has 30 rows, so two pages: P03 and P05 go although P04 is
// missing, while ART-P02.BBS stays because its page is still in use.
TEST(PrepareCommand, PagesNeverMix) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("->x": a link)
    std::vector<std::string> arguments;
    const char* out;
    const char* err;
    std::vector<std::string> tree;  // of out/ afterwards
  } cases[] = {
      {"a shorter picture removes its older pages past its last one, past gaps too, highest "
       "first and each display file before its page",
       {{"art.ans", rowsOf(30)},
        {"out/ART-P01.ANS", "old"},
        {"out/ART-P02.ANS", "old"},
        {"out/ART-P02.BBS", "old"},
        {"out/ART-P03.ANS", aPage("three")},
        {"out/ART-P03.BBS", "old"},
        {"out/ART-P05.ANS", aPage("five")},
        {"out/other.txt", "mine"}},
       {"art.ans", "out"},
       "out/ART-P01.ANS\nout/ART-P02.ANS\n",
       "tavik-prepare: art.ans: removed 3 files of older pages past the last one: ART-P05.ANS "
       "ART-P03.BBS ART-P03.ANS\n",
       {"ART-P01.ANS", "ART-P02.ANS", "ART-P02.BBS", "other.txt"}},
      {"what is not a page of this program at an older page's name stays: a link, what it "
       "names, a file of the user's, a display file beside them",
       {{"art.ans", "A"},
        {"victim.txt", aPage("theirs")},
        {"out/ART-P02.ANS", "->../victim.txt"},
        {"out/ART-P02.BBS", "old"},
        {"out/ART-P03.ANS", "my own art\r\n"},
        {"out/ART-P03.BBS", "old"},
        {"out/ART-P04.BBS", "old"}},
       {"art.ans", "out"},
       "out/ART-P01.ANS\n",
       "",
       {"ART-P01.ANS", "ART-P02.ANS -> ../victim.txt", "ART-P02.BBS", "ART-P03.ANS", "ART-P03.BBS",
        "ART-P04.BBS"}},
      {"pictures of one name in one directory",
       {{"art/pic.ans", "1"}, {"art/pic.asc", "2"}, {"art/PIC.ANS", "3"}},
       {"-t", "out", "art"},
       "out/PIC-P01.ANS\nout/PIC_ANS-P01.ANS\nout/PIC_ASC-P01.ANS\n",
       "tavik-prepare: art/pic.ans: its pages are named PIC_ANS-P01.ANS..., since a picture "
       "before it in the run takes PIC-P01.ANS... in out\n"
       "tavik-prepare: art/pic.asc: its pages are named PIC_ASC-P01.ANS..., since a picture "
       "before it in the run takes PIC-P01.ANS... in out\n"
       "tavik-prepare: 3 pictures, 3 pages, 0 display files, 0 pictures with losses, 0 failed\n",
       {"PIC-P01.ANS", "PIC_ANS-P01.ANS", "PIC_ASC-P01.ANS"}},
      {"a file named again is prepared once, at its first place; each of its names in a "
       "folder is mirrored",
       {{"art/pic.ans", "1"}, {"art/alias.ans", "->pic.ans"}},
       {"-t", "out", "art", "art/pic.ans", "./art//alias.ans"},
       "out/ALIAS-P01.ANS\nout/PIC-P01.ANS\n",
       "tavik-prepare: art/pic.ans: is the same file as art/alias.ans before it in the run: passed "
       "over\n"
       "tavik-prepare: ./art//alias.ans: is the same file as art/alias.ans before it in the run: "
       "passed over\n"
       "tavik-prepare: 2 pictures, 2 pages, 0 display files, 0 pictures with losses, 0 failed\n",
       {"ALIAS-P01.ANS", "PIC-P01.ANS"}},
      {"the target inside a source is not walked: its pages are no pictures",
       {{"a.ans", "1"}, {"out/A-P01.ANS", "old"}, {"out/b.ans", "not a picture of the run"}},
       {"-t", "out", "."},
       "out/A-P01.ANS\n",
       "tavik-prepare: ./out: is the target directory, which is never a source: passed over\n",
       {"A-P01.ANS", "b.ans"}},
      {"the target that is the source is walked",
       {{"out/a.ans", "1"}},
       {"-t", "out", "out"},
       "out/A-P01.ANS\n",
       "",
       {"A-P01.ANS", "a.ans"}},
      {"a folder tree mirrored, in byte order, links to folders not followed",
       {{"art/b.ans", "b"},
        {"art/sub/c.ICE", "c"},
        {"art/sub/deeper/d.nfo", "d"},
        {"art/sub-a.diz", "a"},
        {"art/notes.txt", "not a picture"},
        {"art/link", "->sub"},
        {"art/e.asc", "->sub/c.ICE"}},
       {"-j", "3", "--target-directory=out", "art/"},
       "out/B-P01.ANS\nout/E-P01.ANS\nout/SUB-A-P01.ANS\nout/sub/C-P01.ANS\n"
       "out/sub/deeper/D-P01.ANS\n",
       "tavik-prepare: 5 pictures, 5 pages, 0 display files, 0 pictures with losses, 0 failed\n",
       {"B-P01.ANS", "E-P01.ANS", "SUB-A-P01.ANS", "sub/C-P01.ANS", "sub/deeper/D-P01.ANS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a directory of its own, since files left by one would show up in the tree or
    // as older pages in the next.
    ScratchDir scratch;
    for (const auto& [name, bytes] : c.files) {
      if (bytes.starts_with("->")) {
        // create_symlink makes no missing folders, so the link's own folder has to exist first.
        fs::create_directories(fs::path(name).parent_path());
        // The text after the arrow is stored as it stands and resolves from the link's folder, not
        // the current one: `../victim.txt` in out/ leads to victim.txt beside it.
        fs::create_symlink(bytes.substr(2), name);
      } else {
        scratch.write(name, bytes);
      }
    }
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, 0);
    // The list must follow the order of the pictures, also in the case that prepares three at once
    // with -j 3.
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(tree("out"), c.tree);
    // The victim lies outside out/, so the tree cannot show harm to it. Its bytes are a genuine
    // page, which makes it the file that following the link would wrongly remove.
    if (scratch.exists("victim.txt")) {
      EXPECT_EQ(scratch.read("victim.txt"), aPage("theirs"));
    }
  }
}

// An archive unpacked into an art folder may hold links to any file of the
// user's: a link is read where it leads to a file below the folder named on
// the command line, and a picture named there is read whatever it is.
TEST(PrepareCommand, ReadsLinksInAFolderOnlyToFilesBelowIt) {
  ScratchDir scratch;
  scratch.write("art/one.ans", "1");
  scratch.write("art/sub/two.ans", "2");
  scratch.write("art/out/ONE-P01.ANS", "a page of an earlier run");
  scratch.write("secret/key", "SECRET");
  const std::string outside = (scratch.path() / "secret/key").string();
  const std::string inside = (scratch.path() / "art/sub/two.ans").string();
  // What counts is where a link ends, not how it gets there: `back.ans` leaves art and returns,
  // `chain.asc` passes through another link and `abs.ans` is absolute, and all three are read.
  // With the two plain files this makes 11 pictures, of which four fail: gone, p, page and readme.
  // `dir.ans` leads to a folder and is neither followed nor counted.
  for (const auto& [link, target] :
       std::vector<std::pair<std::string, std::string>>{{"art/alias.ans", "one.ans"},
                                                        {"art/chain.asc", "alias.ans"},
                                                        {"art/back.ans", "../art/one.ans"},
                                                        {"art/sub/up.ans", "../one.ans"},
                                                        {"art/abs.ans", inside},
                                                        {"art/readme.nfo", "../secret/key"},
                                                        {"art/p.asc", outside},
                                                        {"art/page.ans", "out/ONE-P01.ANS"},
                                                        {"art/gone.ans", "nowhere.ans"},
                                                        {"art/dir.ans", "sub"}}) {
    // The pairs give the link first, but create_symlink takes the target first.
    fs::create_symlink(target, link);
  }
  // The two cases differ in who chose the file. The same readme.nfo is refused when found by
  // walking art, but read when named on the command line, even though it leads outside.
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"-t", "art/out", "art"},
       1,
       "art/out/ABS-P01.ANS\nart/out/ALIAS-P01.ANS\nart/out/BACK-P01.ANS\nart/out/CHAIN-P01.ANS\n"
       "art/out/ONE-P01.ANS\nart/out/sub/TWO-P01.ANS\nart/out/sub/UP-P01.ANS\n",
       "tavik-prepare: art/gone.ans: No such file or directory\n"
       "tavik-prepare: art/out: is the target directory, which is never a source: passed over\n"
       "tavik-prepare: art/p.asc: a symbolic link to a file outside art is not read\n"
       "tavik-prepare: art/page.ans: a symbolic link into the target directory is not read: the "
       "target is never a source\n"
       "tavik-prepare: art/readme.nfo: a symbolic link to a file outside art is not read\n"
       "tavik-prepare: 11 pictures, 7 pages, 0 display files, 0 pictures with losses, 4 failed\n"},
      {{"art/readme.nfo", "named"}, 0, "named/README-P01.ANS\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
  // Only the pages of the walked folder are searched. The page in named/ shows that text by right,
  // as its picture was asked for.
  for (const std::string& page : tree("art/out")) {
    EXPECT_EQ(scratch.read("art/out/" + page).find("SECRET"), std::string::npos) << page;
  }
}

TEST(PrepareCommand, FailuresNameTheFileAndTheReason) {
  ScratchDir scratch;
  // Row 30 lies on the second page (29 / 23 + 1 = 2), so the picture needs two pages, and the
  // second can fail after the first is written.
  scratch.write("art.ans", "\033[30HA");
  scratch.write("file", "");
  // A folder in the place of page 2 makes its writing fail. It also gives the case with `out` as
  // its source a folder without a picture: the name ends in .ANS, but it is no file.
  fs::create_directories("out/ART-P02.ANS");
  const struct {
    std::vector<std::string> arguments;
    const char* out;
    const char* err;
    // The default lets a case leave its status out when a picture fails; the two with an unusable
    // target state the usage status themselves.
    int status = kExitFailed;
  } cases[] = {
      {{"missing.ans"}, "", "tavik-prepare: missing.ans: No such file or directory\n"},
      {{"out"},
       "",
       "tavik-prepare: out: holds no picture: no name ends in .ans .ice .asc .diz .nfo\n"},
      // A target that cannot be had is a usage error, before any picture is read.
      {{"art.ans", "file"}, "", "tavik-prepare: file: Not a directory\n", kExitUsage},
      {{"art.ans", "nowhere/deeper"},
       "",
       "tavik-prepare: nowhere/deeper: No such file or directory\n",
       kExitUsage},
      {{"art.ans", "out"}, "out/ART-P01.ANS\n", "tavik-prepare: out/ART-P02.ANS: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_TRUE(scratch.exists("out/ART-P01.ANS")) << "a page written before a failure stays";
  // The command makes a missing target directory, as `named` in the test above, but not the
  // parents missing above it.
  EXPECT_FALSE(scratch.exists("nowhere"));
}

}  // namespace
}  // namespace tavik
