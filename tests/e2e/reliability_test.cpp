// The built program under conditions users meet: files the system refuses in
// each phase, a source that changes between its two passes, very large inputs,
// many runs at once in one directory, signals during the live preview, and the
// inputs the fuzzer once broke. Every run must end in one of its three ways:
// the usage text (exit 2), "Done." (exit 0) or a fatal report (exit 1).

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/memory_limits.h"
#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/slow_picture.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kBlankRow = "@X07" + std::string(79, ' ') + "@X07";

// The work file of a picture whose only content is `rowText` on row `row`.
std::string workFileWith(int row, const std::string& rowText) {
  std::string bytes;
  for (int r = 1; r <= 23; ++r) bytes += (r == row ? rowText : kBlankRow) + "\r\n";
  return bytes;
}

// A small picture used where only the phase of a failure matters: "Hi" in
// yellow on row 2, and what the program makes of it.
const std::string kPicture = "\033[2;3H\033[1;33mHi\r\n";
const std::string kPictureRow = "@X07  @X0EHi@X07" + std::string(75, ' ') + "@X07";
const std::string kPictureWorkFile = workFileWith(2, kPictureRow);

// Whether `output` ends with the fatal report for `message`.
bool endsWithReport(const std::string& output, const std::string& message) {
  static const std::regex tail(" in module MORVENT  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  std::smatch match;
  if (!std::regex_search(output, match, tail)) return false;
  const std::string before = output.substr(0, static_cast<std::size_t>(match.position(0)));
  const std::string lead = "\r\n" + message;
  return before.size() >= lead.size() &&
         before.compare(before.size() - lead.size(), lead.size(), lead) == 0;
}

// Whether a run ended in one of its three ways.
::testing::AssertionResult endedProperly(const ProgramResult& result) {
  static const std::regex report(
      "\r\n[A-Za-z/ ]+ in module MORVENT  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  const std::string& out = result.output;
  if (result.status == 0 && out.size() >= 7 && out.compare(out.size() - 7, 7, "Done.\r\n") == 0)
    return ::testing::AssertionSuccess();
  if (result.status == 1 && std::regex_search(out, report)) return ::testing::AssertionSuccess();
  if (result.status == 2 && out.find("Usage:  TAVIK <FILENAME.ANS>") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "exit status " << result.status << ", output ending \""
         << out.substr(out.size() > 120 ? out.size() - 120 : 0) << "\"";
}

// Polls `condition` until it holds or `limit` has passed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A tavik started in the current directory with standard input from /dev/null,
// standard output into the file `outputName` and standard error into
// `outputName` + ".errors", for tests that need
// its process id, its peak memory, or several runs at once.
class StartedRun {
 public:
  // With `outputFd` given, standard output goes there instead, and the
  // result holds no output. With `blocked` given, the run starts with those
  // signals blocked.
  StartedRun(const std::vector<std::string>& arguments, std::string outputName, int outputFd = -1,
             const sigset_t* blocked = nullptr)
      : outputName_(std::move(outputName)) {
    const std::string binary = tavikBinary();
    std::vector<std::string> words{binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A sanitized build keeps freed memory in quarantine, which would look like
    // growth with the input; a small quarantine keeps its peak honest.
    std::vector<std::string> environment;
    bool asanSet = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
        text += ":quarantine_size_mb=1";
        asanSet = true;
      }
      environment.push_back(text);
    }
    if (!asanSet) environment.push_back("ASAN_OPTIONS=quarantine_size_mb=1");
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, outputName_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, (outputName_ + ".errors").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (blocked != nullptr) {
      posix_spawnattr_setsigmask(&attributes, blocked);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    const int spawned =
        posix_spawn(&pid_, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + binary);
  }
  ~StartedRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const {
    siginfo_t info{};
    return pid_ > 0 &&
           waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // Waits for the end of the run, killing it after `limit` if one is given; the
  // peak memory in KiB goes to `peakKiB`.
  ProgramResult finish(long* peakKiB = nullptr,
                       std::chrono::milliseconds limit = std::chrono::milliseconds::zero()) {
    if (limit.count() > 0 && !waitFor([this] { return !running(); }, limit)) {
      kill(pid_, SIGKILL);
      ADD_FAILURE() << "the run did not end within " << limit.count() << " ms";
    }
    int wstatus = 0;
    rusage usage{};
    while (wait4(pid_, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
    ProgramResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    std::ifstream in(outputName_, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream errors(outputName_ + ".errors", std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return result;
  }

 private:
  std::string outputName_;
  pid_t pid_ = -1;
};

// No file may grow: every write fails as on a full disk (EFBIG, as the
// program ignores the signal the size limit raises).
const std::string kNoRoomForFiles = "ulimit -f 0";

TEST(FileFaults, EachPhaseStopsWithTheReportOfItsFailure) {
  const struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> prepare;
    const char* argument;
    const char* message;
    const char* workFile;    // expected content; null: must not exist
    std::string setup = {};  // shell commands before the run
  } cases[] = {
      {"the work file on a full disk", [](const ScratchDir&) {}, "PIC.ANS", "Disk full", "",
       kNoRoomForFiles},
      {"a work file that is a directory",
       [](const ScratchDir&) { fs::create_directory("EDIT1.TMP"); }, "PIC.ANS",
       "Path/File access error", nullptr},
      {"a display file that is a directory",
       [](const ScratchDir&) { fs::create_directory("PIC.BBS"); }, "PIC.ANS",
       "Path/File access error", kPictureWorkFile.c_str()},
      {"a source file that is a directory",
       [](const ScratchDir&) { fs::create_directory("DIR.ANS"); }, "DIR.ANS",
       "Path/File access error", nullptr},
      {"a directory of the source path that is missing", [](const ScratchDir&) {}, "NODIR/PIC.ANS",
       "Path not found", nullptr},
      {"a directory of the source path that is a file",
       [](const ScratchDir& scratch) { scratch.write("FILE", "x"); }, "FILE/PIC.ANS",
       "Path not found", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    c.prepare(scratch);
    const ProgramResult result = runProgram({c.argument}, c.setup);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWithReport(result.output, c.message)) << result.output;
    if (c.workFile == nullptr) {
      EXPECT_FALSE(fs::is_regular_file("EDIT1.TMP"));
    } else {
      EXPECT_EQ(scratch.read("EDIT1.TMP"), c.workFile);
    }
    EXPECT_FALSE(fs::is_regular_file("PIC.BBS"));
  }
}

// The work file has a fixed name in a directory others may share: a link left
// under that name, to a file or to nowhere yet, must not lead the run's rows
// into the file it names.
TEST(FileFaults, WorkFileLeftAsALinkIsRefusedAndItsTargetKept) {
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "a link to a file" : "a link to a missing file");
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    if (targetExists) scratch.write("THEIRS", "their content");
    fs::create_symlink("THEIRS", "EDIT1.TMP");
    const ProgramResult result = runProgram({"PIC.ANS"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWithReport(result.output, "Path/File access error")) << result.output;
    EXPECT_TRUE(fs::is_symlink("EDIT1.TMP"));
    EXPECT_EQ(fs::read_symlink("EDIT1.TMP"), "THEIRS");
    EXPECT_EQ(scratch.read("THEIRS"), targetExists ? "their content" : "<missing>");
    EXPECT_FALSE(scratch.exists("PIC.BBS"));
  }
}

// Anything but a regular file under a name the program reads or writes is
// refused before it is opened for use: a FIFO would hold the run until
// another process came (anyone who may write a shared directory could stall
// every run there), a device would be read for ever. The thing stays as it
// was, and no run waits.
TEST(FileFaults, WhatIsNotARegularFileIsRefusedAtOnce) {
  // A socket made in the scratch directory, held until the test ends.
  const auto makeSocket = [](const char* name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  const struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* argument;
    const char* thing;     // what is refused, which must stay what it was
    const char* workFile;  // expected content; null: must not exist as a file
    const char* why = "which is not a regular file";
  } cases[] = {
      {"a FIFO at the work file", [] { mkfifo("EDIT1.TMP", 0600); }, "PIC.ANS", "EDIT1.TMP",
       nullptr},
      {"a FIFO at the display file", [] { mkfifo("PIC.BBS", 0600); }, "PIC.ANS", "PIC.BBS",
       kPictureWorkFile.c_str()},
      {"a display file that leads to a device", [] { fs::create_symlink("/dev/full", "PIC.BBS"); },
       "PIC.ANS", "PIC.BBS", kPictureWorkFile.c_str(), "a symbolic link stands under its name"},
      {"a FIFO picture", [] { mkfifo("FIFO.ANS", 0600); }, "FIFO.ANS", "FIFO.ANS", nullptr},
      {"a picture that leads to an endless device",
       [] { fs::create_symlink("/dev/zero", "ZERO.ANS"); }, "ZERO.ANS", "ZERO.ANS", nullptr},
      {"a picture that leads to standard input",
       [] { fs::create_symlink("/dev/stdin", "STDIN.ANS"); }, "STDIN.ANS", "STDIN.ANS", nullptr},
      {"a socket picture", [&] { makeSocket("SOCKET.ANS"); }, "SOCKET.ANS", "SOCKET.ANS", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    c.prepare();
    const fs::file_type before = fs::symlink_status(c.thing).type();
    StartedRun run({c.argument}, "output");
    const ProgramResult result = run.finish(nullptr, 20s);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWithReport(result.output, "Path/File access error")) << result.output;
    EXPECT_NE(result.errors.find(c.why), std::string::npos) << result.errors;
    EXPECT_EQ(fs::symlink_status(c.thing).type(), before);
    if (c.workFile == nullptr) {
      EXPECT_FALSE(fs::is_regular_file("EDIT1.TMP"));
    } else {
      EXPECT_EQ(scratch.read("EDIT1.TMP"), c.workFile);
    }
  }
}

// Runs in one directory take turns at the work file, but one that never lets
// go (any user who may read the file can hold a lock on it) stalls a run for
// a bounded time only: about ten seconds, then a fatal report, whatever
// signals the run starts with blocked.
TEST(FileFaults, ALockHeldElsewhereIsWaitedForABoundedTime) {
  ScratchDir scratch;
  scratch.write("PIC.ANS", kPicture);
  scratch.write("EDIT1.TMP", "theirs");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open("EDIT1.TMP", O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_SH) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other process could not lock the file";
  close(ready[0]);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigset_t all;
  sigfillset(&all);
  const struct {
    const char* what;
    const sigset_t* blocked;
  } cases[] = {{"nothing blocked", nullptr}, {"SIGALRM blocked", &alarm}, {"all blocked", &all}};
  // All at once: each waits its ten seconds.
  std::vector<std::unique_ptr<StartedRun>> runs;
  for (const auto& c : cases) {
    runs.push_back(std::make_unique<StartedRun>(std::vector<std::string>{"PIC.ANS"},
                                                "output-" + std::to_string(runs.size()), -1,
                                                c.blocked));
  }
  for (std::size_t index = 0; index < runs.size(); ++index) {
    SCOPED_TRACE(cases[index].what);
    const ProgramResult result = runs[index]->finish(nullptr, 30s);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWithReport(result.output, "Permission denied")) << result.output;
    EXPECT_NE(result.errors.find("holds the file locked"), std::string::npos) << result.errors;
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(scratch.read("EDIT1.TMP"), "theirs");
  EXPECT_FALSE(scratch.exists("PIC.BBS"));
}

// A limit on the size of files must not end a run without a word: the files
// report it as a full disk (above), and a preview redirected into a file is
// cut where the limit stands while the conversion goes on and writes its
// files, as when nobody reads the output.
TEST(FileFaults, AFileSizeLimitCutsThePreviewAndTheRunGoesOn) {
  ScratchDir scratch;
  std::string picture;
  for (int page = 0; page < 20; ++page) {
    for (int row = 1; row <= 23; ++row)
      picture += "\033[" + std::to_string(row) + ";1H" + std::string(79, 'A' + page % 26) + "\r\n";
  }
  scratch.write("BIG.ANS", picture);
  // 20 blocks of 512 bytes: room for the files, not for the preview.
  const ProgramResult result = runProgram({"BIG.ANS"}, "ulimit -f 20; exec >preview.txt");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(fs::file_size("preview.txt"), 20u * 512);
  std::string display;
  for (int row = 1; row <= 23; ++row) display += "@X07" + std::string(79, 'T') + "\r\n";
  EXPECT_EQ(scratch.read("BIG.BBS"), display);
}

// Names are found whatever their letter case, but the name as typed comes
// first, and a spelling that leads nowhere gives way to the next one.
TEST(FileNames, TheNameAsTypedComesFirstAndADeadEndGivesWay) {
  ScratchDir scratch;
  fs::create_directory("Art");
  scratch.write("art/pic.ans", "\033[1;1Hlower");
  scratch.write("Pic.ans", "\033[1;1HUpper");
  scratch.write("pic.ans", "\033[1;1Hlower");
  scratch.write("edit1.tmp", "an earlier run's");
  const struct {
    const char* argument;
    const char* display;
  } cases[] = {{"art/pic.ans", "art/PIC.BBS"}, {"pic.ans", "PIC.BBS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProgramResult result = runProgram({c.argument});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(scratch.read(c.display), "@X07lower\r\n");
  }
  EXPECT_TRUE(fs::is_empty("Art"));
  EXPECT_FALSE(scratch.exists("EDIT1.TMP")) << "edit1.tmp is the work file, in any case";
  EXPECT_EQ(scratch.read("edit1.tmp"),
            workFileWith(1, "@X07lower" + std::string(74, ' ') + "@X07"));
}

TEST(FileFaults, FilesThePermissionsRefuseStopTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads and writes files whatever their permissions";
  const struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* workFile;  // expected content; null: must not exist as a file
  } cases[] = {
      {"an unreadable source file", [] { fs::permissions("PIC.ANS", fs::perms::none); }, nullptr},
      {"a work file that may not be written",
       [] {
         std::ofstream("EDIT1.TMP") << "old";
         fs::permissions("EDIT1.TMP", fs::perms::owner_read);
       },
       "old"},
      {"a display file that may not be written",
       [] {
         std::ofstream("PIC.BBS") << "old";
         fs::permissions("PIC.BBS", fs::perms::owner_read);
       },
       kPictureWorkFile.c_str()},
      {"a directory where nothing may be created",
       [] {
         fs::create_directory("RO");
         std::ofstream("RO/PIC.ANS") << kPicture;
         fs::permissions("RO", fs::perms::owner_read | fs::perms::owner_exec);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("PIC.ANS", kPicture);
    c.prepare();
    const bool inReadOnlyDirectory = fs::exists("RO");
    if (inReadOnlyDirectory) fs::current_path("RO");
    const ProgramResult result = runProgram({"PIC.ANS"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWithReport(result.output, "Path/File access error")) << result.output;
    if (c.workFile == nullptr) {
      EXPECT_FALSE(fs::is_regular_file("EDIT1.TMP"));
    } else {
      EXPECT_EQ(scratch.read("EDIT1.TMP"), c.workFile);
    }
    if (inReadOnlyDirectory) {
      fs::current_path(scratch.path());
      fs::permissions("RO", fs::perms::owner_all);
    }
    fs::permissions(scratch.path(), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      fs::permissions(entry.path(), fs::perms::owner_all);
    }
  }
}

// One megabyte of a picture file that ends no row on purpose: a positioned page
// of 23 rows, then long lines that a terminal would take as garbage after an
// unfinished sequence, padded with NUL bytes, which the reader drops.
std::string megabyteOfPicture() {
  std::string page;
  for (int row = 1; row <= 23; ++row) {
    page += "\033[" + std::to_string(row) + ";1H\033[0;" + std::to_string(30 + row % 8) + ";" +
            std::to_string(40 + row * 3 % 8) + "m";
    for (int column = 1; column <= 79; ++column)
      page += static_cast<char>('A' + (row + column) % 26);
    page += "\r\n";
  }
  std::string block;
  while (block.size() < 160 * 1024) block += page;
  std::string garbage = "\033[";
  while (garbage.size() < 30000) garbage += "0123456789;";
  garbage += "\r\n";
  while (block.size() + garbage.size() <= 1024 * 1024) block += garbage;
  block.resize(1024 * 1024, '\0');
  return block;
}

TEST(LargeInputs, HundredMegabytesConvertInTheMemoryOfOne) {
  ScratchDir scratch;
  const std::string block = megabyteOfPicture();
  {
    std::ofstream small("SMALL.ANS", std::ios::binary);
    small.write(block.data(), static_cast<std::streamsize>(block.size()));
    std::ofstream large("LARGE.ANS", std::ios::binary);
    for (int i = 0; i < 100; ++i)
      large.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ASSERT_EQ(fs::file_size("LARGE.ANS"), 100u * 1024 * 1024);

  long smallPeak = 0;
  long largePeak = 0;
  const ProgramResult small = StartedRun({"SMALL.ANS"}, "small.out").finish(&smallPeak);
  const ProgramResult large = StartedRun({"LARGE.ANS"}, "large.out").finish(&largePeak);
  EXPECT_EQ(small.status, 0) << small.output;
  EXPECT_EQ(large.status, 0) << large.output;
  EXPECT_TRUE(endedProperly(large));
  // Both end on the same page, so both give the same files.
  const std::string display = scratch.read("SMALL.BBS");
  EXPECT_EQ(scratch.read("LARGE.BBS"), display);
  EXPECT_EQ(std::count(display.begin(), display.end(), '\n'), 23);
  EXPECT_LE(largePeak, smallPeak + 4 * 1024)
      << "peak KiB: 1 MB " << smallPeak << ", 100 MB " << largePeak;
}

TEST(LargeInputs, LinesStopAtTheTextLimit) {
  const struct {
    const char* what;
    std::string line;
    int status;
  } cases[] = {
      {"32766 characters", "\033[2;1H" + std::string(32760, 'A'), 0},
      {"32767 characters", "\033[2;1H" + std::string(32761, 'A'), 1},
      // NUL bytes are dropped before the line is measured.
      {"32766 characters among NUL bytes",
       "\033[2;1H" + std::string(16000, 'A') + std::string(20000, '\0') + std::string(16760, 'A'),
       0},
      {"a hundred megabytes without a line end", std::string(100 * 1024 * 1024, 'A'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("LONG.ANS", c.line + "\r\n");
    const ProgramResult result = runProgram({"LONG.ANS"});
    EXPECT_EQ(result.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(scratch.read("LONG.BBS"), "\r\n@X07" + std::string(79, 'A') + "\r\n");
    } else {
      EXPECT_TRUE(endsWithReport(result.output, "Illegal function call"));
      EXPECT_FALSE(scratch.exists("EDIT1.TMP"));
    }
  }
}

// A memory limit that lets the program start but not finish: from the lowest
// limit at which a run is done, downwards, every run ends with "Done." or the
// report for exhausted memory, never an abort, unless the program could not
// be started at all.
TEST(MemoryLimits, MemoryThatRunsOutEndsTheRunWithItsReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
  ScratchDir scratch;
  scratch.write("PIC.ANS", kPicture);
  const auto runUnder = [](long kib) {
    return runProgram({"PIC.ANS"}, "ulimit -v " + std::to_string(kib));
  };
  const auto done = [](const ProgramResult& result) {
    return result.status == 0 && result.output.find("Done.") != std::string::npos;
  };
  const long high = lowestMemoryLimit(runUnder, done);
  ASSERT_GT(high, 0);
  int reports = 0;
  for (long kib = std::max(256L, high - 2048); kib <= high; kib += 16) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const ProgramResult result = runUnder(kib);
    // The loader or the shell could not start the program: nothing of its own.
    const bool notStarted = (result.status == 126 || result.status == 127 || result.status == 2) &&
                            result.output.find("MORVENT") == std::string::npos &&
                            result.output.find("terminate") == std::string::npos;
    if (notStarted) continue;
    EXPECT_TRUE(endedProperly(result));
    if (result.status == 1 && endsWithReport(result.output, "Out of string space")) {
      EXPECT_EQ(result.errors, "tavik: the memory ran out\n");
      ++reports;
    }
  }
  EXPECT_GT(reports, 0) << "no limit between start and finish was met";
}

TEST(ParallelRuns, SixteenRunsInOneDirectoryEachWriteTheirOwnFiles) {
  ScratchDir scratch;
  const char codes[] = "CAE9DB";  // bright red, green, yellow, blue, magenta, cyan
  std::vector<std::string> workFiles;
  std::vector<std::string> displayLines;
  for (int i = 0; i < 16; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    std::string source = "\033[" + std::to_string(i + 2) + ";5H\033[1;" +
                         std::to_string(31 + i % 6) + "mPICTURE " + number;
    std::string line = "@X07    @X0" + std::string(1, codes[i % 6]) + "PICTURE " + number;
    // i more colour changes, so that every run's work file has a length of its
    // own: one written over a longer one must not keep the longer one's tail.
    for (int k = 0; k < i; ++k) {
      source += k % 2 == 0 ? "\033[30mx" : "\033[37mx";
      line += k % 2 == 0 ? "@X08x" : "@X0Fx";
    }
    scratch.write("P" + number + ".ANS", source + "\r\n");
    displayLines.push_back(line);
    workFiles.push_back(workFileWith(i + 2, line + "@X07" + std::string(65 - i, ' ') + "@X07"));
  }
  std::vector<std::unique_ptr<StartedRun>> runs;
  for (int i = 0; i < 16; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    runs.push_back(std::make_unique<StartedRun>(std::vector<std::string>{"P" + number + ".ANS"},
                                                "out" + number));
  }
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    const ProgramResult result = runs[static_cast<std::size_t>(i)]->finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "PICTURE " + number + std::string(static_cast<std::size_t>(i), 'x') + "Done.\r\n");
    std::string display;
    for (int row = 1; row <= i + 1; ++row) display += "\r\n";
    EXPECT_EQ(scratch.read("P" + number + ".BBS"),
              display + displayLines[static_cast<std::size_t>(i)] + "\r\n");
  }
  // The work file is shared: it is whichever run wrote it last, whole.
  const std::string workFile = scratch.read("EDIT1.TMP");
  EXPECT_NE(std::find(workFiles.begin(), workFiles.end(), workFile), workFiles.end()) << workFile;
}

// `tavik PIC.ANS | head`: the reader of the output goes away early. What it no
// longer reads is dropped; the conversion goes on to its end.
TEST(ClosedOutput, ConversionGoesOnWhenNobodyReadsTheOutput) {
  const struct {
    const char* what;
    const char* argument;
    int status;
  } cases[] = {{"a picture printed past the output buffer", "BIG.ANS", 0},
               {"a fatal report", "NONE.ANS", 1}};
  ScratchDir scratch;
  std::string picture;
  for (int page = 0; page < 40; ++page) {
    for (int row = 1; row <= 23; ++row)
      picture += "\033[" + std::to_string(row) + ";1H" + std::string(79, 'A' + page % 26) + "\r\n";
  }
  scratch.write("BIG.ANS", picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    StartedRun run({c.argument}, "", ends[1]);
    close(ends[1]);
    EXPECT_EQ(run.finish(nullptr, 60s).status, c.status);
  }
  std::string display;
  for (int row = 1; row <= 23; ++row) display += "@X07" + std::string(79, 'N') + "\r\n";
  EXPECT_EQ(scratch.read("BIG.BBS"), display);
}

// A tmux server of its own, so that the test touches no other session.
class TmuxServer {
 public:
  // A socket name of its own each time: a server that is still going away
  // must not be the one the next session is started on.
  TmuxServer()
      : socket_("tavik-reliability-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {}
  ~TmuxServer() { run("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // The standard output of `tmux arguments` on this server.
  std::string run(const std::string& arguments) const {
    const std::string command =
        "tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      while (const std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
      pclose(pipe);
    }
    return output;
  }

 private:
  static inline int count_ = 0;
  std::string socket_;
};

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Whether the text `mark` in a line of `tmux capture-pane -e` is shown in the
// terminal's default colours and without attributes, by following the SGR
// sequences before it.
bool markInDefaultStyle(const std::string& captured, const std::string& mark) {
  const std::size_t at = captured.find(mark);
  if (at == std::string::npos) return false;
  bool foreground = false;
  bool background = false;
  std::vector<int> attributes;
  for (std::size_t i = 0; i + 1 < at; ++i) {
    if (captured[i] != '\033' || captured[i + 1] != '[') continue;
    const std::size_t final = captured.find_first_not_of("0123456789;:", i + 2);
    if (final == std::string::npos || final > at || captured[final] != 'm') continue;
    std::vector<int> codes;
    std::string number;
    for (std::size_t k = i + 2; k <= final; ++k) {
      if (k == final || captured[k] == ';' || captured[k] == ':') {
        codes.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += captured[k];
      }
    }
    for (std::size_t k = 0; k < codes.size(); ++k) {
      const int code = codes[k];
      const auto skipColourArguments = [&] {
        if (k + 1 < codes.size()) k += codes[k + 1] == 5 ? 2 : 4;
      };
      if (code == 0) {
        foreground = background = false;
        attributes.clear();
      } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        foreground = true;
      } else if (code == 38) {
        foreground = true;
        skipColourArguments();
      } else if (code == 39) {
        foreground = false;
      } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
        background = true;
      } else if (code == 48) {
        background = true;
        skipColourArguments();
      } else if (code == 49) {
        background = false;
      } else if (code >= 1 && code <= 9) {
        attributes.push_back(code);
      } else if (code >= 21 && code <= 29) {
        // 22 ends bold and faint, 25 both kinds of blink; the others end one each.
        std::erase_if(attributes, [code](int a) {
          return a == code - 20 || (code == 22 && a == 1) || (code == 25 && a == 6);
        });
      }
    }
    i = final;
  }
  return !foreground && !background && attributes.empty();
}

TEST(Signals, StopDuringThePreviewLeavesTheTerminalAsItWas) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  ScratchDir scratch;
  writeSlowPicture("BIG.ANS");
  const struct {
    const char* name;
    int number;
  } signals[] = {
      {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  for (const auto& sent : signals) {
    SCOPED_TRACE(sent.name);
    for (const char* name : {"tavik.pid", "status", "mode.before", "mode.after"}) fs::remove(name);
    // No core file for SIGQUIT: only the way the run ends matters.
    scratch.write("pane.sh",
                  "ulimit -c 0\n"
                  "stty -g > mode.before\n"
                  "sh -c 'echo $$ > tavik.pid; exec \"$0\" BIG.ANS' " +
                      shellQuoted(tavikBinary()) +
                      "\n"
                      "echo $? > status\n"
                      "stty -g > mode.after\n"
                      "printf AFTER\n"
                      "sleep 600\n");
    TmuxServer tmux;
    tmux.run("new-session -d -x 80 -y 25 -c " + shellQuoted(scratch.path().string()) +
             " 'sh pane.sh'");
    ASSERT_TRUE(waitFor([&] { return scratch.read("tavik.pid").find('\n') != std::string::npos; }))
        << "the pane never started the program";
    const pid_t pid = std::stoi(scratch.read("tavik.pid"));
    // Let the picture get going on the screen (its shading glyphs arrive as
    // U+2591 to U+2593), then stop it.
    ASSERT_TRUE(waitFor([&] {
      return tmux.run("capture-pane -p").find("\xE2\x96") != std::string::npos;
    })) << "nothing was drawn";
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(kill(pid, sent.number), 0) << "the run ended before the signal";
    ASSERT_TRUE(waitFor([&] { return scratch.read("status").find('\n') != std::string::npos; }))
        << "the program did not end after the signal";
    EXPECT_EQ(scratch.read("status"), std::to_string(128 + sent.number) + "\n")
        << "the run did not end as the signal ends it";
    // Joined lines: the console's cursor may stand at the end of a row, and the
    // shell's "AFTER" then wraps onto the next one.
    ASSERT_TRUE(waitFor([&] {
      return tmux.run("capture-pane -J -p").find("AFTER") != std::string::npos;
    })) << "the shell's next output never showed:\n"
        << tmux.run("capture-pane -e -p");

    EXPECT_EQ(tmux.run("display -p '#{cursor_flag} #{wrap_flag} #{keypad_flag} "
                       "#{keypad_cursor_flag} #{insert_flag} #{origin_flag} #{alternate_on}'"),
              "1 1 0 0 0 0 0\n")
        << "cursor visible, line wrap on, keypad normal, no insert, origin or alternate screen";
    EXPECT_EQ(scratch.read("mode.after"), scratch.read("mode.before")) << "keyboard mode";
    const std::string captured = tmux.run("capture-pane -e -J -p");
    EXPECT_TRUE(markInDefaultStyle(captured, "AFTER")) << captured;
  }
}

TEST(FuzzInputs, SeedsAndKeptInputsEndInOneOfTheThreeWays) {
  const std::string source = sourceDir();
  int replayed = 0;
  for (const char* directory : {"fuzz/corpus", "fuzz/regressions"}) {
    const fs::path path = fs::path(source) / directory;
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ScratchDir scratch;
      scratch.write("CASE.ANS", bytes);
      const ProgramResult result = runProgram({"CASE.ANS"});
      EXPECT_TRUE(endedProperly(result));
      EXPECT_NE(result.status, 2);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace tavik
