// tavik-prepare as users run it: pictures that are empty, nothing but a SAUCE
// record, garbage or huge, names that do not exist, directories it cannot
// write into. Every run ends with its status and its message, never a crash;
// and its pages, piped into tavik, convert.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/memory_limits.h"
#include "support/program.h"
#include "support/sauce_record.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether `page` has the form of a page: 23 positioned lines and the line that
// leaves the cursor below them.
::testing::AssertionResult isPage(const std::string& page) {
  // `start` is where the next line must begin. It moves just past each line end found, so it never
  // exceeds the page's size and compare cannot throw.
  std::size_t start = 0;
  for (int line = 1; line <= 24; ++line) {
    const std::string lead = "\033[" + std::to_string(line) + ";1H";
    const std::size_t end = page.find("\r\n", start);
    if (page.compare(start, lead.size(), lead) != 0 || end == std::string::npos) {
      return ::testing::AssertionFailure() << "line " << line << " is not positioned";
    }
    start = end + 2;
  }
  if (start != page.size()) return ::testing::AssertionFailure() << "bytes after line 24";
  return ::testing::AssertionSuccess();
}

std::string garbage(std::size_t size) {
  // The fixed seed gives the same bytes on each run and platform, so a failure can be repeated.
  std::mt19937 random(16);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST(PrepareProgram, EveryInputEndsWithItsStatusAndMessage) {
  ScratchDir scratch;
  scratch.write("empty.ans", "");
  scratch.write("sauce.ans", sauceRecord(80));
  scratch.write("garbage.bin", garbage(1 << 20));
  scratch.write("file", "");
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* pages;
    const char* errors;  // nullptr: any lines about the picture
  } cases[] = {
      {{"empty.ans"}, 0, "EMPTY-P01.ANS\n", ""},
      {{"sauce.ans"}, 0, "SAUCE-P01.ANS\n", ""},
      {{"garbage.bin"}, 0, nullptr, nullptr},
      {{"missing.ans"}, 1, "", "tavik-prepare: missing.ans: No such file or directory\n"},
      // The target is looked at before any picture is read.
      {{"empty.ans", "file"}, 2, "", "tavik-prepare: file: Not a directory\n"},
      {{"empty.ans", "file/sub"}, 2, "", "tavik-prepare: file/sub: Not a directory\n"},
      {{"empty.ans", "nowhere/deeper"},
       2,
       "",
       "tavik-prepare: nowhere/deeper: No such file or directory\n"},
      {{"empty.ans", "made"}, 0, "made/EMPTY-P01.ANS\n", ""},
      {{},
       2,
       "",
       "tavik-prepare: no SOURCE given\nTry 'tavik-prepare --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.back());
    const ProgramResult result = runPrepareProgram(c.arguments);
    EXPECT_EQ(result.status, c.status);
    if (c.pages != nullptr) {
      EXPECT_EQ(result.output, c.pages);
    }
    if (c.errors != nullptr) {
      EXPECT_EQ(result.errors, c.errors);
    } else {
      for (const std::string& line : linesOf(result.errors)) {
        EXPECT_TRUE(line.starts_with("tavik-prepare: " + c.arguments[0] + ": ")) << line;
      }
    }
    for (const std::string& page : linesOf(result.output)) EXPECT_TRUE(isPage(scratch.read(page)));
  }
  EXPECT_EQ(scratch.read("EMPTY-P01.ANS"), scratch.read("SAUCE-P01.ANS"));
}

TEST(PrepareProgram, DirectoriesThePermissionsRefuse) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes files whatever their permissions";
  ScratchDir scratch;
  scratch.write("art.ans", "A");
  fs::create_directory("locked");
  // Mode 0555 lets the directory be entered and listed, but no file be created in it.
  chmod("locked", 0555);
  const ProgramResult result = runPrepareProgram({"art.ans", "locked"});
  // Write permission comes back before the checks, since entries of a directory without it cannot
  // be removed.
  chmod("locked", 0755);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "tavik-prepare: locked/ART-P01.ANS: Permission denied\n");
}

