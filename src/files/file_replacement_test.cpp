#include "files/file_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/write_all.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// The names in the current directory, in order.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every way a replacement can go: with or without unnamed files, with or
// without the swap of two names.
struct Ways {
  const char* name;
  ReplacementFeatures features;
};
constexpr Ways kWays[] = {
    {"unnamed, exchanged", {.unnamedFiles = true, .exchange = true}},
    {"unnamed, renamed", {.unnamedFiles = true, .exchange = false}},
    {"named, exchanged", {.unnamedFiles = false, .exchange = true}},
    {"named, renamed", {.unnamedFiles = false, .exchange = false}},
};

// Replaces `name` in the current directory with `bytes`; the error number.
int replace(const char* name, const std::string& bytes, ReplacementFeatures features) {
  struct stat status {};
  const bool exists = lstat(name, &status) == 0;
  FileReplacement replacement;
  int error = replacement.begin(AT_FDCWD, name, exists ? &status : nullptr, features);
  if (error != 0) return error;
  if (!writeAll(replacement.fd(), bytes.data(), bytes.size())) return errno;
  return replacement.commit();
}

TEST(FileReplacement, PutsTheNewFileInPlaceKeepingModeAndOtherNames) {
  for (const Ways& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir scratch;
    EXPECT_EQ(replace("NEW.BBS", "first", way.features), 0);
    EXPECT_EQ(scratch.read("NEW.BBS"), "first");
    scratch.write("OLD.BBS", std::string(5000, 'o'));
    chmod("OLD.BBS", 0640);
    ASSERT_EQ(link("OLD.BBS", "OTHER"), 0);
    EXPECT_EQ(replace("OLD.BBS", "new", way.features), 0);
    EXPECT_EQ(scratch.read("OLD.BBS"), "new");
    EXPECT_EQ(scratch.read("OTHER"), std::string(5000, 'o')) << "another name keeps the old file";
    struct stat status {};
    ASSERT_EQ(stat("OLD.BBS", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_nlink, 1u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"NEW.BBS", "OLD.BBS", "OTHER"}));
    // Only a privileged user may give a file away: then it keeps its owner.
    if (geteuid() == 0) {
      ASSERT_EQ(chown("OLD.BBS", 12345, 23456), 0);
      EXPECT_EQ(replace("OLD.BBS", "theirs", way.features), 0);
      ASSERT_EQ(stat("OLD.BBS", &status), 0);
      EXPECT_EQ(status.st_uid, 12345u);
      EXPECT_EQ(status.st_gid, 23456u);
      EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
  }
}

TEST(FileReplacement, WhatIsNotCommittedLeavesTheNameAsItWas) {
  for (const Ways& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir scratch;
    scratch.write("OLD.BBS", "old");
    struct stat status {};
    ASSERT_EQ(lstat("OLD.BBS", &status), 0);
    {
      FileReplacement replacement;
      ASSERT_EQ(replacement.begin(AT_FDCWD, "OLD.BBS", &status, way.features), 0);
      ASSERT_TRUE(writeAll(replacement.fd(), "new", 3));
      EXPECT_EQ(scratch.read("OLD.BBS"), "old") << "a reader meets the old file meanwhile";
    }  // destroyed, not committed
    {
      FileReplacement replacement;
      ASSERT_EQ(replacement.begin(AT_FDCWD, "NEW.BBS", nullptr, way.features), 0);
      replacement.abandon();
      EXPECT_EQ(replacement.fd(), -1);
    }
    EXPECT_EQ(scratch.read("OLD.BBS"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"OLD.BBS"});
  }
}

// A directory that came under the name after it was looked at is not taken
// for the old file: the replacement fails and leaves it there.
TEST(FileReplacement, ADirectoryThatCameUnderTheNameStays) {
  for (const Ways& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir scratch;
    scratch.write("PIC.BBS", "old");
    struct stat status {};
    ASSERT_EQ(lstat("PIC.BBS", &status), 0);
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(AT_FDCWD, "PIC.BBS", &status, way.features), 0);
    ASSERT_TRUE(writeAll(replacement.fd(), "new", 3));
    fs::remove("PIC.BBS");
    scratch.write("PIC.BBS/THEIRS", "theirs");
    EXPECT_NE(replacement.commit(), 0);
    EXPECT_EQ(scratch.read("PIC.BBS/THEIRS"), "theirs");
    EXPECT_EQ(entries(), std::vector<std::string>{"PIC.BBS"});
  }
}

