/*
 * Drives TextFiles through real files in a scratch directory and compares what comes back, or the
 * message of the stop, with what is expected. The reading tests pass their bytes through
 * readAllLines, which counts the lines, opens the file again and reads that many, so counting,
 * reading and the passing over of empty lines are held to the same framing. Random input is judged
 * by a separate reference reader instead of written tables. The rest covers writing, file numbers
 * and modes, refused names, failed openings, a full disk and the search for names without letter
 * case. Calls expected to fail run inside stopMessage, which turns the stop into a text to
 * compare.
 */
#include "services/text_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/reference_line_reader.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"
#include "support/test_site.h"

namespace tavik {
namespace {

using namespace std::string_literals;

// The next line as a string; its padding must be there to read.
std::string nextLine(TextFiles& files, int fileNumber, PaddedBuffer& spill) {
  const PaddedText line = files.readLine(fileNumber, spill, kTestSite);
  // The volatile variable forces each of the kPadding bytes behind the line to be really loaded;
  // with a plain variable the whole loop could be dropped, as its result is never used.
  volatile char padding = 0;
  for (std::size_t index = 0; index < PaddedText::kPadding; ++index) {
    padding = static_cast<char>(padding ^ line.end()[index]);
  }
  // The view is copied out before returning, because callers hand the same spill to the next read.
  return std::string(line.view());
}

// How the second reading meets empty lines: each read on its own, or runs of
// them passed over first, as a run reads them.
enum class EmptyLines { kRead, kPassed };

// Every line of `name` as a run meets them: counted, then read again into a
// buffer that starts out holding other text. A further read must meet the end
// of the data.
std::vector<std::string> readAllLines(TextFiles& files, const std::string& name,
                                      EmptyLines empty = EmptyLines::kRead) {
  // Counting gets an opening of its own, so that the reading below starts at the first byte
  // wherever counting left off.
  files.openForReading(name, kSourceFileNumber, kTestSite);
  const std::size_t count = files.countLines(kSourceFileNumber, kTestSite);
  files.closeFile(kSourceFileNumber, kTestSite);
  files.openForReading(name, kSourceFileNumber, kTestSite);
  PaddedBuffer spill;
  // Text left in the spill would show up in the lines compared if a read failed to replace it.
  spill.hold(std::string(1000, 'o'));
  std::vector<std::string> lines;
  // The count is tested from both sides: if it is too high, a read in this loop meets the end of
  // the data and stops; if it is too low, the extra read after the loop finds a line where a stop
  // is expected.
  while (lines.size() < count) {
    if (empty == EmptyLines::kPassed) {
      // The limit is the number of lines still owed, so a run of empty lines can't carry the total
      // past the count. Each line passed is recorded as "", which makes both modes give the same
      // vector for the same bytes.
      const std::size_t passed =
          files.passEmptyLines(kSourceFileNumber, count - lines.size(), kTestSite);
      EXPECT_LE(passed, count - lines.size());
      lines.insert(lines.end(), passed, "");
      // The run may have supplied the last lines owed; reading on would then stop at the end of
      // the data.
      if (lines.size() >= count) break;
    }
    lines.push_back(nextLine(files, kSourceFileNumber, spill));
  }
  EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill, kTestSite); }),
            kInputPastEndOfFile);
  files.closeFile(kSourceFileNumber, kTestSite);
  return lines;
}

// The lines of `bytes` as the test's own reference reader reads them, or the stop
// it meets.
std::vector<std::string> referenceLines(const std::string& bytes, std::string& stop) {
  std::vector<std::string> lines;
  // Lines read before a stop stay in the vector. When the reader gets through, the text is "no
  // stop", which callers compare with.
  stop = stopMessage([&] {
    reference::LineReader reader(bytes);
    while (!reader.atEndOfFile()) lines.push_back(reader.readLine());
  });
  return lines;
}