// Each directory below holds something other than a regular file under the name the page would
// get. The run must refuse it with the reason, and neither follow it nor wait on it.
TEST(PrepareProgram, RefusesAnythingButARegularFileAtAPageName) {
  ScratchDir scratch;
  scratch.write("art.ans", "A");
  scratch.write("elsewhere", "keep");
  fs::create_directories("link");
  // A link's target is resolved from the link's own directory, so this one leads to the
  // "elsewhere" file written above.
  fs::create_symlink("../elsewhere", "link/ART-P01.ANS");
  fs::create_directories("dangling");
  // Nothing exists at the target; writing through this link would create "made", which the end of
  // the test looks for.
  fs::create_symlink("../made", "dangling/ART-P01.ANS");
  fs::create_directories("device");
  fs::create_symlink("/dev/null", "device/ART-P01.ANS");
  fs::create_directories("fifo");
  // Nobody reads this FIFO, so a plain open for writing would block.
  ASSERT_EQ(mkfifo("fifo/ART-P01.ANS", 0666), 0);
  fs::create_directories("read-fifo");
  ASSERT_EQ(mkfifo("read-fifo/ART-P01.ANS", 0666), 0);
  // With a reader attached, opening for writing succeeds at once, so this case shows that the
  // refusal does not depend on the open failing. O_NONBLOCK lets this side open without a writer,
  // and it stays open until after the loop.
  const int reader = open("read-fifo/ART-P01.ANS", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const struct {
    const char* directory;
    const char* reason;
  } cases[] = {
      {"link", "Is a symbolic link, which is not followed"},
      {"dangling", "Is a symbolic link, which is not followed"},
      {"device", "Is a symbolic link, which is not followed"},
      {"fifo", "Is not a regular file"},
      {"read-fifo", "Is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const std::string page = c.directory + std::string("/ART-P01.ANS");
    // The run goes on another thread so that this one can stop waiting for it; get() below still
    // waits for its end.
    auto run = std::async(std::launch::async, [&] {
      return runPrepareProgram({"art.ans", c.directory});
    });
    // A FIFO without a reader would hold the run for good: one is opened after
    // the bounded wait, so that the run ends either way.
    if (run.wait_for(20s) != std::future_status::ready) {
      ADD_FAILURE() << "the run did not end within 20 s";
      // Opening the read end releases a writer that is blocked in its open, for the two FIFO
      // cases.
      close(open(page.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    const ProgramResult result = run.get();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "tavik-prepare: " + page + ": " + c.reason + "\n");
  }
  close(reader);
  // The link's target keeps its bytes, and nothing was created through the dangling link.
  EXPECT_EQ(scratch.read("elsewhere"), "keep");
  EXPECT_FALSE(scratch.exists("made"));
}

TEST(PrepareProgram, AFileSizeLimitFailsThePageItCuts) {
  ScratchDir scratch;
  // Page 1 plain, about 2 KiB; page 2 a change of colours at every glyph,
  // about 40 KiB: a limit between the two cuts page 2.
  std::string art(22, '\n');
  // The 22 line feeds put "plain" on row 23, the last of page 1, so the 23 coloured rows after it
  // are exactly page 2.
  art += "plain\r\n";
  for (int row = 0; row < 23; ++row) {
    for (int column = 0; column < 79; ++column) art += column % 2 == 0 ? "\033[31mx" : "\033[32my";
    art += "\r\n";
  }
  scratch.write("art.ans", art);
  // An old second page, longer than the new one, stands in the way; a write begun in place would
  // damage it.
  scratch.write("old/ART-P02.ANS", std::string(100000, 'o'));
  // The shell counts ulimit -f in blocks of 512 or 1024 bytes. Either way 1 is below page 1's 2
  // KiB, and 16, at 8 or 16 KiB, lies between the two pages.
  const struct {
    const char* setup;
    const char* directory;
    const char* output;
    const char* failed;
  } cases[] = {
      {"ulimit -f 1", "new", "", "new/ART-P01.ANS"},
      {"ulimit -f 16", "old", "old/ART-P01.ANS\n", "old/ART-P02.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    fs::create_directories(c.directory);
    const ProgramResult result = runPrepareProgram({"art.ans", c.directory}, c.setup);
    EXPECT_EQ(result.status, 1);
    // Pages finished before the failing one stay listed: in "old" the first page is named and the
    // second is not.
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, "tavik-prepare: " + std::string(c.failed) + ": File too large\n");
    // A page that cannot be written whole leaves what stood there: nothing,
    // or the old page.
    EXPECT_EQ(scratch.read(c.failed),
              std::string(c.directory) == "old" ? std::string(100000, 'o') : "<missing>");
    for (const std::string& page : linesOf(result.output)) EXPECT_TRUE(isPage(scratch.read(page)));
  }
}

TEST(PrepareProgram, AFullStandardOutputFailsTheRun) {
  ScratchDir scratch;
  // The glyph goes to row 30, past the 23 rows of page 1, so the picture makes two pages.
  scratch.write("art.ans", "\033[30HA");
  for (const char* argument : {"art.ans", "--help", "--version"}) {
    SCOPED_TRACE(argument);
    // Writes to /dev/full fail with "No space left on device". Help and version text must report
    // that as a list of pages does.
    const ProgramResult result = runPrepareProgram({argument}, "exec >/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "tavik-prepare: standard output: No space left on device\n");
  }
  for (const char* page : {"ART-P01.ANS", "ART-P02.ANS"}) {
    EXPECT_TRUE(isPage(scratch.read(page)))
        << page << ": the pages whose names were lost are whole";
  }
}

TEST(PrepareProgram, EndlessDataEndsAndAPipeIsReadWhole) {
  ScratchDir scratch;
  // The 30 line feeds put the text on row 31, which is row 31 - 23 = 8 of page 2.
  scratch.write("art.ans", std::string(30, '\n') + "piped");
  // /dev/zero draws blank cells down to row 9999, then changes nothing; rows
  // of blanks make no page but the one a picture of nothing has. The CPU time
  // limit bounds the wait should the run not end.
  const ProgramResult zero = runPrepareProgram({"/dev/zero"}, "ulimit -t 20");
  EXPECT_EQ(zero.status, 0);
  EXPECT_EQ(zero.output, "ZERO-P01.ANS\n");
  // The limit is 64 MiB in a row without a change: 67960832 - 67108864 leaves 851968 bytes read
  // before that stretch.
  EXPECT_EQ(zero.errors,
            "tavik-prepare: /dev/zero: stopped reading after 67960832 bytes, the last 67108864 of "
            "which changed nothing\n");
  // The picture comes through a pipe, which cannot be sought in, and /dev/stdin gives the pages
  // the name STDIN.
  std::string script = "cat art.ans | '";
  script += tavikPrepareBinary();
  script += "' /dev/stdin";
  const ProgramResult piped = runBinary("/bin/sh", {"-c", script});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, "STDIN-P01.ANS\nSTDIN-P02.ANS\n");
  EXPECT_EQ(piped.errors, "");
  EXPECT_NE(scratch.read("STDIN-P02.ANS").find("\033[8;1H\033[0;37;40mpiped "), std::string::npos);
}

// "-" is standard input, read from where it stands, whatever it is; its pages
// are named STDIN unless --name names them, as it may those of a named pipe.
TEST(PrepareProgram, ReadsStandardInputAndNamesThePagesOfAPipe) {
  // A SAUCE record of 40 columns ends the data: read from its start, the data
  // would put XYZ first; read past its end, bytes of the record on row 2.
  const std::string sauce = sauceRecord(40);
  const std::string wide = "\033[1;1H\033[0;37;40m" + std::string(40, 'A') + std::string(39, ' ');
  const std::string piped = "\033[1;1H\033[0;37;40mpiped ";
  // The FIFO "in" fed with the picture in the background.
  const std::string fed = "mkfifo in && { cat art.ans >in & }";
  const struct {
    std::string setup;
    std::vector<std::string> arguments;
    const char* out;
    std::string firstRow;
  } cases[] = {
      {"exec <art.ans", {"-"}, "STDIN-P01.ANS\n", piped},
      {fed + " && exec <in", {"--bbs", "--", "-", "out"}, "out/STDIN-P01.BBS\n", piped},
      {fed + " && exec <in",
       {"--name=Main Menu.ans", "-", "out"},
       "out/MAIN MENU-P01.ANS\n",
       piped},
      {fed, {"-t", "out", "--name", "menu", "in"}, "out/MENU-P01.ANS\n", piped},
      {"exec <sauced.ans && dd bs=3 count=1 of=/dev/null 2>/dev/null",
       {"-"},
       "STDIN-P01.ANS\n",
       wide + "\r\n\033[2;1H\033[0;37;40mAAAAA "},
      {"", {"./-"}, "./--P01.ANS\n", piped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup + " " + c.arguments.back());
    ScratchDir scratch;
    scratch.write("art.ans", "piped\r\n");
    scratch.write("-", "piped\r\n");
    scratch.write("sauced.ans", "XYZ" + std::string(45, 'A') + sauce);
    const ProgramResult result = runPrepareProgram(c.arguments, c.setup);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.out);
    EXPECT_EQ(result.errors, "");
    std::string page = linesOf(result.output).empty() ? "" : linesOf(result.output)[0];
    if (page.ends_with(".BBS")) page.replace(page.size() - 3, 3, "ANS");
    EXPECT_TRUE(scratch.read(page).starts_with(c.firstRow)) << scratch.read(page);
  }
}

// A folder's pictures are read as its walk found them: a name changed into a
// link out of the folder while the run waits for another picture is not read.
TEST(PrepareProgram, ReadsTheFilesOfAFolderThatItsWalkFound) {
  ScratchDir scratch;
  scratch.write("art/a.ans", "a");
  scratch.write("art/one.ans", "1");
  fs::create_symlink("one.ans", "art/b.ans");
  scratch.write("secret/key", "SECRET");
  ASSERT_EQ(mkfifo("first.ans", 0600), 0);
  StartedProgram run(tavikPrepareBinary(), {"-j", "1", "-t", "out", "first.ans", "art"});
  // The FIFO opens for writing once the run, its folder walked, reads it.
  int feed = -1;
  ASSERT_TRUE(waitFor([&] { return (feed = open("first.ans", O_WRONLY | O_NONBLOCK)) >= 0; }));
  for (const char* name : {"art/a.ans", "art/b.ans"}) {
    fs::remove(name);
    fs::create_symlink("../secret/key", name);
  }
  close(feed);
  const ProgramResult result = run.finish(std::chrono::seconds(20));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "out/FIRST-P01.ANS\nout/ONE-P01.ANS\n");
  EXPECT_EQ(result.errors,
            "tavik-prepare: art/a.ans: is another file than when its folder was read: not read\n"
            "tavik-prepare: art/b.ans: is another file than when its folder was read: not read\n"
            "tavik-prepare: 4 pictures, 2 pages, 0 display files, 0 pictures with losses, 2 "
            "failed\n");
  EXPECT_FALSE(scratch.exists("out/A-P01.ANS"));
  EXPECT_FALSE(scratch.exists("out/B-P01.ANS"));
}

// From the lowest memory limit at which a run is done, downwards, every run
// ends with its pages or with the one line for exhausted memory, never an
// abort, unless the program could not be started at all.
TEST(PrepareProgram, MemoryThatRunsOutEndsTheRunWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
  ScratchDir scratch;
  std::string art;
  // 12000 rows are more than the 9999 that are kept, so a finished run always has the same,
  // largest number of pages.
  for (int row = 1; row <= 12000; ++row) art += "row " + std::to_string(row) + "\r\n";
  scratch.write("tall.ans", art);
  fs::create_directory("pages");
  const auto runUnder = [](long kib) {
    return runPrepareProgram({"tall.ans", "pages"}, "ulimit -v " + std::to_string(kib));
  };
  const auto done = [](const ProgramResult& result) {
    // 9999 rows at 23 a page fill 434 pages and leave 17 rows for one more: 435. A status of 0
    // with fewer pages does not count as done.
    return result.status == 0 && linesOf(result.output).size() == 435;
  };
  const long high = lowestMemoryLimit(runUnder, done);
  // Without a limit at which a run finishes there is no range to walk down from.
  ASSERT_GT(high, 0);
  int reports = 0;
  // From 2 MiB below the lowest sufficient limit up to it, in steps of 32 KiB: 65 runs, or fewer
  // where the floor of 256 KiB cuts the range.
  for (long kib = std::max(256L, high - 2048); kib <= high; kib += 32) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const ProgramResult result = runUnder(kib);
    // The loader or the shell could not start the program: nothing of its own.
    if ((result.status == 126 || result.status == 127) &&
        !result.errors.starts_with("tavik-prepare:")) {
      continue;
    }
    // Pages named before the memory ran out must be whole, whatever the run's end.
    for (const std::string& page : linesOf(result.output)) EXPECT_TRUE(isPage(scratch.read(page)));
    if (result.status == 0) {
      EXPECT_TRUE(done(result)) << result.errors;
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_EQ(result.errors, "tavik-prepare: the memory ran out\n");
    ++reports;
  }
  // Guards against a loop that proves nothing because no run in it ever ran out of memory.
  EXPECT_GT(reports, 0) << "no limit between start and finish was met";
}

// `megabytes` MiB of art: coloured rows of 79 glyphs laid out by line ends.
void writeArt(const std::string& name, int megabytes, std::size_t& rows) {
  // One block of exactly 1 MiB is built and written `megabytes` times; `rows` returns the number
  // of rows in the whole file.
  std::string block;
  rows = 0;
  // A row takes 95 bytes, so stopping within 200 bytes of the end never overshoots the block and
  // the resize below can only lengthen it. One block holds 11036 rows.
  while (block.size() < (1u << 20) - 200) {
    // Foreground, background and glyph change at different paces, so a row's look repeats only
    // after 192 rows.
    block += "\033[1;3" + std::to_string(rows % 8) + ";4" + std::to_string(rows / 8 % 8) + "m" +
             std::string(79, static_cast<char>(0xB0 + rows % 3)) + "\033[0m\r\n";
    ++rows;
  }
  // Carriage returns fill the block up without making rows.
  block.resize(1u << 20, '\r');
  std::ofstream out(name, std::ios::binary);
  for (int i = 0; i < megabytes; ++i)
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  // The padding makes no rows, so the total is a plain multiple: 100 blocks of 11036 rows give
  // 1103600.
  rows *= static_cast<std::size_t>(megabytes);
}

TEST(PrepareProgram, HundredMegabytesInTheMemoryOfOne) {
  ScratchDir scratch;
  std::size_t smallRows = 0, largeRows = 0;
  writeArt("small.ans", 1, smallRows);
  writeArt("large.ans", 100, largeRows);
  // Shows that the large file was written whole before the runs are measured.
  ASSERT_EQ(fs::file_size("large.ans"), 100u << 20);
  fs::create_directories("small");
  fs::create_directories("large");
  const ProgramResult small = runPrepareProgram({"small.ans", "small"});
  const ProgramResult large = runPrepareProgram({"large.ans", "large"});
  ASSERT_EQ(small.status, 0) << small.errors;
  ASSERT_EQ(large.status, 0) << large.errors;
  // All rows past the limit are counted although they are not kept: 1103600 - 9999 = 1093601.
  EXPECT_EQ(large.errors, "tavik-prepare: large.ans: dropped " + std::to_string(largeRows - 9999) +
                              " rows past row 9999\n");
  EXPECT_EQ(linesOf(large.output).size(), 435u);
  // Both files start with the same block, and its 11036 rows already cover the 9999 that are kept,
  // so the last pages agree.
  EXPECT_EQ(scratch.read("large/LARGE-P435.ANS"), scratch.read("small/SMALL-P435.ANS"));
  // The peaks are in KiB, so a hundred times the input may cost 4 MiB more at most.
  EXPECT_LE(large.peakKiB, small.peakKiB + 4 * 1024)
      << "peak KiB: 1 MB " << small.peakKiB << ", 100 MB " << large.peakKiB;
}

TEST(PrepareProgram, PagesPipedIntoTavikConvert) {
  ScratchDir scratch;
  std::string art;
  for (int row = 1; row <= 30; ++row) {
    // Thirty bold rows, the colour being the row modulo 8: rows 1 to 23 make the first page and
    // rows 24 to 30 the second.
    art += "\033[1;3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + "\033[0m\r\n";
  }
  scratch.write("art.ans", art);
  // In steps: g++ 12 misjudges "'" + a returned string as an overlapping copy.
  std::string script = "'";
  script += tavikPrepareBinary();
  // The empty IFS and -r hand each path on unchanged, with its blanks and backslashes.
  script += "' art.ans | while IFS= read -r page; do '";
  script += tavikBinary();
  script += "' \"$page\"; done";
  const ProgramResult result = runBinary("/bin/sh", {"-c", script});
  EXPECT_EQ(result.status, 0);
  // The full stops are those of "Done.", one for each run of tavik, so two mean both pages
  // converted.
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '.'), 2) << result.output;
  // Bold red becomes C and bold green A. Row 24 has colour 24 % 8 = 0, bold black, hence the 8
  // that opens the second page.
  EXPECT_TRUE(scratch.read("ART-P01.BBS").starts_with("@X0Crow 1\r\n@X0Arow 2\r\n"))
      << scratch.read("ART-P01.BBS");
  EXPECT_TRUE(scratch.read("ART-P02.BBS").starts_with("@X08row 24\r\n"));
}

TEST(PrepareProgram, APackConvertsInOneRunAndAFailingPictureStopsNoOther) {
  ScratchDir scratch;
  scratch.write("art/a.ans", "\033[1;33mA");
  scratch.write("art/sub/c.asc", "C\033[4m");
  // A link to nothing: it is found in the directory as a picture but cannot be opened.
  fs::create_symlink("gone", "art/b.ans");
  // The failure and the loss are reported in the order of the paths whatever the job count. -q
  // drops the loss and the summary but keeps the failure.
  const struct {
    std::vector<std::string> options;
    const char* out;
    const char* err;
  } cases[] = {
      {{},
       "out/A-P01.ANS\nout/sub/C-P01.ANS\n",
       "tavik-prepare: art/b.ans: No such file or directory\n"
       "tavik-prepare: art/sub/c.asc: did not act on SGR 4 (1)\n"
       "tavik-prepare: 3 pictures, 2 pages, 0 display files, 1 picture with losses, 1 failed\n"},
      {{"--bbs", "-j", "2"},
       "out/A-P01.BBS\nout/sub/C-P01.BBS\n",
       "tavik-prepare: art/b.ans: No such file or directory\n"
       "tavik-prepare: art/sub/c.asc: did not act on SGR 4 (1)\n"
       "tavik-prepare: 3 pictures, 2 pages, 2 display files, 1 picture with losses, 1 failed\n"},
      {{"--bbs", "-q"},
       "out/A-P01.BBS\nout/sub/C-P01.BBS\n",
       "tavik-prepare: art/b.ans: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // Starts each case without output, so files from the case before cannot satisfy it.
    fs::remove_all("out");
    std::vector<std::string> arguments = c.options;
    for (const char* argument : {"-t", "out", "art"}) arguments.push_back(argument);
    const ProgramResult result = runPrepareProgram(arguments);
    // One failed picture makes the status 1 although the other two were prepared and listed.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, c.out);
    EXPECT_EQ(result.errors, c.err);
    // The page is there with --bbs as well, even though the list then names its display file.
    EXPECT_TRUE(isPage(scratch.read("out/sub/C-P01.ANS")));
  }
  EXPECT_EQ(scratch.read("out/A-P01.BBS"), "@X0EA\r\n");
  EXPECT_FALSE(scratch.exists("EDIT1.TMP"));
  EXPECT_FALSE(scratch.exists("out/EDIT1.TMP"));
}

TEST(PrepareProgram, PageNamesItCanMakeAndList) {
  ScratchDir scratch;
  // With ".ans" the name has 255 bytes, the usual longest on Linux. The page's name is cut to 246
  // letters, which with the 8 of "-P01.ANS" makes 254.
  const std::string longName(251, 'a');
  for (const std::string& name :
       {longName + ".ans", std::string("-x.ans"), std::string(".hidden.ans")}) {
    scratch.write(name, "x");
  }
  // After "--" a leading dash is no option, and the listed "./" keeps the page from being taken
  // for one by the next program. A leading dot becomes an underscore, and an empty name is shown
  // in quotes.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {{longName + ".ans"},
       0,
       std::string(246, 'A') + "-P01.ANS\n",
       "tavik-prepare: " + longName +
           ".ans: its name is too long for the names of pages: they "
           "are named " +
           std::string(246, 'A') + "-P01.ANS...\n"},
      {{"--", "-x.ans"}, 0, "./-X-P01.ANS\n", ""},
      {{".hidden.ans"}, 0, "_HIDDEN-P01.ANS\n", ""},
      {{""}, 1, "", "tavik-prepare: '': No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const ProgramResult result = runPrepareProgram(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.out);
    EXPECT_EQ(result.errors, c.err);
    for (const std::string& page : linesOf(result.output)) EXPECT_TRUE(isPage(scratch.read(page)));
  }
}

TEST(PrepareProgram, AListNobodyReadsFailsTheRunWithAMessage) {
  ScratchDir scratch;
  scratch.write("art/a.ans", "a");
  scratch.write("art/b.ans", "b");
  // With one job the pictures go in order: a.ans is written, its name cannot be listed, and b.ans
  // must then not be started. The run has to outlive the broken pipe to report it with status 1.
  const ProgramResult result =
      runPrepareProgram({"-j", "1", "-t", "out", "art"}, {}, Output::kReaderGone);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "tavik-prepare: standard output: Broken pipe\n");
  EXPECT_TRUE(isPage(scratch.read("out/A-P01.ANS")));
  EXPECT_FALSE(scratch.exists("out/B-P01.ANS")) << "no picture is started after the list is lost";
}

