// The files both programs write for the user, replaced whole: a display file
// or a page is written to a new file beside it and put in its place in one
// step. Whoever looks at the name meanwhile (a reader, a second run), and
// whatever ends a run while it writes (a kill, a full disk), meets the old
// file or the new one, whole, and no file of the run's own stays behind. The
// moment in the middle of a write comes from holding the program there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/held_at_write.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// "Hi" in yellow on row 2, and its display file.
const std::string kPicture = "\033[2;3H\033[1;33mHi\r\n";
const std::string kDisplay = "\r\n@X07  @X0EHi\r\n";
// A display file of an earlier run, longer than the new one, so that the new
// bytes over it would show.
const std::string kOldDisplay = [] {
  std::string old;
  while (old.size() < 27000) old += "@X1F" + std::string(79, 'O') + "\r\n";
  return old;
}();

// The names in the current directory, in order, but the runs' output files.
std::vector<std::string> entries(const fs::path& directory = ".") {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename();
    if (!name.starts_with("output")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `path` is in the current directory, where the runs write.
bool isHere(const std::string& path) { return path.starts_with(fs::current_path().string() + "/"); }

// The write of the display file: to a file of the current directory that is
// not the work file (nor the output, nor anything of a sanitizer's).
bool isDisplayFileWrite(int fd, const std::string& path) {
  return fd > 2 && isHere(path) && !path.ends_with("/EDIT1.TMP") && !path.ends_with("/output");
}

// A terminal whose far end nobody reads, for a run whose handlers of
// SIGINT, SIGTERM and SIGHUP give the terminal back.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int fd() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(WholeFiles, ALinkAtTheDisplayFileOrAWorkFileWithOtherNamesIsRefused) {
  const struct Case {
    const char* what;
    std::function<void()> prepare;
    int status;
    const char* display;   // PIC.BBS's content afterwards; null: as the link left it
    std::string why = "";  // in the explanation of the refusal
  } cases[] = {
      {"a link to another file at the display file",
       [] { fs::create_symlink("THEIRS", "PIC.BBS"); }, 1, nullptr,
       "writing PIC.BBS: a symbolic link stands under its name, and it is not followed"},
      {"a link to nowhere yet at the display file", [] { fs::create_symlink("MADE", "PIC.BBS"); },
       1, nullptr, "writing PIC.BBS: a symbolic link stands under its name"},
      {"a link to the picture at the display file",
       [] { fs::create_symlink("PIC.ANS", "PIC.BBS"); }, 1, nullptr,
       "writing PIC.BBS: a symbolic link stands under its name"},
      {"another name of a file at the work file",
       [] { fs::create_hard_link("THEIRS", "EDIT1.TMP"); }, 1, "<missing>",
       "writing EDIT1.TMP: the file has other names (hard links), and writing it over would "
       "change them too"},
      // Replaced whole, the display file leaves its other names as they were.
      {"another name of a file at the display file",
       [] { fs::create_hard_link("THEIRS", "PIC.BBS"); }, 0, kDisplay.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    scratch.write("THEIRS", "their content");
    c.prepare();
    const bool link = fs::is_symlink("PIC.BBS");
    const ProgramResult result = runProgram({"PIC.ANS"});
    EXPECT_EQ(result.status, c.status);
    if (c.status == 1) {
      EXPECT_NE(result.output.find("\r\nPath/File access error in module MORVENT  at address "),
                std::string::npos)
          << result.output;
      EXPECT_NE(result.errors.find(c.why), std::string::npos) << result.errors;
    }
    EXPECT_EQ(scratch.read("THEIRS"), "their content");
    EXPECT_EQ(scratch.read("PIC.ANS"), kPicture);
    EXPECT_FALSE(scratch.exists("MADE"));
    if (link) {
      EXPECT_TRUE(fs::is_symlink("PIC.BBS"));
    } else {
      EXPECT_EQ(scratch.read("PIC.BBS"), c.display);
    }
  }
}

// A run held right after it wrote the new display file's bytes: meanwhile
// the name holds the old file; then the run ends, or a signal ends it, with
// the output on a file or on a terminal, whose signals the program handles.
TEST(WholeFiles, AReaderOrAKillInTheMiddleOfTheWriteMeetsAWholeDisplayFile) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  const struct {
    const char* what;
    int signal;
    bool terminal;
  } cases[] = {
      {"the run goes on", 0, false},
      {"SIGKILL", SIGKILL, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGINT", SIGINT, false},
      {"the run goes on at a terminal", 0, true},
      {"SIGINT at a terminal", SIGINT, true},
      {"SIGTERM at a terminal", SIGTERM, true},
      {"SIGHUP at a terminal", SIGHUP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    scratch.write("PIC.BBS", kOldDisplay);
    chmod("PIC.BBS", 0640);
    const PseudoTerminal terminal;
    HeldAtWrite run(tavikBinary(), {"PIC.ANS"}, "output", isDisplayFileWrite,
                    HeldAtWrite::When::kAfter, c.terminal ? terminal.fd() : -1);
    ASSERT_TRUE(run.held()) << "the display file was never written";
    EXPECT_EQ(scratch.read("PIC.BBS"), kOldDisplay) << "a reader meets the old file meanwhile";
    const int status = run.finish(c.signal);
    const std::string display = scratch.read("PIC.BBS");
    EXPECT_TRUE(display == kOldDisplay || display == kDisplay) << display.size() << " bytes";
    if (c.signal == 0) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(display, kDisplay);
      struct stat file {};
      ASSERT_EQ(stat("PIC.BBS", &file), 0);
      EXPECT_EQ(file.st_mode & 07777, 0640u) << "the permission bits stay";
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"EDIT1.TMP", "PIC.ANS", "PIC.BBS"}));
  }
}