TEST(LineReader, FramesLines) {
  std::string highBytes;
  // The counter is an int because an unsigned char could never exceed 0xFF and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) highBytes += static_cast<char>(byte);
  const std::string longLine(1000, 'x');
  // Inputs with a NUL carry the s suffix, since a plain literal would be cut at the first NUL.
  // "AB\x1A" is split from "CD" because C and D are hexadecimal digits and would be taken into the
  // escape. In "A\0B\r\n\0\0\r\n\0" the last NUL is dropped as data yet still makes a third, empty
  // line, whereas nothing at all, or 0x1A, after the last line end adds no line.
  const struct {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"no final line end", "AB\r\nCD", {"AB", "CD"}},
      {"0x1A after the last line end", "AB\r\n\x1A", {"AB"}},
      {"0x1A in the middle ends the data",
       "AB\x1A"
       "CD\r\nEF\r\n",
       {"AB"}},
      {"0x1A at a line start", "AB\r\n\x1A\r\nCD", {"AB"}},
      {"LF is data", "AB\nCD\n", {"AB\nCD\n"}},
      {"lone CR ends a line", "AB\rCD", {"AB", "CD"}},
      {"CR CR LF", "AB\r\r\nCD", {"AB", "", "CD"}},
      {"CR at the physical end", "AB\r", {"AB"}},
      {"LF CR stays in the line", "A\n\rB\r\n", {"A\n\rB"}},
      {"LF CR LF CR all data", "A\n\r\n\rB\r\n", {"A\n\r\n\rB"}},
      {"LF CR CR: the second CR ends", "A\n\r\rB", {"A\n\r", "B"}},
      {"LF NUL CR: the CR ends", "A\n\0\rB"s, {"A\n", "B"}},
      {"line-end LF does not join a CR", "\r\n\rCD", {"", "", "CD"}},
      {"NUL dropped", "A\0B\r\n\0\0\r\n\0"s, {"AB", "", ""}},
      {"empty lines of CR, CR LF and NUL",
       "\r\r\n\0\r\0\0\r\n\r\nA\r\r"s,
       {"", "", "", "", "", "A", ""}},
      {"NUL runs", std::string(40, '\0') + "A" + std::string(17, '\0') + "B\r\n", {"AB"}},
      {"a run of NULs and LF before CR",
       std::string(20, '\0') + "\n\r" + std::string(20, '\0'),
       {"\n\r"}},
      {"1000 characters", longLine + "\r\n", {longLine}},
      {"high and control bytes", highBytes + "\x01\x1B\x7F\t\r\n", {highBytes + "\x01\x1B\x7F\t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    dir.write("IN.ANS", c.bytes);
    TextFiles files;
    // Both modes must give the same lines, so a table entry covers single reads and passed runs
    // alike.
    EXPECT_EQ(readAllLines(files, "IN.ANS"), c.lines);
    EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed), c.lines);
  }
}

// Empty lines are passed over up to the count asked and no further, and never
// past the end of the data.
TEST(LineReader, PassesEmptyLinesUpToTheCountAsked) {
  ScratchDir dir;
  // After "A" come four empty lines, ended by CR, CR LF, NUL CR and CR LF. The first call takes
  // the three it asked for, the second finds the one left of its nine, and the third meets "B" and
  // takes none. After "B" one CR ends an empty line, and 0x1A hides the two CRs behind it.
  dir.write("IN.ANS", "A\r\n\r\r\n\0\r\r\nB\r\n\r\x1A\r\r"s);
  TextFiles files;
  PaddedBuffer spill;
  files.openForReading("IN.ANS", kSourceFileNumber, kTestSite);
  EXPECT_EQ(nextLine(files, kSourceFileNumber, spill), "A");
  EXPECT_EQ(files.passEmptyLines(kSourceFileNumber, 3, kTestSite), 3u);
  EXPECT_EQ(files.passEmptyLines(kSourceFileNumber, 9, kTestSite), 1u);
  EXPECT_EQ(files.passEmptyLines(kSourceFileNumber, 9, kTestSite), 0u);
  EXPECT_EQ(nextLine(files, kSourceFileNumber, spill), "B");
  // The last empty line ends where the data does.
  EXPECT_EQ(files.passEmptyLines(kSourceFileNumber, 9, kTestSite), 1u);
  EXPECT_EQ(files.passEmptyLines(kSourceFileNumber, 9, kTestSite), 0u);
  EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill, kTestSite); }),
            kInputPastEndOfFile);
  // Number 3 isn't open yet, which is a stop. Once it is open for writing the answer is 0 and no
  // stop, unlike countLines, which reports a bad file mode for such a file.
  EXPECT_EQ(stopMessage([&] { files.passEmptyLines(3, 1, kTestSite); }), kBadFileNameOrNumber);
  files.openForWriting("OUT.TMP", 3, TextFiles::Writing::kWhole, kTestSite);
  EXPECT_EQ(files.passEmptyLines(3, 1, kTestSite), 0u);
}