TEST(FileReplacement, WithholdsThePermissionsItIsToldTo) {
  for (const Ways& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir scratch;
    scratch.write("OLD.BBS", "old");
    chmod("OLD.BBS", 0664);
    for (const char* name : {"NEW.BBS", "OLD.BBS"}) {
      struct stat status {};
      const bool exists = lstat(name, &status) == 0;
      FileReplacement replacement;
      ASSERT_EQ(replacement.begin(AT_FDCWD, name, exists ? &status : nullptr, way.features, 0066),
                0);
      ASSERT_EQ(replacement.commit(), 0);
      ASSERT_EQ(stat(name, &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
  }
}

// Told to take only a free name, a new file leaves a file that came under
// the name meanwhile as it is, for the caller to look at.
TEST(FileReplacement, ANewNameOnlyLeavesAFileThatCameMeanwhile) {
  for (const Ways& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir scratch;
    ReplacementFeatures features = way.features;
    features.newNameOnly = true;
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(AT_FDCWD, "NEW.BBS", nullptr, features), 0);
    ASSERT_TRUE(writeAll(replacement.fd(), "new", 3));
    scratch.write("NEW.BBS", "theirs");
    EXPECT_EQ(replacement.commit(), EEXIST);
    EXPECT_EQ(scratch.read("NEW.BBS"), "theirs");
    EXPECT_EQ(entries(), std::vector<std::string>{"NEW.BBS"});
  }
}

// The new file of a replacement under way is locked while it has a name of
// its own: a cleaner passes it over, and removes one that nobody holds.
TEST(FileReplacement, OnlyTheFilesOfEndedReplacementsAreCleanedAway) {
  const struct {
    const char* name;
    bool isOne;
  } names[] = {{".tavik-0123456789", true},  {".tavik-abcdefghuv", true},
               {".tavik-012345678", false},  {".tavik-0123456789a", false},
               {".tavik-ABCDEFGHIJ", false}, {"tavik-0123456789", false}};
  for (const auto& name : names) {
    SCOPED_TRACE(name.name);
    EXPECT_EQ(isReplacementName(name.name), name.isOne);
  }
  ScratchDir scratch;
  scratch.write("OLD.BBS", "old");
  scratch.write(".tavik-0123456789", "left by a killed run");
  fs::create_directory(".tavik-abcdefghij");
  EXPECT_TRUE(removeAbandonedReplacement(AT_FDCWD, ".tavik-0123456789"));
  EXPECT_FALSE(removeAbandonedReplacement(AT_FDCWD, ".tavik-abcdefghij")) << "not a file";
  struct stat status {};
  ASSERT_EQ(lstat("OLD.BBS", &status), 0);
  FileReplacement replacement;
  ASSERT_EQ(replacement.begin(AT_FDCWD, "OLD.BBS", &status, {.unnamedFiles = false}), 0);
  ASSERT_TRUE(writeAll(replacement.fd(), "new", 3));
  std::vector<std::string> listed = entries();
  ASSERT_EQ(listed.size(), 3u);
  const std::string live = listed[1];
  ASSERT_TRUE(isReplacementName(live)) << live;
  EXPECT_FALSE(removeAbandonedReplacement(AT_FDCWD, live.c_str()));
  EXPECT_EQ(replacement.commit(), 0);
  EXPECT_EQ(scratch.read("OLD.BBS"), "new");
  EXPECT_EQ(entries(), (std::vector<std::string>{".tavik-abcdefghij", "OLD.BBS"}));
}

volatile sig_atomic_t interrupts = 0;
extern "C" void countInterrupt(int) { interrupts = interrupts + 1; }

// While the new file has a name of its own, an interrupt waits for the end
// of the replacement, so that it cannot leave that name behind.
TEST(FileReplacement, SignalsWaitWhileTheNewFileHasANameOfItsOwn) {
  struct sigaction action {};
  action.sa_handler = countInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGINT, &action, &previous), 0);
  for (const Ways& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir scratch;
    interrupts = 0;
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(AT_FDCWD, "PIC.BBS", nullptr, way.features), 0);
    ASSERT_TRUE(writeAll(replacement.fd(), "new", 3));
    raise(SIGINT);
    // A named new file holds the signal back from its making on; an unnamed
    // one only while it is put in place.
    EXPECT_EQ(interrupts, way.features.unnamedFiles ? 1 : 0);
    EXPECT_EQ(replacement.commit(), 0);
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(scratch.read("PIC.BBS"), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"PIC.BBS"});
  }
  sigaction(SIGINT, &previous, nullptr);
}

}  // namespace
}  // namespace tavik
