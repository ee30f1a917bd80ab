// tavik-prepare over folders, as a board's operator runs it again and again:
// no picture of the run and no file of the user's is ever written over or
// removed, pages go only where they belong, files that keep their bytes stay
// as they are, and what no picture makes any more is named, or removed when
// asked. The moments in the middle of a run come from holding it at a write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/held_at_write.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// Every file and link below `directory`, by its path there, with its bytes
// (a link as "-> TARGET").
std::map<std::string, std::string> filesBelow(const fs::path& directory) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = entry.path().lexically_relative(directory).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  return files;
}

std::vector<std::string> namesOf(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// The page of `art` and its display file, as a run with nothing in its way
// writes them.
std::pair<std::string, std::string> pageOf(const std::string& art) {
  ScratchDir scratch;
  scratch.write("art.ans", art);
  runPrepareProgram({"--bbs", "art.ans"});
  return {scratch.read("ART-P01.ANS"), scratch.read("ART-P01.BBS")};
}

struct Inode {
  ino_t inode;
  std::int64_t modified;
  friend bool operator==(const Inode&, const Inode&) = default;
};
Inode inodeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return {status.st_ino, status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec};
}

TEST(PrepareFolders, RunsAgainOverTheirFoldersKeepWhatIsNotTheirs) {
  const std::string x = "\033[1;33mx\r\n", y = "\033[1;36my\r\n";
  const struct Case {
    const char* what;
    std::function<void()> before;  // the runs and changes before the run checked
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    std::vector<std::string> art, boards;  // the files of art/ and boards/ afterwards
  } cases[] = {
      {"the operands swapped by mistake: pages are passed over, and a run of nothing but pages "
       "is a usage error",
       [] {
         runPrepareProgram({"--bbs", "-t", "boards", "art"});
       },
       {"--bbs", "boards", "art"},
       2,
       "tavik-prepare: every picture of the sources is a page of this program already; in the "
       "form 'tavik-prepare SOURCE DIRECTORY' the pages' DIRECTORY comes last\n"
       "Try 'tavik-prepare --help' for more information.\n",
       {"x.ans", "x.asc"},
       {"X-P01.ANS", "X-P01.BBS", "X_ASC-P01.ANS", "X_ASC-P01.BBS"}},
      {"a page among the pictures is passed over with a line",
       [] {
         runPrepareProgram({"--bbs", "-t", "boards", "art"});
         fs::copy_file("boards/X-P01.ANS", "art/old-p01.ans");
       },
       {"--bbs", "-t", "boards", "art"},
       0,
       "tavik-prepare: art/old-p01.ans: is a page of this program already: passed over\n"
       "tavik-prepare: art/x.asc: its pages are named X_ASC-P01.ANS..., since a picture before "
       "it in the run takes X-P01.ANS... in boards\n"
       "tavik-prepare: 3 pictures, 2 pages, 2 display files, 0 pictures with losses, 0 failed, "
       "1 passed over as pages, 4 files unchanged\n",
       {"old-p01.ans", "x.ans", "x.asc"},
       {"X-P01.ANS", "X-P01.BBS", "X_ASC-P01.ANS", "X_ASC-P01.BBS"}},
      {"what no picture makes any more is named",
       [] {
         runPrepareProgram({"--bbs", "-t", "boards", "art"});
         fs::remove("art/x.ans");
       },
       {"--bbs", "-t", "boards", "art"},
       0,
       "tavik-prepare: boards: 2 files that no picture of the run makes any more (--delete "
       "removes them): X_ASC-P01.BBS X_ASC-P01.ANS\n",
       {"x.asc"},
       {"X-P01.ANS", "X-P01.BBS", "X_ASC-P01.ANS", "X_ASC-P01.BBS"}},
      {"--delete removes it, and only the pages of this program",
       [] {
         runPrepareProgram({"--bbs", "-t", "boards", "art"});
         fs::remove("art/x.ans");
         std::ofstream("boards/MINE-P01.ANS") << "my own art\r\n";
       },
       {"--bbs", "--delete", "-t", "boards", "art"},
       0,
       "tavik-prepare: boards: removed 2 files that no picture of the run makes any more: "
       "X_ASC-P01.BBS X_ASC-P01.ANS\n",
       {"x.asc"},
       {"MINE-P01.ANS", "X-P01.ANS", "X-P01.BBS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("art/x.ans", x);
    scratch.write("art/x.asc", y);
    c.before();
    const ProgramResult result = runPrepareProgram(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(namesOf(filesBelow("art")), c.art);
    EXPECT_EQ(namesOf(filesBelow("boards")), c.boards);
    EXPECT_EQ(scratch.read("art/x.asc"), y);
  }
}

TEST(PrepareFolders, FilesThatHoldTheirBytesAlreadyAreLeftAsTheyAre) {
  ScratchDir scratch;
  scratch.write("art/x.ans", "\033[1;33mx\r\n");
  scratch.write("art/y.ans", "\033[1;36my\r\n");
  ASSERT_EQ(runPrepareProgram({"--bbs", "-t", "boards", "art"}).status, 0);
  const Inode page = inodeOf("boards/X-P01.ANS"), display = inodeOf("boards/X-P01.BBS");
  scratch.write("art/y.ans", "\033[1;32mY\r\n");
  const ProgramResult again = runPrepareProgram({"--bbs", "-t", "boards", "art"});
  EXPECT_EQ(again.errors,
            "tavik-prepare: 2 pictures, 2 pages, 2 display files, 0 pictures with losses, 0 "
            "failed, 2 files unchanged\n");
  EXPECT_EQ(inodeOf("boards/X-P01.ANS"), page);
  EXPECT_EQ(inodeOf("boards/X-P01.BBS"), display);
  EXPECT_EQ(scratch.read("boards/Y-P01.BBS"), "@X0AY\r\n");
}

// The pictures of the run, found in a folder or named, stand at the names
// of another picture's pages: they are never written over or removed, and
// that picture's pages take another name.
TEST(PrepareFolders, NoPictureOfTheRunIsWrittenOverOrRemoved) {
  const struct {
    std::vector<std::string> arguments;
    std::string out, directory;
  } cases[] = {
      {{"-t", "art", "art"}, "art/X-P01-P01.ANS\nart/X-P02-P01.ANS\nart/X_ANS-P01.ANS\n", "art"},
      {{"-t", "art", "art/X-P02.ANS", "art/x.ans"},
       "art/X-P02-P01.ANS\nart/X_ANS-P01.ANS\n",
       "art"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    ScratchDir scratch;
    scratch.write("art/x.ans", "small\r\n");
    scratch.write("art/X-P01.ANS", "my art 1\r\n");
    scratch.write("art/X-P02.ANS", "my art 2\r\n");
    const ProgramResult result = runPrepareProgram(c.arguments);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, c.out);
    EXPECT_NE(result.errors.find("tavik-prepare: art/x.ans: its pages are named X_ANS-P01.ANS..., "
                                 "since X-P0"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(scratch.read("art/X-P01.ANS"), "my art 1\r\n");
    EXPECT_EQ(scratch.read("art/X-P02.ANS"), "my art 2\r\n");
  }
}

// A folder whose name starts with a blank, beside one without: the display
// file goes beside its page.
TEST(PrepareFolders, ADisplayFileGoesBesideItsPage) {
  ScratchDir scratch;
  scratch.write("x.ans", "\033[1;31mx\r\n");
  scratch.write("out/X-P01.BBS", "theirs");
  const ProgramResult result = runPrepareProgram({"--bbs", "x.ans", " out"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, " out/X-P01.BBS\n");
  EXPECT_EQ(scratch.read(" out/X-P01.BBS"), "@X0Cx\r\n");
  EXPECT_EQ(scratch.read("out/X-P01.BBS"), "theirs");
  // A folder's name is never one that tavik must take.
  scratch.write("bbs[main]/b/.keep", "");
  const ProgramResult awkward = runPrepareProgram({"-q", "--bbs", "x.ans", "bbs[main]/b"});
  EXPECT_EQ(awkward.status, 0) << awkward.errors;
  EXPECT_EQ(scratch.read("bbs[main]/b/X-P01.BBS"), "@X0Cx\r\n");
}

// Another spelling of a display file is written under that spelling, as
// tavik does: one that stands before the run, and one that another process
// makes while the run goes on.
TEST(PrepareFolders, ADisplayFileUnderAnotherLetterCaseKeepsItsSpelling) {
  ScratchDir scratch;
  scratch.write("art/x.ans", "\033[1;31mx\r\n");
  scratch.write("art/y.ans", "\033[1;32my\r\n");
  scratch.write("out/x-p01.bbs", "old");
  const ProgramResult result = runPrepareProgram({"--bbs", "-j", "1", "-t", "out", "art"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, "out/x-p01.bbs\nout/Y-P01.BBS\n");
  EXPECT_EQ(scratch.read("out/x-p01.bbs"), "@X0Cx\r\n");
  EXPECT_FALSE(scratch.exists("out/X-P01.BBS"));
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  fs::remove_all("out");
  HeldAtWrite run(
      tavikPrepareBinary(), {"--bbs", "-j", "1", "-t", "out", "art"}, "output",
      [](int fd, const std::string&) { return fd > 2; }, HeldAtWrite::When::kBefore);
  ASSERT_TRUE(run.held());
  scratch.write("out/y-p01.bbs", "made meanwhile");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(scratch.read("out/y-p01.bbs"), "@X0Ay\r\n");
  EXPECT_FALSE(scratch.exists("out/Y-P01.BBS"));
  EXPECT_EQ(scratch.read("output"), "out/X-P01.BBS\nout/y-p01.bbs\n");
}

// Two runs into one folder at once: every file is whole, one run's or the
// other's.
TEST(PrepareFolders, TwoRunsIntoOneFolderLeaveEveryFileWhole) {
  ScratchDir scratch;
  for (int picture = 0; picture < 60; ++picture) {
    std::string art;
    for (int row = 0; row < 10 + picture; ++row)
      art += "\033[1;3" + std::to_string(row % 8) + "mrow\r\n";
    scratch.write("art/p" + std::to_string(picture) + ".ans", art);
  }
  ASSERT_EQ(runPrepareProgram({"-q", "--bbs", "-t", "alone", "art"}).status, 0);
  StartedProgram first(tavikPrepareBinary(), {"-q", "--bbs", "-t", "both", "art"});
  StartedProgram second(tavikPrepareBinary(), {"-q", "--bbs", "-t", "both", "art"});
  EXPECT_EQ(first.finish(std::chrono::seconds(60)).status, 0);
  EXPECT_EQ(second.finish(std::chrono::seconds(60)).status, 0);
  EXPECT_TRUE(filesBelow("both") == filesBelow("alone"));
}

// A folder of the target swapped for a link to a folder outside it while
// the run writes there: the run goes on in the folder it opened, and
// nothing outside the target is written or removed.
TEST(PrepareFolders, AFolderSwappedForALinkMeanwhileLeadsNowhereElse) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  ScratchDir scratch;
  std::string art;
  for (int row = 1; row <= 30; ++row) art += "row " + std::to_string(row) + "\r\n";
  scratch.write("src/sub/x.ans", art);
  const std::string olderPage = pageOf("old").first;
  scratch.write("boards/sub/X-P03.ANS", olderPage);
  scratch.write("victim/X-P03.ANS", olderPage);
  const auto inSub = [](int fd, const std::string& path) {
    return fd > 2 && path.find("/boards/sub/") != std::string::npos;
  };
  HeldAtWrite run(tavikPrepareBinary(), {"-q", "-t", "boards", "src"}, "output", inSub,
                  HeldAtWrite::When::kBefore);
  ASSERT_TRUE(run.held());
  fs::rename("boards/sub", "boards/moved");
  fs::create_directory_symlink("../victim", "boards/sub");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(namesOf(filesBelow("victim")), std::vector<std::string>{"X-P03.ANS"});
  EXPECT_EQ(scratch.read("victim/X-P03.ANS"), olderPage);
  EXPECT_EQ(namesOf(filesBelow("boards/moved")),
            (std::vector<std::string>{"X-P01.ANS", "X-P02.ANS"}));
}

// A folder closed to make room for others while the run goes on, then
// swapped for a link: the pictures that need it again fail with a line that
// names it, and nothing outside the target is written.
TEST(PrepareFolders, AClosedFolderSwappedForALinkFailsItsPictures) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  ScratchDir scratch;
  for (int folder = 100; folder < 300; ++folder) {
    scratch.write("art/d" + std::to_string(folder) + "/p.ans", "x\r\n");
  }
  fs::create_directory("victim");
  const auto inTheFirst = [](int fd, const std::string& path) {
    return fd > 2 && path.find("/out/d100/") != std::string::npos;
  };
  HeldAtWrite run(tavikPrepareBinary(), {"-q", "-j", "1", "-t", "out", "art"}, "output", inTheFirst,
                  HeldAtWrite::When::kBefore);
  ASSERT_TRUE(run.held());
  fs::rename("out/d101", "out/moved");
  fs::create_directory_symlink("../victim", "out/d101");
  EXPECT_EQ(run.finish(), 1);
  EXPECT_EQ(scratch.read("output.errors"),
            "tavik-prepare: art/d101/p.ans: the folder of its pages, out/d101: Is a symbolic "
            "link, which is not followed\n");
  EXPECT_EQ(linesOf(scratch.read("output")).size(), 199u);
  EXPECT_TRUE(filesBelow("victim").empty());
  EXPECT_TRUE(filesBelow("out/moved").empty());
}

// Pages of a picture that the group or others may not read are not made
// readable to them, new or replaced.
TEST(PrepareFolders, PagesAreNoMoreReadableThanTheirPicture) {
  ScratchDir scratch;
  umask(022);
  const struct {
    mode_t picture, page;
  } cases[] = {{0644, 0644}, {0640, 0640}, {0600, 0600}, {0604, 0604}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    for (const bool replaced : {false, true}) {
      fs::remove_all("out");
      if (replaced) {
        scratch.write("out/X-P01.ANS", "old");
        scratch.write("out/X-P01.BBS", "old");
        chmod("out/X-P01.ANS", 0644);
        chmod("out/X-P01.BBS", 0644);
      }
      scratch.write("x.ans", "x\r\n");
      chmod("x.ans", c.picture);
      ASSERT_EQ(runPrepareProgram({"--bbs", "x.ans", "out"}).status, 0);
      for (const char* file : {"out/X-P01.ANS", "out/X-P01.BBS"}) {
        struct stat status {};
        ASSERT_EQ(stat(file, &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.page) << file << (replaced ? ", replaced" : ", new");
      }
    }
  }
}

// The new file of a run killed in the middle of a replacement is removed by
// the next run of either program that writes into its folder, unless a live
// run holds it.
TEST(PrepareFolders, TheFilesOfKilledRunsAreCleanedAway) {
  ScratchDir scratch;
  scratch.write("x.ans", "x\r\n");
  scratch.write("out/.tavik-0123456789", "left by a killed run");
  scratch.write("out/.tavik-abcdefghij", "held by a live run");
  scratch.write("out/.tavik-notours", "not a name of ours");
  const int held = open("out/.tavik-abcdefghij", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(runPrepareProgram({"x.ans", "out"}).status, 0);
  EXPECT_EQ(namesOf(filesBelow("out")),
            (std::vector<std::string>{".tavik-abcdefghij", ".tavik-notours", "X-P01.ANS"}));
  close(held);
  // tavik, where it looks for its display file's other spellings.
  scratch.write("PIC.ANS", "\033[1;1Hx");
  scratch.write(".tavik-0123456789", "left by a killed run");
  EXPECT_EQ(runProgram({"PIC.ANS"}).status, 0);
  EXPECT_FALSE(scratch.exists(".tavik-0123456789"));
}

// A folder of the target that cannot be made fails its pictures with a line
// that names it and the system's reason.
TEST(PrepareFolders, AFolderThatCannotBeMadeIsNamed) {
  ScratchDir scratch;
  scratch.write("art/sub/x.ans", "x");
  scratch.write("art/y.ans", "y");
  scratch.write("out/sub", "a file");
  const ProgramResult result = runPrepareProgram({"-t", "out", "art"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "out/Y-P01.ANS\n");
  EXPECT_EQ(result.errors,
            "tavik-prepare: art/sub/x.ans: the folder of its pages, out/sub: Not a directory\n"
            "tavik-prepare: 2 pictures, 1 page, 0 display files, 0 pictures with losses, 1 "
            "failed\n");
}

// A tree of more folders than the process may have open files: every
// picture is prepared, each page and display file in its folder.
TEST(PrepareFolders, MoreFoldersThanOpenFilesArePreparedEveryOne) {
  ScratchDir scratch;
  constexpr int kFolders = 1500;
  std::string expected;
  for (int folder = 0; folder < kFolders; ++folder) {
    // Built in steps: g++ 12's release build misjudges "d" + ... as
    // overlapping copies.
    std::string name = "d";
    name += std::to_string(1000 + folder);
    std::string art = "\033[1;3";
    art += std::to_string(folder % 8);
    scratch.write("art/" + name + "/p.ans", art + "m" + name);
    expected += "out/" + name + "/P-P01.BBS\n";
  }
  const ProgramResult result =
      runPrepareProgram({"-q", "--bbs", "-t", "out", "art"}, "ulimit -n 256");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors.substr(0, 400), "") << "and more";
  EXPECT_TRUE(result.output == expected);
  EXPECT_EQ(filesBelow("out").size(), 2u * kFolders);
  EXPECT_EQ(scratch.read("out/d2499/P-P01.BBS"), "@X0Ed2499\r\n");
}

// Two folders of the sources that differ only by letter case go to one
// folder on a file system that ignores it: the second picture's pages take
// another name, and nothing of the first is written over or removed.
TEST(PrepareFolders, FoldersOfOneNameWhateverTheLetterCaseAreOneFolder) {
  ScratchDir scratch;
  std::string twoPages;
  for (int row = 1; row <= 30; ++row) twoPages += "row " + std::to_string(row) + "\r\n";
  scratch.write("src/Sub/x.ans", twoPages);
  scratch.write("src/sub/x.ans", "one\r\n");
  // The same folder under two names: a bind mount, where the test may make one.
  fs::create_directories("out/Sub");
  fs::create_directories("out/sub");
  if (mount("out/Sub", "out/sub", nullptr, MS_BIND, nullptr) == 0) {
    const ProgramResult result = runPrepareProgram({"-t", "out", "src"});
    umount("out/sub");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "out/Sub/X-P01.ANS\nout/Sub/X-P02.ANS\nout/sub/X_ANS-P01.ANS\n");
    EXPECT_EQ(namesOf(filesBelow("out/Sub")),
              (std::vector<std::string>{"X-P01.ANS", "X-P02.ANS", "X_ANS-P01.ANS"}));
  }
  // On exFAT, through FUSE, where the machine has it.
  const bool exfat = system(
                         "command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse "
                         ">/dev/null && test -w /dev/fuse && command -v losetup >/dev/null") == 0;
  if (!exfat || geteuid() != 0) GTEST_SKIP() << "no exFAT through FUSE here";
  fs::remove_all("out");
  fs::create_directory("exfat");
  const int made = system(
      "truncate -s 16M image && mkfs.exfat image >/dev/null 2>&1 && "
      "loop=$(losetup -f --show image) && echo $loop > loop && mount.exfat-fuse $loop exfat "
      ">/dev/null 2>&1");
  if (made != 0) {
    system("test -f loop && losetup -d $(cat loop)");
    GTEST_SKIP() << "exFAT could not be mounted";
  }
  const ProgramResult result = runPrepareProgram({"--bbs", "-t", "exfat/out", "src"});
  const std::map<std::string, std::string> files = filesBelow("exfat/out");
  system("fusermount -u exfat; losetup -d $(cat loop)");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output,
            "exfat/out/Sub/X-P01.BBS\nexfat/out/Sub/X-P02.BBS\n"
            "exfat/out/sub/X_ANS-P01.BBS\n");
  EXPECT_EQ(namesOf(files),
            (std::vector<std::string>{"Sub/X-P01.ANS", "Sub/X-P01.BBS", "Sub/X-P02.ANS",
                                      "Sub/X-P02.BBS", "Sub/X_ANS-P01.ANS", "Sub/X_ANS-P01.BBS"}));
}

}  // namespace
}  // namespace tavik