// Line ends, LF CR pairs and NULs that straddle the boundary between two reads
// of the file come out the same as anywhere else.
TEST(LineReader, FramesLinesAcrossReadBoundaries) {
  // The line ends here are CR LF after "B", CR after the NUL that parts it from the LF, CR LF
  // after "D", then CR, CR LF and NUL NUL CR for three empty lines. "E" ends with the data, its
  // NULs dropped.
  const std::string tail = "A\n\rB\r\nC\n\0\rD\r\n\r\r\n\0\0\r\0\0E\0"s;
  const std::vector<std::string> tailLines = {"A\n\rB", "C\n", "D", "", "", "", "E"};
  for (std::size_t boundary : {std::size_t{512}, std::size_t{4096}, std::size_t{65536}}) {
    // The shift is the number of tail bytes that lie before the boundary. Running it from 0 to the
    // tail's full size puts the boundary between each pair of neighbouring bytes, and at both
    // ends.
    for (std::size_t shift = 0; shift <= tail.size(); ++shift) {
      SCOPED_TRACE(std::to_string(boundary) + " - " + std::to_string(shift));
      const std::size_t fillerSize = boundary - shift;
      std::string bytes;
      std::vector<std::string> lines;
      // A full filler line takes 1002 bytes, and 3 more are kept back so that the closing line has
      // at least one 'y' and its CR LF; without them the subtraction below could wrap around. For
      // boundary 4096 and shift 0, four full lines make 4008 bytes and the last line gets 4096 -
      // 4008 - 2 = 86 characters.
      while (bytes.size() + 1002 + 3 <= fillerSize) {
        lines.push_back(std::string(1000, 'x'));
        bytes += lines.back() + "\r\n";
      }
      lines.push_back(std::string(fillerSize - bytes.size() - 2, 'y'));
      bytes += lines.back() + "\r\n";
      bytes += tail;
      lines.insert(lines.end(), tailLines.begin(), tailLines.end());
      ScratchDir dir;
      dir.write("IN.ANS", bytes);
      TextFiles files;
      EXPECT_EQ(readAllLines(files, "IN.ANS"), lines);
      EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed), lines);
    }
  }
}

// Most lines are taken whole where they lie in the read buffer, the others
// piece by piece: both must meet what the reference reader meets, with LF CR
// pairs, CR CR, NULs, long lines and the end-of-data byte anywhere, across the
// reads of the file too.
TEST(LineReader, ReadsWhatTheReferenceReaderReads) {
  // CR LF is listed three times to be drawn more often than the other pieces. The runs of 37 NULs,
  // 45 CRs and 70 letters make stretches of one kind long enough to matter to code that looks at
  // many bytes at once.
  const std::string pieces[] = {"\r\n",
                                "\r\n",
                                "\r\n",
                                "\r",
                                "\n",
                                "\n\r",
                                "\r\n\r",
                                "\0"s,
                                std::string(37, '\0'),
                                std::string(45, '\r'),
                                "\0\r"s,
                                "\0\0\r\n"s,
                                "ab",
                                "xyz",
                                std::string(70, 'q')};
  // A fixed seed gives the same rounds on each run, so the round number in a failure is enough to
  // repeat it.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps, the lowest one simply
    // alternating, so they are shifted out before the remainders are taken.
    return seed >> 8;
  };
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    const std::size_t size = 1000 + next() % 140000;
    while (bytes.size() < size) bytes += pieces[next() % std::size(pieces)];
    const auto insert = [&](const std::string& text) {
      // The position is below the size, so the text always lands before at least one existing
      // byte.
      const std::size_t at = next() % bytes.size();
      bytes = bytes.substr(0, at) + text + bytes.substr(at);
    };
    // Three kinds of round get one special insertion, six rounds each. 33000 characters exceed the
    // longest line of 32766 and must stop. 32766 characters just fit, unless data already on the
    // same line makes it too long. 0x1A ends the data early, at a random place.
    if (round % 10 == 1) insert(std::string(33000, 'L'));
    if (round % 10 == 2) insert(std::string(32766, 'L') + "\r\n");
    if (round % 10 == 3) insert("\x1A");
    SCOPED_TRACE(round);
    ScratchDir dir;
    dir.write("IN.ANS", bytes);
    TextFiles files;
    std::string expectedStop;
    const std::vector<std::string> expected = referenceLines(bytes, expectedStop);
    files.openForReading("IN.ANS", kSourceFileNumber, kTestSite);
    // Counting must meet the same stop as the reference reader, or none. Lines are compared only
    // where there was no stop, since readAllLines needs a count to work with.
    EXPECT_EQ(stopMessage([&] { files.countLines(kSourceFileNumber, kTestSite); }), expectedStop);
    files.closeFile(kSourceFileNumber, kTestSite);
    if (expectedStop == "no stop") {
      EXPECT_EQ(readAllLines(files, "IN.ANS"), expected);
      EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed), expected);
    }
  }
}