// A signal ends a run of many pictures as it ends any program, even while a
// picture waits for its data (a FIFO nobody writes to), but only once no
// file is half in its place: every page is whole, and no hidden name stays.
TEST(PrepareProgram, ASignalEndsARunOfManyPicturesWithEveryFileWhole) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ScratchDir scratch;
    // Opening a FIFO for reading waits for a writer, so this picture holds one of the two jobs
    // until the signal comes.
    ASSERT_EQ(mkfifo("waits.ans", 0600), 0);
    scratch.write("a.ans", "a");
    StartedProgram run(tavikPrepareBinary(), {"-j", "2", "-t", "out", "waits.ans", "a.ans"});
    // Waiting for the other picture's page makes the signal arrive when one picture is done and
    // the other is stuck.
    ASSERT_TRUE(waitFor([&] { return scratch.exists("out/A-P01.ANS"); }))
        << "the second picture was not prepared";
    ASSERT_EQ(kill(run.pid(), signal), 0);
    const ProgramResult result = run.finish(std::chrono::seconds(10));
    // The status a shell gives for death by a signal: 130 for SIGINT, 143 for SIGTERM.
    EXPECT_EQ(result.status, 128 + signal);
    EXPECT_TRUE(isPage(scratch.read("out/A-P01.ANS")));
    for (const auto& entry : fs::directory_iterator("out")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tavik-")) << entry.path();
    }
  }
}

