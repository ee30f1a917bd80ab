// Files the system refuses in each phase of a run, and what stands under the
// names a run reads and writes in a directory others may share: every run
// ends with the report of its failure, and what stood there stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tavik_runs.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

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
    const ProgramResult result = StartedProgram(tavikBinary(), {c.argument}).finish(20s);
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
  std::vector<std::unique_ptr<StartedProgram>> runs;
  for (const auto& c : cases) {
    runs.push_back(std::make_unique<StartedProgram>(
        tavikBinary(), std::vector<std::string>{"PIC.ANS"}, StartOptions{.blocked = c.blocked}));
  }
  for (std::size_t index = 0; index < runs.size(); ++index) {
    SCOPED_TRACE(cases[index].what);
    const ProgramResult result = runs[index]->finish(30s);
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

}  // namespace
}  // namespace tavik
