/*
 * Exercises TextFiles, which keeps text files open under small numbers, against real files on
 * disk. Each test makes a ScratchDir before it opens anything, because the relative names passed
 * to TextFiles must land in the directory that the test later reads through `dir`. Expected
 * refusals run inside stopMessage, whose result is compared with the exact report text, and later
 * checks confirm that a refusal left the number free or the file untouched. The tests move from
 * closing and naming through modes and sharing to a full disk and letter case.
 */
#include "text/text_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/stop_message.h"
#include "support/test_site.h"
#include "support/text_file_lines.h"

namespace tavik {
namespace {

using namespace std::string_literals;

TEST(TextFiles, ClosingIsQuietAndAllFilesReachTheDisk) {
  ScratchDir dir;
  TextFiles files;
  // Number 3 was never opened, and 0 and 256 lie just outside 1 to 255. Closing is lenient about
  // all three, while opening refuses 0 and 256 in the next test.
  files.closeFile(3, kTestSite);
  files.closeFile(0, kTestSite);
  files.closeFile(256, kTestSite);
  files.openForWriting("A.TXT", 1, TextFiles::Writing::kWhole, kTestSite);
  files.openForWriting("B.TXT", 200, TextFiles::Writing::kWhole, kTestSite);
  files.writeText(1, "a", kTestSite);
  files.writeText(200, "b", kTestSite);
  files.closeAllFiles(kTestSite);
  // A second call finds nothing open and must do no harm.
  files.closeAllFiles(kTestSite);
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(200));
  EXPECT_EQ(dir.read("A.TXT"), "a");
  EXPECT_EQ(dir.read("B.TXT"), "b");
  // Dropped at a stop: a file written over keeps what was written, a file
  // replaced whole stays as it was.
  dir.write("D.TXT", "old");
  {
    // The block ends with both numbers still open, so the checks after it see what destroying the
    // object leaves on disk, without any closing call.
    TextFiles dropped;
    dropped.openForWriting("C.TXT", 7, TextFiles::Writing::kOver, kTestSite);
    dropped.writeLine(7, "kept", kTestSite);
    dropped.openForWriting("D.TXT", 8, TextFiles::Writing::kWhole, kTestSite);
    dropped.writeLine(8, "dropped", kTestSite);
  }
  EXPECT_EQ(dir.read("C.TXT"), "kept\r\n");
  EXPECT_EQ(dir.read("D.TXT"), "old");
}

TEST(TextFiles, RefusesBadNamesAndNumbers) {
  ScratchDir dir;
  dir.write("FILE.TXT", "x\r\n");
  TextFiles files;
  for (int number : {0, 256, -1}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(stopMessage([&] { files.openForReading("FILE.TXT", number, kTestSite); }),
              kBadFileNameOrNumber);
    EXPECT_EQ(stopMessage([&] {
                files.openForWriting("NEW.TXT", number, TextFiles::Writing::kWhole, kTestSite);
              }),
              kBadFileNameOrNumber);
  }
  // An empty name gets the same report as a bad number, not the one for a name with a forbidden
  // character.
  EXPECT_EQ(stopMessage([&] { files.openForReading("", 1, kTestSite); }), kBadFileNameOrNumber);
  EXPECT_EQ(
      stopMessage([&] { files.openForWriting("", 1, TextFiles::Writing::kWhole, kTestSite); }),
      kBadFileNameOrNumber);

  // The `s` suffix keeps the NUL inside "A\0B"; as a plain literal it would shrink to the valid
  // name "A". "A\x1F" has no trailing B because B is a hex digit and would join the escape. The
  // last five entries place a colon where it is no single-letter prefix of the whole name: first,
  // after two letters, after a digit, doubled, or after a directory.
  const std::vector<std::string> refused = {
      "A\"B", "A+B", "A,B",  "A;B",   "A<B",   "A=B", "A>B",  "A[B",  "A]B",   "A|B",
      "A*B",  "A?B", "A\tB", "A\x1F", "A\0B"s, ":AB", "AB:C", "1:AB", "C::AB", "DIR/C:AB"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stopMessage([&] { files.openForReading(name, 1, kTestSite); }), kBadFileName);
    EXPECT_EQ(
        stopMessage([&] { files.openForWriting(name, 1, TextFiles::Writing::kWhole, kTestSite); }),
        kBadFileName);
    EXPECT_FALSE(dir.exists(name));
  }
  // 300 bytes exceed the 255 that common Linux file systems allow for one name. The expected
  // report is the one for a bad name, not for a missing file or path.
  EXPECT_EQ(stopMessage([&] {
              files.openForWriting(std::string(300, 'N'), 1, TextFiles::Writing::kWhole, kTestSite);
            }),
            kBadFileName);
  // A drive-like prefix is an ordinary name, and a backslash an ordinary byte.
  files.openForWriting("c:PIC.ANS", 1, TextFiles::Writing::kWhole, kTestSite);
  files.openForWriting("A\\B.TXT", 2, TextFiles::Writing::kWhole, kTestSite);
  files.closeAllFiles(kTestSite);
  EXPECT_TRUE(dir.exists("c:PIC.ANS"));
  EXPECT_TRUE(dir.exists("A\\B.TXT"));
}