// Every page and display file in `directory` is whole, and no hidden file of
// a replacement is left there.
void expectEveryFileWhole(const fs::path& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename();
    EXPECT_FALSE(name.starts_with(".tavik-")) << name;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (name.ends_with(".ANS")) {
      EXPECT_TRUE(isPage(bytes)) << name;
    } else if (name.ends_with(".BBS")) {
      EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
    }
  }
}

// The thread that writes the list may be stuck on a reader that never reads
// (a pipe nobody empties) while a picture waits for its data: a signal still
// ends the run, with the signal's status, once no file is being written.
TEST(PrepareProgram, ASignalEndsARunWhoseListNobodyReads) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir scratch;
    // The list of these outgrows the smallest pipe many times over.
    constexpr int kPictures = 40;
    for (int index = 0; index < kPictures; ++index) {
      scratch.write("art/" + std::string(120, 'a') + std::to_string(index) + ".ans", "x");
    }
    ASSERT_EQ(mkfifo("waits.ans", 0600), 0);
    int list[2];
    ASSERT_EQ(pipe(list), 0);
    fcntl(list[1], F_SETPIPE_SZ, 4096);
    StartedProgram run(tavikPrepareBinary(), {"--bbs", "-j", "8", "-t", "out", "art", "waits.ans"},
                       {.setup = "ulimit -c 0", .outputFd = list[1]});
    close(list[1]);
    ASSERT_TRUE(waitFor([&] {
      return fs::exists("out") && std::distance(fs::directory_iterator("out"),
                                                fs::directory_iterator()) == 2 * kPictures;
    })) << "the pictures were not prepared";
    ASSERT_EQ(kill(run.pid(), signal), 0);
    EXPECT_EQ(run.finish(10s).status, 128 + signal);
    close(list[0]);
    expectEveryFileWhole("out");
  }
}