// A disk that fills in the middle of the display file's write: the file-size
// limit of the run, lowered while it is held before the write.
TEST(WholeFiles, AFullDiskInTheMiddleOfTheWriteKeepsTheOldDisplayFile) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  for (const rlim_t room : {rlim_t{0}, rlim_t{10}}) {
    SCOPED_TRACE(std::to_string(room) + " bytes of room");
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    scratch.write("PIC.BBS", kOldDisplay);
    // The report goes through a pipe, which no file-size limit cuts.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    HeldAtWrite run(tavikBinary(), {"PIC.ANS"}, "output", isDisplayFileWrite,
                    HeldAtWrite::When::kBefore, ends[1]);
    close(ends[1]);
    ASSERT_TRUE(run.held()) << "the display file was never written";
    const rlimit limit{room, room};
    ASSERT_EQ(prlimit(run.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    EXPECT_EQ(run.finish(), 1);
    std::string output(4096, '\0');
    const ssize_t got = read(ends[0], output.data(), output.size());
    close(ends[0]);
    output.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_NE(output.find("\r\nDisk full in module MORVENT  at address "), std::string::npos)
        << output;
    EXPECT_EQ(scratch.read("PIC.BBS"), kOldDisplay);
    EXPECT_EQ(entries(), (std::vector<std::string>{"EDIT1.TMP", "PIC.ANS", "PIC.BBS"}));
  }
}

// Pages of two pictures under one name: "A" on the first row, and a row of
// colour changes that makes a longer page.
const std::string kShortArt = "A\r\n";
const std::string kLongArt = [] {
  std::string art;
  for (int column = 0; column < 79; ++column) art += column % 2 == 0 ? "\033[31mx" : "\033[32my";
  return art + "\r\n";
}();

bool isPageWrite(int fd, const std::string& path) {
  return fd > 2 && isHere(path) && !path.ends_with("/output");
}

// The page of `art` as a run with nothing in its way writes it.
std::string pageOf(const std::string& art) {
  ScratchDir scratch;
  scratch.write("art.ans", art);
  runPrepareProgram({"art.ans"});
  return scratch.read("ART-P01.ANS");
}

// A run ended in the middle of a page's write: a kill leaves the old page,
// and a signal that ends a run lets the page being written take its place.
TEST(WholePages, AnEndInTheMiddleOfAPageLeavesTheOldPageOrTheNewOne) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  const std::string oldPage = pageOf(kLongArt);
  const std::string newPage = pageOf(kShortArt);
  const struct {
    const char* what;
    HeldAtWrite::When when;
    int signal;
    const std::string& page;
  } cases[] = {
      {"SIGKILL before the write", HeldAtWrite::When::kBefore, SIGKILL, oldPage},
      {"SIGKILL after the write", HeldAtWrite::When::kAfter, SIGKILL, oldPage},
      {"SIGTERM before the write", HeldAtWrite::When::kBefore, SIGTERM, newPage},
      {"SIGINT after the write", HeldAtWrite::When::kAfter, SIGINT, newPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("art.ans", kShortArt);
    scratch.write("ART-P01.ANS", oldPage);
    HeldAtWrite run(tavikPrepareBinary(), {"art.ans"}, "output", isPageWrite, c.when);
    ASSERT_TRUE(run.held()) << "the page was never written";
    EXPECT_EQ(scratch.read("ART-P01.ANS"), oldPage) << "a reader meets the old page meanwhile";
    EXPECT_EQ(run.finish(c.signal), 128 + c.signal);
    EXPECT_EQ(scratch.read("ART-P01.ANS"), c.page);
    EXPECT_EQ(entries(), (std::vector<std::string>{"ART-P01.ANS", "art.ans"}));
  }
}

