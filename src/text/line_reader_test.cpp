/*
 * Checks how bytes become lines by writing small files into a scratch directory, reading them back
 * through TextFiles and comparing lines or stop messages. Fixed tables cover the framing rules,
 * padded files push awkward sequences across a read boundary, and seeded random files are compared
 * with an independent reference reader. A stop is compared as text through stopMessage, so a
 * refusal is an ordinary expected value. A file is written before TextFiles opens it, and the
 * tests share no files, since each makes its own ScratchDir.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reference_line_reader.h"
#include "support/scratch_dir.h"
#include "support/stop_message.h"
#include "support/test_site.h"
#include "support/text_file_lines.h"

// The rules by which a file's bytes become lines, read as a run reads them:
// through the table of open files, which frames them with the line reader.

namespace tavik {
namespace {

using namespace std::string_literals;

// The lines of `bytes` as the test's own reference reader reads them, or the stop
// it meets.
std::vector<std::string> referenceLines(const std::string& bytes, std::string& stop) {
  std::vector<std::string> lines;
  // Lines are collected outside the callable, so those read before a stop are still returned along
  // with its message.
  stop = stopMessage([&] {
    reference::LineReader reader(bytes);
    while (!reader.atEndOfFile()) lines.push_back(reader.readLine());
  });
  return lines;
}

TEST(LineReader, FramesLines) {
  std::string highBytes;
  // The counter is an int because an unsigned char could never pass 0xFF, and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) highBytes += static_cast<char>(byte);
  const std::string longLine(1000, 'x');
  const struct {
    const char* label;
    // Entries with a NUL inside need the s suffix: a plain literal converted to std::string would
    // end at the first NUL. A literal is split after \x1A where C or D follows, as the hex escape
    // would otherwise take those letters as digits.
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
    EXPECT_EQ(readAllLines(files, "IN.ANS"), c.lines);
    // The expected lines are the same list for all three ways of reading, so passing over empty
    // lines must still account for them, and bytes in memory must frame as the file does.
    EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed), c.lines);
    EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed, LineSource::kMemory), c.lines);
  }
}

// Empty lines are passed over up to the count asked and no further, and never
// past the end of the data.
TEST(LineReader, PassesEmptyLinesUpToTheCountAsked) {
  ScratchDir dir;
  // Between A and B lie four empty lines: CR, CR LF, NUL CR and CR LF. Asking for 3 therefore
  // leaves 1 for the next call, though that call asks for 9, and the call after it meets B and
  // gets 0.
  dir.write("IN.ANS", "A\r\n\r\r\n\0\r\r\nB\r\n\r\x1A\r\r"s);
  TextFiles files;
  PaddedBuffer spill;
  files.openForReading("IN.ANS", kSourceFileNumber, kTestSite);
  EXPECT_EQ(nextLine(files, kSourceFileNumber, spill), "A");
  EXPECT_EQ(files.skipEmptyLines(kSourceFileNumber, 3, kTestSite), 3u);
  EXPECT_EQ(files.skipEmptyLines(kSourceFileNumber, 9, kTestSite), 1u);
  EXPECT_EQ(files.skipEmptyLines(kSourceFileNumber, 9, kTestSite), 0u);
  EXPECT_EQ(nextLine(files, kSourceFileNumber, spill), "B");
  // The last empty line ends where the data does.
  EXPECT_EQ(files.skipEmptyLines(kSourceFileNumber, 9, kTestSite), 1u);
  EXPECT_EQ(files.skipEmptyLines(kSourceFileNumber, 9, kTestSite), 0u);
  EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill, kTestSite); }),
            kInputPastEndOfFile);
  // Number 3 is not open yet, so the call stops; once it is open for writing, the same call
  // returns 0 instead.
  EXPECT_EQ(stopMessage([&] { files.skipEmptyLines(3, 1, kTestSite); }), kBadFileNameOrNumber);
  files.openForWriting("OUT.TMP", 3, TextFiles::Writing::kWhole, kTestSite);
  EXPECT_EQ(files.skipEmptyLines(3, 1, kTestSite), 0u);
}

// Line ends, LF CR pairs and NULs that straddle the boundary between two reads
// of the file come out the same as anywhere else.
TEST(LineReader, FramesLinesAcrossReadBoundaries) {
  const std::string tail = "A\n\rB\r\nC\n\0\rD\r\n\r\r\n\0\0\r\0\0E\0"s;
  const std::vector<std::string> tailLines = {"A\n\rB", "C\n", "D", "", "", "", "E"};
  // 65536 is the size of the reader's buffer, so a first read that fills it ends inside or at an
  // edge of the tail.
  for (std::size_t boundary : {std::size_t{512}, std::size_t{4096}, std::size_t{65536}}) {
    for (std::size_t shift = 0; shift <= tail.size(); ++shift) {
      SCOPED_TRACE(std::to_string(boundary) + " - " + std::to_string(shift));
      // The tail starts `shift` bytes before the boundary, so the boundary moves from just before
      // its first byte (shift 0) to just after its last (shift 23).
      const std::size_t fillerSize = boundary - shift;
      std::string bytes;
      std::vector<std::string> lines;
      // 1002 is a filler line with its CR LF; the 3 keeps room for one y and its CR LF, so the
      // subtraction below cannot wrap. For 4096 and shift 0, four lines take 4008 bytes and the
      // last one gets 86 y's.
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
      EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kRead, LineSource::kMemory), lines);
    }
  }
}

// Most lines are taken whole where they lie in the read buffer, the others
// piece by piece: both must meet what the reference reader meets, with LF CR
// pairs, CR CR, NULs, long lines and the end-of-data byte anywhere, across the
// reads of the file too.
TEST(LineReader, ReadsWhatTheReferenceReaderReads) {
  // CR LF is listed three times to be drawn more often. The run of 45 CRs holds two full blocks of
  // the sixteen bytes that skipEmptyLines tests at once.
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
  // The fixed seed gives the same files on every run, so the round number in the trace is enough
  // to reproduce a failure.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainders are taken.
    return seed >> 8;
  };
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    // Sizes run from 1000 to 140999 bytes, so the largest files need more than two buffers.
    const std::size_t size = 1000 + next() % 140000;
    while (bytes.size() < size) bytes += pieces[next() % std::size(pieces)];
    const auto insert = [&](const std::string& text) {
      const std::size_t at = next() % bytes.size();
      bytes = bytes.substr(0, at) + text + bytes.substr(at);
    };
    // No CR lies within these 33000 bytes, so wherever they land the line is too long and a stop
    // is certain.
    if (round % 10 == 1) insert(std::string(33000, 'L'));
    // At a line start this is the longest line allowed; after even one byte of data other than NUL
    // it reaches the limit and is refused.
    if (round % 10 == 2) insert(std::string(32766, 'L') + "\r\n");
    if (round % 10 == 3) insert("\x1A");
    SCOPED_TRACE(round);
    ScratchDir dir;
    dir.write("IN.ANS", bytes);
    TextFiles files;
    std::string expectedStop;
    const std::vector<std::string> expected = referenceLines(bytes, expectedStop);
    files.openForReading("IN.ANS", kSourceFileNumber, kTestSite);
    EXPECT_EQ(stopMessage([&] { files.countLines(kSourceFileNumber, kTestSite); }), expectedStop);
    files.closeFile(kSourceFileNumber, kTestSite);
    // The calls below are not wrapped in stopMessage, so lines are compared only where the
    // reference met no stop.
    if (expectedStop == "no stop") {
      EXPECT_EQ(readAllLines(files, "IN.ANS"), expected);
      EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed), expected);
      EXPECT_EQ(readAllLines(files, "IN.ANS", EmptyLines::kPassed, LineSource::kMemory), expected);
    }
  }
}

TEST(LineReader, RefusesLinesOf32767Bytes) {
  ScratchDir dir;
  const std::string longest(32766, 'a');
  // The NUL brings the line to 32767 raw bytes, too many for the shortcut in frameLine, but only
  // 32766 count once it is dropped, so the line is accepted.
  dir.write("OK.ANS", longest.substr(0, 100) + "\0"s + longest.substr(100) + "\r\nB");
  dir.write("LONG.ANS", std::string(32767, 'a') + "\r\n");
  // With no CR the whole file is one line, and the first full buffer already exceeds the limit.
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
  // B counts as a line although no CR ends it.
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
  // The close is explicit here, while FramesLines calls readAllLines repeatedly without one; both
  // must begin again at the first line.
  files.closeFile(kSourceFileNumber, kTestSite);
  EXPECT_EQ(readAllLines(files, "IN.ANS"), (std::vector<std::string>{"ONE", "TWO"}));
}

}  // namespace
}  // namespace tavik