// A signal the run was started with ignored (nohup, a job in the background
// of a script) stays ignored: the run goes on to its end.
TEST(PrepareProgram, SignalsIgnoredAtTheStartStayIgnored) {
  ScratchDir scratch;
  ASSERT_EQ(mkfifo("waits.ans", 0600), 0);
  scratch.write("a.ans", "a");
  StartedProgram run(tavikPrepareBinary(), {"-j", "2", "-t", "out", "waits.ans", "a.ans"},
                     {.setup = "trap '' HUP INT"});
  ASSERT_TRUE(waitFor([&] { return scratch.exists("out/A-P01.ANS"); }))
      << "the second picture was not prepared";
  ASSERT_EQ(kill(run.pid(), SIGHUP), 0);
  ASSERT_EQ(kill(run.pid(), SIGINT), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(run.running()) << "a signal ignored at the start ended the run";
  const int fifo = open("waits.ans", O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  EXPECT_EQ(write(fifo, "w", 1), 1);
  close(fifo);
  const ProgramResult result = run.finish(10s);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, "out/WAITS-P01.ANS\nout/A-P01.ANS\n");
}

// Standard streams closed at the start (`>&-`): no file of the run takes
// their numbers, so nothing meant for them lands in a page or a display
// file, and the run goes as with the streams open.
TEST(PrepareProgram, ClosedStandardStreamsTakeNoFileOfTheRun) {
  ScratchDir scratch;
  // Each picture has a line to say: a cell past column 79.
  for (int index = 0; index < 200; ++index) {
    scratch.write("art/p" + std::to_string(index) + ".ans",
                  "\033[3" + std::to_string(index % 8) + "m" + std::string(80, 'a' + index % 26));
  }
  const std::vector<std::string> arguments{"--bbs", "-j", "8", "-t", "out", "art"};
  const ProgramResult open = runPrepareProgram(arguments);
  ASSERT_EQ(open.status, 0) << open.errors;
  fs::rename("out", "open");
  const struct {
    const char* closing;
    bool errorsShown;
  } cases[] = {{"exec >&-", true}, {"exec <&- >&- 2>&-", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closing);
    fs::remove_all("out");
    const ProgramResult closed = runPrepareProgram(arguments, c.closing);
    ASSERT_EQ(closed.status, 0) << closed.errors;
    EXPECT_EQ(closed.errors, c.errorsShown ? open.errors : "");
    std::vector<std::string> differing;
    std::ptrdiff_t files = 0;
    for (const auto& entry : fs::directory_iterator("open")) {
      ++files;
      if (scratch.read("out" / entry.path().filename()) != scratch.read(entry.path())) {
        differing.push_back(entry.path().filename());
      }
    }
    EXPECT_EQ(differing, std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), files);
  }
}