// A run of one picture takes a signal that ends it between two of its files,
// as a run of many does: the file being written when the signal comes takes
// its place (another may begin while the thread that takes the signal wakes
// up), and the run ends by the signal with each file whole. Ten pages of "A"
// to "J" replace ten of "Z".
TEST(WholePages, ASignalEndsARunOfOnePictureAfterTheFileBeingWritten) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  const auto art = [](bool old) {
    std::string bytes;
    for (int page = 0; page < 10; ++page) {
      for (int row = 0; row < 23; ++row) bytes += std::string(79, old ? 'Z' : 'A' + page) + "\r\n";
    }
    return bytes;
  };
  std::vector<std::string> names;
  for (const char* extension : {".ANS", ".BBS"}) {
    for (int page = 1; page <= 10; ++page) {
      names.push_back("ART-P" + std::string(page < 10 ? "0" : "") + std::to_string(page) +
                      extension);
    }
  }
  // The files of a run with nothing in its way.
  const auto filesOf = [&](bool old) {
    ScratchDir scratch;
    scratch.write("art.ans", art(old));
    runPrepareProgram({"--bbs", "art.ans"});
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back(scratch.read(name));
    return files;
  };
  const std::vector<std::string> oldFiles = filesOf(true);
  const std::vector<std::string> newFiles = filesOf(false);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::size_t heldAtWrite;  // counted from 1 in the order of the names
    int signal;
  } cases[] = {
      {"the fourth page", {"art.ans"}, 4, SIGTERM},
      {"the third display file", {"--bbs", "art.ans"}, 13, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    for (std::size_t index = 0; index < names.size(); ++index) {
      scratch.write(names[index], oldFiles[index]);
    }
    scratch.write("art.ans", art(false));
    std::size_t writes = 0;
    HeldAtWrite run(
        tavikPrepareBinary(), c.arguments, "output",
        [&](int fd, const std::string& path) {
          return isPageWrite(fd, path) && ++writes == c.heldAtWrite;
        },
        HeldAtWrite::When::kAfter);
    ASSERT_TRUE(run.held()) << "the file was never written";
    EXPECT_EQ(run.finish(c.signal), 128 + c.signal);
    // The files in the order they are written: new ones up to the one held
    // at, and maybe a few more, then old ones.
    std::string order;
    for (std::size_t index = 0; index < names.size(); ++index) {
      const std::string file = scratch.read(names[index]);
      order += file == newFiles[index] ? 'n' : file == oldFiles[index] ? 'o' : '?';
    }
    const std::size_t newOnes = order.find_first_not_of('n');
    EXPECT_GE(newOnes, c.heldAtWrite) << order;
    EXPECT_EQ(order.find_first_not_of('o', newOnes), std::string::npos) << order;
    std::vector<std::string> all = names;
    all.push_back("art.ans");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(entries(), all);
  }
}

// Two runs write one page name: the first is held in the middle of its
// write while the second writes the page whole; the page is the one or the
// other, never the bytes of one over the other's.
TEST(WholePages, TwoRunsWritingOnePageLeaveOneOfTheirPagesWhole) {
  if (!HeldAtWrite::available()) GTEST_SKIP() << "this system lets no test trace a program";
  const std::string shortPage = pageOf(kShortArt);
  const std::string longPage = pageOf(kLongArt);
  const struct {
    const char* what;
    HeldAtWrite::When when;
  } cases[] = {{"held before its write", HeldAtWrite::When::kBefore},
               {"held after its write", HeldAtWrite::When::kAfter}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("short/art.ans", kShortArt);
    scratch.write("long/art.ans", kLongArt);
    fs::create_directory("pages");
    HeldAtWrite first(tavikPrepareBinary(), {"short/art.ans", "pages"}, "output", isPageWrite,
                      c.when);
    ASSERT_TRUE(first.held()) << "the page was never written";
    const ProgramResult second = runPrepareProgram({"long/art.ans", "pages"});
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(scratch.read("pages/ART-P01.ANS"), longPage);
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(scratch.read("pages/ART-P01.ANS"), shortPage);
    EXPECT_EQ(entries("pages"), std::vector<std::string>{"ART-P01.ANS"});
  }
}

// A page name that is another name of the picture: the picture is never
// written over, and its pages take another name.
TEST(WholePages, APageThatIsAnotherNameOfThePictureLeavesThePicture) {
  for (const char* directory : {".", "pages"}) {
    SCOPED_TRACE(directory);
    ScratchDir scratch;
    scratch.write("art.ans", kLongArt);
    fs::create_directories(directory);
    const std::string page = (fs::path(directory) / "ART-P01.ANS").string();
    fs::create_hard_link("art.ans", page);
    const ProgramResult result = runPrepareProgram({"art.ans", directory});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, directory + std::string("/ART_ANS-P01.ANS\n"));
    EXPECT_EQ(result.errors,
              "tavik-prepare: art.ans: its pages are named ART_ANS-P01.ANS..., since ART-P01.ANS "
              "in " +
                  std::string(directory) +
                  " is a picture of this run, which is never written over\n");
    EXPECT_EQ(scratch.read("art.ans"), kLongArt);
    EXPECT_EQ(scratch.read(page), kLongArt);
  }
}