TEST(LineReader, RefusesLinesOf32767Bytes) {
  ScratchDir dir;
  const std::string longest(32766, 'a');
  // The NUL makes 32767 bytes before the line end, but it is dropped and doesn't count towards the
  // length, so the line still fits with 32766.
  dir.write("OK.ANS", longest.substr(0, 100) + "\0"s + longest.substr(100) + "\r\nB");
  dir.write("LONG.ANS", std::string(32767, 'a') + "\r\n");
  // LF alone doesn't end a line, so this mebibyte is a single line far over the limit, with no
  // line end to be found.
  dir.write("HUGE.ANS", std::string(1 << 20, '\n'));
  TextFiles files;
  PaddedBuffer spill;
  files.openForReading("OK.ANS", 1, kTestSite);
  EXPECT_EQ(nextLine(files, 1, spill), longest);
  EXPECT_EQ(nextLine(files, 1, spill), "B");
  files.openForReading("LONG.ANS", 2, kTestSite);
  EXPECT_EQ(stopMessage([&] { files.readLine(2, spill, kTestSite); }), kIllegalFunctionCall);
  files.openForReading("HUGE.ANS", 3, kTestSite);
  EXPECT_EQ(stopMessage([&] { files.readLine(3, spill, kTestSite); }), kIllegalFunctionCall);
  // Counting lines measures them the same way.
  files.closeAllFiles(kTestSite);
  files.openForReading("OK.ANS", 1, kTestSite);
  EXPECT_EQ(files.countLines(1, kTestSite), 2u);
  files.openForReading("LONG.ANS", 2, kTestSite);
  EXPECT_EQ(stopMessage([&] { files.countLines(2, kTestSite); }), kIllegalFunctionCall);
  files.openForReading("HUGE.ANS", 3, kTestSite);
  EXPECT_EQ(stopMessage([&] { files.countLines(3, kTestSite); }), kIllegalFunctionCall);
}

TEST(LineReader, ReopeningStartsAgainAtTheFirstByte) {
  ScratchDir dir;
  dir.write("IN.ANS", "ONE\r\nTWO\r\n");
  TextFiles files;
  EXPECT_EQ(readAllLines(files, "IN.ANS"), (std::vector<std::string>{"ONE", "TWO"}));
  // readAllLines has already closed this number; closing it again must pass without a stop.
  files.closeFile(kSourceFileNumber, kTestSite);
  EXPECT_EQ(readAllLines(files, "IN.ANS"), (std::vector<std::string>{"ONE", "TWO"}));
}

TEST(LineWriter, WritesExactlyTheBytesGiven) {
  ScratchDir dir;
  // NUL, CR, LF and 0x1A are among these bytes. They mean something to the reader, but the writer
  // must pass them through unchanged.
  std::string everyByte;
  for (int byte = 0; byte <= 0xFF; ++byte) everyByte += static_cast<char>(byte);
  const std::string big(200000, 'z');
  TextFiles files;
  files.openForWriting("OUT.BBS", kDisplayFileNumber, TextFiles::Writing::kWhole, kTestSite);
  files.writeLine(kDisplayFileNumber, "", kTestSite);
  files.writeText(kDisplayFileNumber, "AB", kTestSite);
  files.writeText(kDisplayFileNumber, "", kTestSite);
  files.writeLine(kDisplayFileNumber, "C", kTestSite);
  files.writeText(kDisplayFileNumber, everyByte, kTestSite);
  files.writeText(kDisplayFileNumber, big, kTestSite);
  files.closeFile(kDisplayFileNumber, kTestSite);
  // The empty writeLine gives the first CR LF; "AB", "" and "C" join into one line, as writeText
  // adds nothing of its own. Closing adds no end-of-data byte either.
  EXPECT_EQ(dir.read("OUT.BBS"), "\r\nABC\r\n" + everyByte + big);
}