TEST(TextFiles, ReportsWhyAFileCannotBeOpened) {
  ScratchDir dir;
  dir.write("FILE.TXT", "x\r\n");
  std::filesystem::create_directory(dir.path() / "DIR");
  // The link's relative target is its own name, so resolving it never ends and the system gives up
  // with an error. The table expects that to count as a path not found.
  std::filesystem::create_symlink("LOOP", dir.path() / "LOOP");
  TextFiles files;
  const struct {
    const char* label;
    // std::function lets lambdas of different types share one field. They capture `files` by
    // reference, so it has to be declared before the table and outlive it.
    std::function<void()> open;
    std::string_view report;
  } cases[] = {
      {"missing file", [&] { files.openForReading("MISSING.TXT", 1, kTestSite); }, kFileNotFound},
      {"missing directory", [&] { files.openForReading("NODIR/FILE.TXT", 1, kTestSite); },
       kPathNotFound},
      {"missing directory, writing",
       [&] { files.openForWriting("NODIR/NEW.TXT", 1, TextFiles::Writing::kWhole, kTestSite); },
       kPathNotFound},
      {"file as directory", [&] { files.openForReading("FILE.TXT/X", 1, kTestSite); },
       kPathNotFound},
      {"file as directory, writing",
       [&] { files.openForWriting("FILE.TXT/X", 1, TextFiles::Writing::kWhole, kTestSite); },
       kPathNotFound},
      {"symlink loop", [&] { files.openForReading("LOOP", 1, kTestSite); }, kPathNotFound},
      {"directory", [&] { files.openForReading("DIR", 1, kTestSite); }, kPathFileAccessError},
      {"directory, writing",
       [&] { files.openForWriting("DIR", 1, TextFiles::Writing::kWhole, kTestSite); },
       kPathFileAccessError},
      {"directory with slash", [&] { files.openForReading("DIR/", 1, kTestSite); },
       kPathFileAccessError},
      {"current directory, writing",
       [&] { files.openForWriting(".", 1, TextFiles::Writing::kWhole, kTestSite); },
       kPathFileAccessError},
      {"root", [&] { files.openForReading("/", 1, kTestSite); }, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(stopMessage(c.open), c.report);
    // Every row uses number 1, so a failed open that kept the number taken would also spoil the
    // rows after it.
    EXPECT_FALSE(files.isOpen(1));
  }
  EXPECT_FALSE(dir.exists("NODIR"));
}

TEST(TextFiles, RefusesAccessTheSystemDenies) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ScratchDir dir;
  dir.write("SECRET.TXT", "x");
  // Mode 0 takes away the owner's own read and write permission, so both opens below are denied.
  chmod((dir.path() / "SECRET.TXT").c_str(), 0);
  TextFiles files;
  EXPECT_EQ(stopMessage([&] { files.openForReading("SECRET.TXT", 1, kTestSite); }),
            kPathFileAccessError);
  EXPECT_EQ(stopMessage([&] {
              files.openForWriting("SECRET.TXT", 1, TextFiles::Writing::kWhole, kTestSite);
            }),
            kPathFileAccessError);
}