TEST(PrepareProgram, ShowsProgressOnlyOnATerminal) {
  ScratchDir scratch;
  for (const char* name : {"a.ans", "b.ans", "c.ans"})
    scratch.write(std::string("art/") + name, "x");
  const std::vector<std::string> arguments{"-t", "out", "art"};
  const std::string summary =
      "tavik-prepare: 3 pictures, 3 pages, 0 display files, 0 pictures with losses, 0 failed";
  const ProgramResult piped = runPrepareProgram(arguments);
  EXPECT_EQ(piped.errors, summary + "\n");
  const ProgramResult shown = runWithErrorsOnATerminal(tavikPrepareBinary(), arguments);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.output, piped.output);
  // Redrawn in place from the start of the line, then taken away before the
  // summary, which the terminal ends with CR LF.
  for (const char* line : {"\r0/3 pictures, 0 pages, [0-9]+:[0-9]{2}  art/a\\.ans\033\\[K",
                           "\r2/3 pictures, 2 pages, [0-9]+:[0-9]{2}  art/c\\.ans\033\\[K"}) {
    EXPECT_TRUE(std::regex_search(shown.errors, std::regex(line))) << shown.errors;
  }
  // The second run finds the pages of the first and leaves them as they are.
  EXPECT_TRUE(shown.errors.ends_with("\r\033[K" + summary + ", 3 files unchanged\r\n"))
      << shown.errors;
  const ProgramResult quiet =
      runWithErrorsOnATerminal(tavikPrepareBinary(), {"-q", "-t", "out", "art"});
  EXPECT_EQ(quiet.errors, "");
  const ProgramResult one = runWithErrorsOnATerminal(tavikPrepareBinary(), {"art/a.ans", "out"});
  EXPECT_EQ(one.errors, "") << "no progress for one picture";
}