TEST(LineWriter, EmptiesAnExistingFile) {
  ScratchDir dir;
  dir.write("EDIT1.TMP", "old content");
  TextFiles files;
  // Nothing is written between opening and closing, so the closing alone must leave the file
  // empty.
  files.openForWriting("EDIT1.TMP", kWorkFileNumber, TextFiles::Writing::kWhole, kTestSite);
  files.closeFile(kWorkFileNumber, kTestSite);
  EXPECT_EQ(dir.read("EDIT1.TMP"), "");
}

TEST(TextFiles, ClosingIsQuietAndAllFilesReachTheDisk) {
  ScratchDir dir;
  TextFiles files;
  // Closing a number that isn't open, or that is out of range such as 0 and 256, does nothing,
  // where opening, reading or writing with such a number stops.
  files.closeFile(3, kTestSite);
  files.closeFile(0, kTestSite);
  files.closeFile(256, kTestSite);
  files.openForWriting("A.TXT", 1, TextFiles::Writing::kWhole, kTestSite);
  files.openForWriting("B.TXT", 200, TextFiles::Writing::kWhole, kTestSite);
  files.writeText(1, "a", kTestSite);
  files.writeText(200, "b", kTestSite);
  files.closeAllFiles(kTestSite);
  files.closeAllFiles(kTestSite);
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(200));
  EXPECT_EQ(dir.read("A.TXT"), "a");
  EXPECT_EQ(dir.read("B.TXT"), "b");
  // Dropped at a stop: a file written over keeps what was written, a file
  // replaced whole stays as it was.
  dir.write("D.TXT", "old");
  {
    // The inner scope destroys the object without closeFile, as unwinding from a stop does. The
    // two modes then differ: what kOver wrote is in the file, while kWhole touches the old file
    // only when it is closed.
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
  EXPECT_EQ(stopMessage([&] { files.openForReading("", 1, kTestSite); }), kBadFileNameOrNumber);
  EXPECT_EQ(
      stopMessage([&] { files.openForWriting("", 1, TextFiles::Writing::kWhole, kTestSite); }),
      kBadFileNameOrNumber);

  // A colon is accepted only as the second character of the whole name, after a letter:
  // "c:PIC.ANS" below passes, while "1:AB", "C::AB" and "DIR/C:AB" don't. The name with a NUL
  // needs the s suffix, or it would shrink to the valid name "A".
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
  // 300 bytes are more than the 255 that common Linux file systems allow in one name; the report
  // must be about the name, not about the path.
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
  // The link points to itself, so following it never arrives and the system gives up with an
  // error.
  std::filesystem::create_symlink("LOOP", dir.path() / "LOOP");
  TextFiles files;
  const struct {
    const char* label;
    // The openings are stored as functions and run in the loop below, so that each one's stop is
    // caught and matched with its own label.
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
    // The number must stay free after a failed opening, or the next case would report a file
    // already open.
    EXPECT_FALSE(files.isOpen(1));
  }
  EXPECT_FALSE(dir.exists("NODIR"));
}

