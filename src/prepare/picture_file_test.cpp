/*
 * Checks how a picture file is opened, where its data ends, and how that data is handed out in
 * blocks. The tests write real files through a ScratchDir, open them by relative name, and join
 * the blocks to compare them with the bytes expected. Reading ahead must give the same data
 * without disturbing the normal reading, and refused files must throw a FileFailure with the right
 * path and reason.
 */
#include "prepare/picture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/sauce_record.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

// All the data of `path`, block by block.
std::string dataOf(const std::string& path, int* width = nullptr) {
  PictureFile file(path);
  if (width != nullptr) *width = file.width();
  std::string data;
  // An empty block is the only sign of the end. Each block is copied at once, as the next call
  // makes its view invalid.
  for (std::string_view block = file.nextBlock(); !block.empty(); block = file.nextBlock()) {
    data += block;
  }
  return data;
}

// The reason of the failure that `action` throws for `path`, or "no failure".
template <class Action>
std::string failureOf(Action&& action, const std::string& path) {
  try {
    action();
  } catch (const FileFailure& failure) {
    // Checked here so that every expected failure also has to name the path it was opened by.
    EXPECT_EQ(failure.path, path);
    return failure.reason;
  }
  return "no failure";
}

TEST(PictureFile, DataEndsAtTheEndMarkOrBeforeTheRecord) {
  const std::string comments = "COMNT" + std::string(64, 'c');
  // The last argument of sauceRecord is the number of comment lines claimed. One line takes 5 + 64
  // = 69 bytes, which are cut off with the record. With 2 claimed, 133 bytes would be needed but
  // only 71 precede the record, so the comment text stays in the data.
  const struct {
    const char* name;
    std::string bytes;
    std::string data;
    int width;
  } cases[] = {
      {"empty", "", "", 0},
      {"plain", "AB\r\nC", "AB\r\nC", 0},
      {"end mark",
       "AB\x1a"
       "CD",
       "AB", 0},
      {"end mark first",
       "\x1a"
       "AB",
       "", 0},
      {"record after the end mark", "AB\x1a" + sauceRecord(40), "AB", 40},
      {"record without end mark", "AB" + sauceRecord(40), "AB", 40},
      {"comments without end mark", "AB" + comments + sauceRecord(40, 1, 1, 1), "AB", 40},
      {"comments that are not there", "AB" + comments + sauceRecord(40, 1, 1, 2), "AB" + comments,
       40},
      {"only a record", sauceRecord(80), "", 80},
  };
  ScratchDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.write("art.ans", c.bytes);
    // Starts at a value no case expects, so a width of 0 must really come from the file.
    int width = -1;
    EXPECT_EQ(dataOf("art.ans", &width), c.data);
    EXPECT_EQ(width, c.width);
    // A second object, because dataOf has read its own to the end and nothing would be left to
    // read ahead.
    PictureFile file("art.ans");
    std::string ahead;
    EXPECT_TRUE(file.readAhead(~std::uint64_t{0}, [&ahead](std::string_view block) {
      ahead += block;
      return true;
    }));
    EXPECT_EQ(ahead, c.data) << "read ahead";
  }
}

TEST(PictureFile, ReadsAheadOnlyWhatItIsToldWithoutMovingOn) {
  ScratchDir scratch;
  const std::string bytes(400000, 'a');
  scratch.write("big.ans", bytes + "b");
  PictureFile file("big.ans");
  // Moves the reading on first, so that reading ahead has to begin at the current place and not at
  // the start of the file.
  const std::size_t first = file.nextBlock().size();
  std::string ahead;
  const auto take = [&ahead](std::string_view block) {
    ahead += block;
    return ahead.size() < 150000;  // enough: the rest need not be read
  };
  EXPECT_TRUE(file.readAhead(1000, take));
  EXPECT_EQ(ahead, bytes.substr(first, 1000));
  ahead.clear();
  EXPECT_TRUE(file.readAhead(~std::uint64_t{0}, take));
  // With blocks of 65536 bytes, `take` refuses after the third, at 196608, well short of the
  // 334465 bytes left.
  EXPECT_GE(ahead.size(), 150000u);
  EXPECT_LT(ahead.size(), bytes.size() - first);
  std::string rest;
  for (std::string_view block = file.nextBlock(); !block.empty(); block = file.nextBlock()) {
    rest += block;
  }
  // Had reading ahead moved the position, bytes would be missing here; the final "b" shows that
  // the end is reached.
  EXPECT_EQ(rest, bytes.substr(first) + "b");
  PictureFile device("/dev/null");
  EXPECT_FALSE(device.readAhead(1000, take)) << "what cannot be read twice";
}

TEST(PictureFile, ReadsLargeFilesInBlocks) {
  ScratchDir scratch;
  std::string bytes;
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  scratch.write("big.ans", bytes + sauceRecord(80));
  PictureFile file("big.ans");
  std::string data;
  std::size_t blocks = 0;
  for (std::string_view block = file.nextBlock(); !block.empty(); block = file.nextBlock()) {
    data += block;
    ++blocks;
    EXPECT_LE(block.size(), std::size_t{1} << 16);
  }
  EXPECT_EQ(data, bytes);
  // At least 300000 bytes in blocks of at most 65536 need five or more.
  EXPECT_GT(blocks, 4u);
}

TEST(PictureFile, FailsWithTheSystemsReason) {
  ScratchDir scratch;
  scratch.write("file", "x");
  std::filesystem::create_directory("dir");
  EXPECT_EQ(failureOf([] { PictureFile("missing.ans"); }, "missing.ans"),
            "No such file or directory");
  // Opening a directory for reading succeeds on Linux, so this reason comes from the check of the
  // file type after the open.
  EXPECT_EQ(failureOf([] { PictureFile("dir"); }, "dir"), "Is a directory");
  EXPECT_EQ(failureOf([] { PictureFile("file/art.ans"); }, "file/art.ans"), "Not a directory");
}

// A name of a folder that was changed after the folder was read leads to
// another file: it is refused unread, and a FIFO put there holds nothing up.
TEST(PictureFile, RefusesAnotherFileThanTheOneExpected) {
  ScratchDir scratch;
  scratch.write("found.ans", "found");
  scratch.write("other.ans", "other");
  // The FIFO has no writer, so a plain open for reading would wait forever; giving the expected
  // identity makes the open non-blocking.
  ASSERT_EQ(mkfifo("fifo.ans", 0600), 0);
  struct stat status {};
  ASSERT_EQ(stat("found.ans", &status), 0);
  const FileIdentity found = identityOf(status);
  for (const char* path : {"other.ans", "fifo.ans"}) {
    EXPECT_EQ(failureOf([&] { PictureFile(path, found); }, path),
              "is another file than when its folder was read: not read");
  }
  PictureFile file("found.ans", found);
  EXPECT_EQ(file.nextBlock(), "found");
}

}  // namespace
}  // namespace tavik