// Runs `tavik-prepare PICTURE` piped into tavik, one run per page, as users
// do; prints each page's path, and fails at the first page tavik refuses.
ProgramResult prepareAndConvert(const std::string& picture) {
  std::string script = "'";
  script += tavikPrepareBinary();
  // The picture's name arrives as $1 instead of being pasted into the script, so quotes,
  // semicolons and control bytes in it are never parsed by the shell.
  script += "' \"$1\" | while IFS= read -r page; do printf '%s\\n' \"$page\"; '";
  script += tavikBinary();
  script += "' \"$page\" >/dev/null || exit 1; done";
  // The second "sh" fills $0, which makes the picture $1. The status is that of the loop, the
  // pipeline's last command, so it tells of tavik; a failure to prepare shows as missing page
  // names.
  return runBinary("/bin/sh", {"-c", script, "sh", picture});
}

TEST(PrepareProgram, PagesOfAnyPictureNameConvertThroughTavik) {
  // Letters turn to capitals, and bytes that are unsuitable in a page name each become one
  // underscore: in the longest case ESC and "]" give the first two, BEL, ESC and "[" the last
  // three.
  const struct {
    const char* picture;
    const char* page;
  } cases[] = {
      {"pic[1].ans", "PIC_1_-P01"},
      {"a,b.ans", "A_B-P01"},
      {"x=y.ans", "X_Y-P01"},
      {"p+q;r.ans", "P_Q_R-P01"},
      {"c:d.ans", "C_D-P01"},
      {"del\x7f.ans", "DEL_-P01"},
      {"a\033]0;PWNED\a\033[2J.ans", "A__0_PWNED___2J-P01"},
      {" lead.ans", "_LEAD-P01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    ScratchDir scratch;
    scratch.write(c.picture, "\033[1;31mart\r\n");
    const ProgramResult result = prepareAndConvert(c.picture);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, c.page + std::string(".ANS\n"));
    // Finding the display file under the page's name shows that tavik took the name literally;
    // bold red gives the 0C.
    EXPECT_EQ(scratch.read(c.page + std::string(".BBS")), "@X0Cart\r\n");
  }
}

TEST(PrepareProgram, FuzzSeedsAndKeptInputsArePrepared) {
  int replayed = 0;
  for (const char* directory : {"fuzz/corpus_prepare", "fuzz/regressions"}) {
    const fs::path path = fs::path(sourceDir()) / directory;
    // Either directory may be absent; the count at the end still demands that something was
    // replayed.
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      // Notes in .md files are no inputs, and of the regressions only the .art files are pictures
      // for this program.
      if (entry.path().extension() == ".md" ||
          (directory == std::string("fuzz/regressions") && entry.path().extension() != ".art")) {
        continue;
      }
      SCOPED_TRACE(entry.path().string());
      ScratchDir scratch;
      const ProgramResult result = runPrepareProgram({entry.path().string()});
      // Whatever the bytes are, a picture that can be read is prepared with status 0; losses are
      // messages, not failures.
      EXPECT_EQ(result.status, 0) << result.errors;
      for (const std::string& page : linesOf(result.output))
        EXPECT_TRUE(isPage(scratch.read(page)));
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace tavik