TEST(TextFiles, RefusesAccessTheSystemDenies) {
  // Root may open a file whatever its mode, so the refusals expected below would not come.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ScratchDir dir;
  dir.write("SECRET.TXT", "x");
  chmod((dir.path() / "SECRET.TXT").c_str(), 0);
  TextFiles files;
  EXPECT_EQ(stopMessage([&] { files.openForReading("SECRET.TXT", 1, kTestSite); }),
            kPathFileAccessError);
  // The directory itself can be written to, so replacing the file by name would be possible; the
  // refusal has to follow from the mode of the file.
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
  EXPECT_EQ(stopMessage([&] { files.countLines(5, kTestSite); }), kBadFileMode);
  // A file open for writing answers a read with the end of the input, but a count with a bad file
  // mode; the two checks differ on purpose of the expected reports and must not be merged.
  EXPECT_EQ(stopMessage([&] { files.readLine(5, spill, kTestSite); }), kInputPastEndOfFile);
  EXPECT_EQ(stopMessage([&] { files.readLine(3, spill, kTestSite); }), kBadFileNameOrNumber);
  EXPECT_EQ(stopMessage([&] { files.countLines(0, kTestSite); }), kBadFileNameOrNumber);
  EXPECT_EQ(stopMessage([&] { files.writeText(256, "x", kTestSite); }), kBadFileNameOrNumber);
  // The refused calls on number 2 must not have moved its reading position or closed it.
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
  // The other spelling leads to the same file on disk, so the check has to compare the files found
  // and not the names given.
  EXPECT_EQ(stopMessage([&] {
              files.openForWriting("./pic.ans", 3, TextFiles::Writing::kWhole, kTestSite);
            }),
            kFileAlreadyOpen);
  EXPECT_FALSE(files.isOpen(3));
  // Refusal has to come before anything is emptied; the picture being read keeps its bytes.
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
  // Nothing has been written to the work file yet, so a count of 0 is right.
  EXPECT_EQ(files.countLines(1, kTestSite), 0u);
}