// Standard output into a file the run reads or writes would put what the
// console prints into it: refused before anything is written, with the
// report and its explanation on standard error.
TEST(StandardOutput, IntoTheRunsOwnFilesIsRefusedAtOnce) {
  const struct Case {
    const char* what;
    const char* argument;
    const char* setup;
    const char* explanation;  // empty: the run converts
  } cases[] = {
      {"the display file", "pic.ans", "exec >PIC.BBS", "tavik: writing PIC.BBS: "},
      {"the display file of another spelling", "pic.ans", "exec >>pic.bbs",
       "tavik: writing PIC.BBS: "},
      {"the work file", "pic.ans", "exec >EDIT1.TMP", "tavik: writing EDIT1.TMP: "},
      {"the picture", "pic.ans", "exec >>pic.ans", "tavik: reading PIC.ANS: "},
      {"the picture through a link", "art/pic.ans", "exec >>LINK", "tavik: reading ART/PIC.ANS: "},
      {"another file", "pic.ans", "exec >OTHER.TXT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("pic.ans", kPicture);
    scratch.write("art/pic.ans", kPicture);
    scratch.write("pic.bbs", kOldDisplay);
    fs::create_symlink("art/pic.ans", "LINK");
    const ProgramResult result = runProgram({c.argument}, c.setup);
    if (std::string(c.explanation).empty()) {
      EXPECT_EQ(result.status, 0) << result.errors;
      EXPECT_EQ(scratch.read("OTHER.TXT"), "HiDone.\r\n");
      continue;
    }
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = linesOf(result.errors);
    ASSERT_EQ(lines.size(), 2u) << result.errors;
    EXPECT_TRUE(lines[0].starts_with("File already open in module MORVENT  at address "))
        << lines[0];
    EXPECT_EQ(lines[1],
              c.explanation + std::string("standard output is this same file, and what the "
                                          "console prints would go into it"));
    EXPECT_EQ(scratch.read("pic.ans"), kPicture);
    EXPECT_EQ(scratch.read("art/pic.ans"), kPicture);
    EXPECT_EQ(scratch.read("pic.bbs"), kOldDisplay);
    EXPECT_EQ(scratch.read("EDIT1.TMP"),
              std::string(c.setup).ends_with("EDIT1.TMP") ? "" : "<missing>");
    if (std::string(c.setup).ends_with("PIC.BBS")) {
      EXPECT_EQ(scratch.read("PIC.BBS"), "");
    }
  }
}

// The list of pages into a file of the run would end up in a page, or in the
// picture: refused before anything is written.
TEST(StandardOutput, OfTavikPrepareIntoAFileOfTheRunIsRefusedAtOnce) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* setup;
    const char* file;  // empty: the run prepares
  } cases[] = {
      {"a page", {"art.ans"}, "exec >ART-P01.ANS", "ART-P01.ANS"},
      {"a page written before", {"art.ans", "out"}, "exec >>out/ART-P01.ANS", "out/ART-P01.ANS"},
      {"an older page", {"art.ans", "out"}, "exec >>out/ART-P07.ANS", "out/ART-P07.ANS"},
      {"a display file", {"--bbs", "-t", "out", "art"}, "exec >>out/A-P01.BBS", "out/A-P01.BBS"},
      {"the picture", {"art.ans"}, "exec >>art.ans", "art.ans"},
      {"the picture on standard input", {"-"}, "exec <art.ans >>art.ans", "-"},
      {"a display file without --bbs", {"-t", "out", "art"}, "exec >>out/A-P01.BBS", ""},
      {"another file", {"art.ans"}, "exec >LIST.TXT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("art.ans", kLongArt);
    scratch.write("art/a.ans", "a");
    scratch.write("out/ART-P01.ANS", "old");
    scratch.write("out/ART-P07.ANS", "old");
    scratch.write("out/A-P01.BBS", "old");
    const ProgramResult result = runPrepareProgram(c.arguments, c.setup);
    if (std::string(c.file).empty()) {
      EXPECT_EQ(result.status, 0) << result.errors;
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "tavik-prepare: standard output: is " + std::string(c.file) +
                                 ", a file of this run, which the list of files would be "
                                 "written into\n");
    EXPECT_EQ(scratch.read("art.ans"), kLongArt);
    EXPECT_FALSE(scratch.exists("ART-P02.ANS")) << "nothing written";
    EXPECT_EQ(scratch.read("out/A-P01.BBS"), "old");
  }
}

}  // namespace
}  // namespace tavik