TEST(TextFiles, ChecksNumbersAndModes) {
  ScratchDir dir;
  dir.write("IN.ANS", "x\r\n");
  TextFiles files;
  files.openForReading("IN.ANS", 2, kTestSite);
  files.openForWriting("OUT.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  EXPECT_EQ(stopMessage([&] { files.openForReading("IN.ANS", 2, kTestSite); }), kFileAlreadyOpen);
  EXPECT_EQ(stopMessage([&] {
              files.openForWriting("OTHER.TXT", 5, TextFiles::Writing::kWhole, kTestSite);
            }),
            kFileAlreadyOpen);
  EXPECT_EQ(stopMessage([&] { files.writeText(2, "x", kTestSite); }), kBadFileMode);
  EXPECT_EQ(stopMessage([&] { files.writeLine(2, "x", kTestSite); }), kBadFileMode);
  PaddedBuffer spill;
  // Number 5 is open for writing, yet the two reading calls differ: countLines reports a bad mode,
  // while readLine reports input past the end. Number 3 is not open at all and gives a third
  // report.
  EXPECT_EQ(stopMessage([&] { files.countLines(5, kTestSite); }), kBadFileMode);
  EXPECT_EQ(stopMessage([&] { files.readLine(5, spill, kTestSite); }), kInputPastEndOfFile);
  EXPECT_EQ(stopMessage([&] { files.readLine(3, spill, kTestSite); }), kBadFileNameOrNumber);
  EXPECT_EQ(stopMessage([&] { files.countLines(0, kTestSite); }), kBadFileNameOrNumber);
  EXPECT_EQ(stopMessage([&] { files.writeText(256, "x", kTestSite); }), kBadFileNameOrNumber);
  // The refused calls on number 2 must not have moved its position: the first line is still the
  // next one read.
  EXPECT_EQ(nextLine(files, 2, spill), "x");
}

TEST(TextFiles, RefusesToWriteAFileThatIsOpen) {
  ScratchDir dir;
  dir.write("PIC.ANS", "keep\r\n");
  TextFiles files;
  files.openForReading("PIC.ANS", 2, kTestSite);
  EXPECT_EQ(stopMessage(
                [&] { files.openForWriting("PIC.ANS", 3, TextFiles::Writing::kWhole, kTestSite); }),
            kFileAlreadyOpen);
  // Neither the text nor the letter case matches the name opened before, so the check must
  // recognise the file the name leads to rather than compare strings.
  EXPECT_EQ(stopMessage([&] {
              files.openForWriting("./pic.ans", 3, TextFiles::Writing::kWhole, kTestSite);
            }),
            kFileAlreadyOpen);
  EXPECT_FALSE(files.isOpen(3));
  // A refused open for writing must not have emptied the file first.
  EXPECT_EQ(dir.read("PIC.ANS"), "keep\r\n");
  files.openForWriting("OUT.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  EXPECT_EQ(stopMessage(
                [&] { files.openForWriting("OUT.BBS", 1, TextFiles::Writing::kWhole, kTestSite); }),
            kFileAlreadyOpen);
  EXPECT_EQ(stopMessage(
                [&] { files.openForWriting("OUT.BBS", 1, TextFiles::Writing::kOver, kTestSite); }),
            kFileAlreadyOpen);
  files.openForWriting("EDIT1.TMP", 4, TextFiles::Writing::kOver, kTestSite);
  EXPECT_EQ(stopMessage([&] {
              files.openForWriting("EDIT1.TMP", 1, TextFiles::Writing::kWhole, kTestSite);
            }),
            kFileAlreadyOpen);
  // Reading a file that is being written over is allowed.
  files.openForReading("EDIT1.TMP", 1, kTestSite);
  // Nothing has been written through number 4, so the reader finds an empty file.
  EXPECT_EQ(files.countLines(1, kTestSite), 0u);
}

// A limit on the size of every file this process writes, that refuses
// writes past `bytes` as a full disk would, for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it before the
    // limit drops makes the write fail with an error instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Undoes the constructor in reverse: the limit goes back while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the limit and the handler a second time, perhaps while another object
  // still relies on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST(TextFiles, ReportsDiskFullAndClosesTheFile) {
  ScratchDir dir;
  TextFiles files;
  // One byte of each file fits.
  const FileSizeLimit limit(1);
  files.openForWriting("FULL.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  // "x" with its CR LF is 3 bytes against a limit of 1, but no stop is expected here. The text is
  // still held back, and the failure appears when closing writes it out.
  files.writeLine(5, "x", kTestSite);
  EXPECT_EQ(stopMessage([&] { files.closeFile(5, kTestSite); }), kDiskFull);
  EXPECT_FALSE(files.isOpen(5));

  files.openForWriting("FULL.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  // 200000 bytes are too many to hold back, so here the write itself stops, and it must release
  // the number just as a failed close does.
  EXPECT_EQ(stopMessage([&] { files.writeText(5, std::string(200000, 'x'), kTestSite); }),
            kDiskFull);
  EXPECT_FALSE(files.isOpen(5));

  // Closing everything closes the healthy files too, then reports.
  files.openForWriting("FULL.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  files.openForWriting("OK.TXT", 6, TextFiles::Writing::kWhole, kTestSite);
  // Two bytes fail under the limit and the single byte for number 6 fits, so exactly one of the
  // two files is in trouble.
  files.writeText(5, "xx", kTestSite);
  files.writeText(6, "y", kTestSite);
  EXPECT_EQ(stopMessage([&] { files.closeAllFiles(kTestSite); }), kDiskFull);
  EXPECT_FALSE(files.isOpen(5));
  EXPECT_FALSE(files.isOpen(6));
  EXPECT_EQ(dir.read("OK.TXT"), "y");
}

TEST(TextFiles, WritesOverAFileUnderItsOwnSpelling) {
  ScratchDir dir;
  dir.write("pic.bbs", "old");
  std::filesystem::create_directory(dir.path() / "art");
  TextFiles files;
  files.openForWriting("PIC.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  files.writeText(5, "new", kTestSite);
  // The existing directory is found as "art" despite the capitals, while the new file in it keeps
  // the spelling given, EDIT1.TMP.
  files.openForWriting("ART/EDIT1.TMP", 1, TextFiles::Writing::kWhole, kTestSite);
  files.writeText(1, "work", kTestSite);
  files.closeAllFiles(kTestSite);
  EXPECT_EQ(dir.read("pic.bbs"), "new");
  // Tells the two spellings apart only where the file system is case-sensitive; there it shows
  // that no second file appeared beside the old one.
  EXPECT_FALSE(dir.exists("PIC.BBS"));
  EXPECT_EQ(dir.read("art/EDIT1.TMP"), "work");
  EXPECT_FALSE(dir.exists("ART"));
}

}  // namespace
}  // namespace tavik