// A limit on the size of every file this process writes, that refuses
// writes past `bytes` as a full disk would, for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ kills the process. Once it is ignored, a write past the limit fails with
    // an error instead, so this must come before the limit is lowered.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit changes. A lowered hard limit could not be raised again without
    // privileges, and the destructor could not restore it.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so that there is no moment when the low limit meets the default
    // action of the signal.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would put the old limit back when it dies, while the original still counts on the low
  // one.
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
  // The line is 3 bytes with its CR LF, over the limit of 1, yet this call doesn't stop: the text
  // is held back and the failure shows at closeFile.
  files.writeLine(5, "x", kTestSite);
  EXPECT_EQ(stopMessage([&] { files.closeFile(5, kTestSite); }), kDiskFull);
  EXPECT_FALSE(files.isOpen(5));

  files.openForWriting("FULL.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  // 200000 bytes are too many to hold back, so here the stop comes from writeText itself, and it
  // must close the file as well.
  EXPECT_EQ(stopMessage([&] { files.writeText(5, std::string(200000, 'x'), kTestSite); }),
            kDiskFull);
  EXPECT_FALSE(files.isOpen(5));

  // Closing everything closes the healthy files too, then reports.
  files.openForWriting("FULL.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  files.openForWriting("OK.TXT", 6, TextFiles::Writing::kWhole, kTestSite);
  // Number 5 fails with its 2 bytes while number 6 fits with 1. The stop for 5 has to wait until 6
  // is closed, or "y" would not reach the disk.
  files.writeText(5, "xx", kTestSite);
  files.writeText(6, "y", kTestSite);
  EXPECT_EQ(stopMessage([&] { files.closeAllFiles(kTestSite); }), kDiskFull);
  EXPECT_FALSE(files.isOpen(5));
  EXPECT_FALSE(files.isOpen(6));
  EXPECT_EQ(dir.read("OK.TXT"), "y");
}

TEST(TextFiles, FindsNamesWithoutLetterCase) {
  ScratchDir dir;
  dir.write("PIC.ANS", "upper\r\n");
  dir.write("lower.ans", "lower\r\n");
  dir.write("Art/Sub/Deep.Ans", "deep\r\n");
  // These three names must be separate files, which takes a file system that tells letter case
  // apart. "aB.TXT" matches none of them exactly and gets AB.TXT, the first in byte order, as
  // capitals sort before small letters.
  dir.write("ab.txt", "ab\r\n");
  dir.write("AB.TXT", "AB\r\n");
  dir.write("Ab.txt", "Ab\r\n");
  TextFiles files;
  PaddedBuffer spill;
  const struct {
    const char* name;
    std::string firstLine;
  } cases[] = {
      {"pic.ans", "upper"},
      {"LOWER.ANS", "lower"},
      {"ART/SUB/DEEP.ANS", "deep"},
      {"art//./sub/../Sub/deep.ans", "deep"},
      {"aB.TXT", "AB"},
      {"Ab.txt", "Ab"},
      {"ab.txt", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files.openForReading(c.name, 1, kTestSite);
    EXPECT_EQ(nextLine(files, 1, spill), c.firstLine);
    files.closeFile(1, kTestSite);
  }
  files.openForReading((dir.path() / "art/sub/deep.ans").string(), 1, kTestSite);
  EXPECT_EQ(nextLine(files, 1, spill), "deep");
  // The path reported has the spelling found on disk, not the one typed.
  EXPECT_EQ(files.pathFound(1), (dir.path() / "Art/Sub/Deep.Ans").string());
}

// A component is tried as typed, then as the program spells it, then as each
// entry that equals it without case in byte order, going on to the next
// where the rest of the path does not resolve below it.
TEST(TextFiles, TakesTheFirstSpellingThatLeadsToTheFile) {
  ScratchDir dir;
  // Art and ART stay empty, so the search has to go on past them. For "ART/PIC.ANS" the
  // directories are tried as ART, Art, aRT, aRt and art; the last is the first to hold a match,
  // and there Pic.ans comes before pic.ans.
  std::filesystem::create_directories(dir.path() / "Art");
  std::filesystem::create_directories(dir.path() / "ART");
  dir.write("art/Pic.ans", "art Pic\r\n");
  dir.write("art/pic.ans", "art pic\r\n");
  dir.write("aRT/x/PIC.ANS", "aRT x\r\n");
  dir.write("aRt/x/y/PIC.ANS", "aRt x y\r\n");
  TextFiles files;
  PaddedBuffer spill;
  const struct {
    const char* typed;
    std::string firstLine;
    const char* found;
  } cases[] = {
      {"art/pic.ans", "art pic", "art/pic.ans"},
      {"art/Pic.ans", "art Pic", "art/Pic.ans"},
      {"Art/pic.ans", "art pic", "art/pic.ans"},
      {"ART/PIC.ANS", "art Pic", "art/Pic.ans"},
      {"art/x/pic.ans", "aRT x", "aRT/x/PIC.ANS"},
      {"art/X/Y/pic.ans", "aRt x y", "aRt/x/y/PIC.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string spelled = c.typed;
    // The upper-case form stands in for the program's own spelling, the second candidate for each
    // component.
    for (char& letter : spelled) letter = static_cast<char>(std::toupper(letter));
    files.openForReading(TypedName{c.typed, spelled}, 1, kTestSite);
    EXPECT_EQ(nextLine(files, 1, spill), c.firstLine);
    EXPECT_EQ(files.pathFound(1), c.found);
    files.closeFile(1, kTestSite);
  }
  // Where nothing resolves, the report is the one the first candidates meet.
  EXPECT_EQ(stopMessage([&] {
              files.openForReading(TypedName{"aRT/x/no.ans", "ART/X/NO.ANS"}, 1, kTestSite);
            }),
            kFileNotFound);
  // No directory holds a z, so the path is what fails; in the case above aRT/x exists and just the
  // file is missing.
  EXPECT_EQ(stopMessage([&] {
              files.openForReading(TypedName{"art/z/pic.ans", "ART/Z/PIC.ANS"}, 1, kTestSite);
            }),
            kPathNotFound);
}

TEST(TextFiles, WritesOverAFileUnderItsOwnSpelling) {
  ScratchDir dir;
  dir.write("pic.bbs", "old");
  std::filesystem::create_directory(dir.path() / "art");
  TextFiles files;
  files.openForWriting("PIC.BBS", 5, TextFiles::Writing::kWhole, kTestSite);
  files.writeText(5, "new", kTestSite);
  // The directory is found as art, but no entry matches EDIT1.TMP, so the new file gets its name
  // as typed inside the existing directory.
  files.openForWriting("ART/EDIT1.TMP", 1, TextFiles::Writing::kWhole, kTestSite);
  files.writeText(1, "work", kTestSite);
  files.closeAllFiles(kTestSite);
  EXPECT_EQ(dir.read("pic.bbs"), "new");
  EXPECT_FALSE(dir.exists("PIC.BBS"));
  EXPECT_EQ(dir.read("art/EDIT1.TMP"), "work");
  EXPECT_FALSE(dir.exists("ART"));
}

}  // namespace
}  // namespace tavik
