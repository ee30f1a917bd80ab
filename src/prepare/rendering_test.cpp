/*
 * Renders small pictures and checks where the reading stops, which wrap and encoding are taken,
 * and on which rows the glyphs land. Each test walks a table of cases and names the failing one in
 * its message. The encoding test renders most of its data a second time through a Pipe, since data
 * that can be read only once takes another path in renderPicture. The last test checks the
 * full-row threshold on bare counts, without rendering.
 */
#include "prepare/rendering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/sauce_record.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

// Bytes that can be read once, through a pipe: its path, /dev/fd/N, names
// its reading end while the object lives, and a thread writes the bytes.
class Pipe {
 public:
  // A thread does the writing because a pipe holds a limited amount: a long case, such as the one
  // of 200003 bytes, could block a write made before the reading starts.
  explicit Pipe(std::string bytes) {
    if (pipe(ends_) != 0) throw std::runtime_error("no pipe");
    writer_ = std::thread([this, bytes = std::move(bytes)] {
      for (std::size_t done = 0; done < bytes.size();) {
        // write may take fewer bytes than it is offered, so the loop goes on from what has been
        // put so far.
        const ssize_t put = write(ends_[1], bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      // Closing the writing end lets the reader see the end of the data; while it is open, a read
      // of the drained pipe waits.
      close(ends_[1]);
    });
  }
  ~Pipe() {
    // The thread uses ends_ through this, so it has to finish before the object goes. A test must
    // read far enough for the rest to fit in the pipe, or the join waits on a blocked write.
    writer_.join();
    close(ends_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  std::string path() const { return "/dev/fd/" + std::to_string(ends_[0]); }

 private:
  int ends_[2];
  std::thread writer_;
};

// The glyphs of every row of `canvas`, "|" between rows.
std::string glyphsOf(const Canvas& canvas) {
  std::string glyphs;
  for (int row = 1; row <= canvas.rows(); ++row) {
    if (row > 1) glyphs += '|';
    // The width is fixed at 80, so this suits pictures rendered on a canvas of the default width.
    for (int column = 1; column <= 80; ++column) {
      glyphs += static_cast<char>(canvas.cellAt(row, column).glyph);
    }
  }
  return glyphs;
}

TEST(RenderPicture, StopsReadingDataThatChangesNothingOrIsTooLong) {
  ScratchDir scratch;
  constexpr std::size_t kBlock = 1 << 16;  // what the picture is read in
  // A glyph, then four blocks that change nothing (line ends alone, and a
  // cell drawn again as it is), then a change.
  std::string same;
  while (same.size() < 2 * kBlock) same += "\033[HX";
  // In steps: g++ 12 misjudges "X" + a new string as an overlapping copy.
  std::string idle = "X";
  // With its X this makes exactly two blocks, and only the first of them changes the canvas.
  idle.append(2 * kBlock - 1, '\r');
  // Each repeat homes the cursor and draws the X that is there already; at 4 bytes a time they
  // fill two more blocks exactly.
  idle += same.substr(0, 2 * kBlock);
  idle += "\033[HY";
  scratch.write("idle.ans", idle);
  std::string rows;
  for (int row = 0; row < 50; ++row) rows += "AAA\r\n";
  scratch.write("long.ans", rows);
  // With a limit of two blocks, block 1 of idle.ans changes the canvas, blocks 2 and 3 bring the
  // unchanged count to 131072, and the reading stops before block 4, after 3 * 65536 = 196608
  // bytes. A limit of four blocks is not reached before the Y. A row of long.ans takes 5 bytes, so
  // 100 bytes give 20 rows, and a limit of exactly its 250 bytes records no stop.
  const struct {
    const char* picture;
    ReadLimits limits;
    const char* losses;
    unsigned char topLeft;
    int rows;
  } cases[] = {
      {"idle.ans",
       {2 * kBlock, 1 << 30},
       "stopped reading after 196608 bytes, the last 131072 of which changed nothing",
       'X',
       1},
      {"idle.ans", {4 * kBlock, 1 << 30}, "", 'Y', 1},
      {"long.ans",
       {kBlock, 100},
       "stopped reading after 100 bytes, the most that is read of a picture",
       'A',
       20},
      {"long.ans", {kBlock, 250}, "", 'A', 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.losses);
    // Rendered with both wraps at once, each stops where it would alone.
    for (const WrapChoice wrap : {WrapChoice::kImmediate, WrapChoice::kAuto}) {
      const Rendering rendering = renderPicture(c.picture, wrap, c.limits);
      EXPECT_EQ(lossesText(rendering.losses), c.losses);
      EXPECT_EQ(rendering.canvas.cellAt(1, 1).glyph, c.topLeft);
      EXPECT_EQ(rendering.canvas.rows(), c.rows);
    }
  }
}

// `count` rows of 80 glyphs, each followed by `end`.
std::string fullRows(int count, const std::string& end) {
  std::string bytes;
  for (int row = 0; row < count; ++row) bytes += std::string(80, 'A' + row % 26) + end;
  return bytes;
}

TEST(RenderPicture, ChoosesTheWrapByHowFullRowsEnd) {
  ScratchDir scratch;
  scratch.write("terminal.ans", fullRows(8, "\033[0m\033[K\r\n") + "Z");
  scratch.write("lf.ans", fullRows(4, "\n") + "Z");
  // Only 2 of the 8 full rows end in a line feed, so the immediate wrap stays. There each of the 2
  // leaves an empty row behind it, which puts Z on row 6 + 2 * 2 + 1 = 11.
  scratch.write("dos.ans", fullRows(6, "") + fullRows(2, "\r\n") + "Z");
  scratch.write("one.ans", fullRows(1, "\r\n") + "Z");
  // 3 of 4 is exactly three quarters, which is enough.
  scratch.write("mixed.ans", fullRows(3, "\r\n") + fullRows(1, "") + "Z");
  // The cursor leaves the row before the line feed comes, so these rows do not count as ended by
  // one.
  scratch.write("moved.ans", fullRows(4, "\033[1;1H\r\n") + "Z");
  scratch.write("glyph.ans", fullRows(4, ".\r\n") + "Z");
  // The four-field t sequences are colours and must not come between a full row and its line feed;
  // the three-field one in window.ans is no colour, and does.
  scratch.write("colours24.ans", fullRows(4, "\033[1;10;20;30t\033[0;1;2;3t\r\n") + "Z");
  scratch.write("window.ans", fullRows(4, "\033[8;25;80t\r\n") + "Z");
  // For terminal.ans the deferred wrap puts Z on row 9, the immediate one on 8 * 2 + 1 = 17.
  // madeOnATerminal stays false where the wrap is told, even the deferred one.
  const struct {
    const char* picture;
    WrapChoice wrap;
    bool madeOnATerminal;
    int rowOfZ;
  } cases[] = {
      {"terminal.ans", WrapChoice::kAuto, true, 9},
      {"terminal.ans", WrapChoice::kImmediate, false, 17},
      {"terminal.ans", WrapChoice::kDeferred, false, 9},
      {"lf.ans", WrapChoice::kAuto, true, 5},
      {"dos.ans", WrapChoice::kAuto, false, 11},
      {"dos.ans", WrapChoice::kDeferred, false, 9},
      {"one.ans", WrapChoice::kAuto, false, 3},
      {"mixed.ans", WrapChoice::kAuto, true, 5},
      {"moved.ans", WrapChoice::kAuto, false, 2},
      {"glyph.ans", WrapChoice::kAuto, false, 9},
      {"colours24.ans", WrapChoice::kAuto, true, 5},
      {"window.ans", WrapChoice::kAuto, false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(static_cast<int>(c.wrap)));
    const Rendering rendering = renderPicture(c.picture, c.wrap);
    EXPECT_EQ(rendering.madeOnATerminal, c.madeOnATerminal);
    EXPECT_EQ(rendering.canvas.rows(), c.rowOfZ);
    EXPECT_EQ(rendering.canvas.cellAt(c.rowOfZ, 1).glyph, 'Z');
  }
}

TEST(RenderPicture, ReadsUtf8TextAsUtf8AndAnyOtherDataAsCodePage437) {
  const std::string many(100000, 'x');  // more than a block of the file
  const std::string upperHalf = "\xe2\x96\x80";
  const std::string sauce = sauceRecord(80, 1, 1, 0, "\xdb");  // a title in code page 437
  std::string terminalRows;
  // A row is 80 glyphs in 240 bytes, so only when read as UTF-8 does every full row end in a line
  // feed.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 80; ++column) terminalRows += upperHalf;
    terminalRows += "\033[0m\r\n";
  }
  constexpr auto kAuto = EncodingChoice::kAuto;
  // Rows follow from the 80 columns: 3 + 100000 + 1 glyphs in code page 437 need 1251. readAsUtf8
  // reports what kAuto found, so it is false where UTF-8 was told.
  const struct {
    const char* name;
    std::string data;
    EncodingChoice encoding;
    bool readAsUtf8;
    unsigned char topLeft;
    int rows;
    bool sameThroughAPipe = true;
  } cases[] = {
      {"utf-8", upperHalf + "X", kAuto, true, 223, 1},
      {"ascii alone", "plain", kAuto, false, 'p', 1},
      {"not utf-8 far on", upperHalf + many + "\xff", kAuto, false, 0xE2, 1251},
      {"past ascii only far on", many + "\xc3\xa9", kAuto, true, 'x', 1251},
      {"past ascii far on, then not utf-8", many + "\xc3\xa9" + many + "\xdb", kAuto, false, 'x',
       2501},
      {"a byte-order mark", "\xef\xbb\xbfhi", kAuto, true, 'h', 1},
      {"code page 437 after the end of the data", upperHalf + "\x1a\xdb", kAuto, true, 223, 1},
      {"code page 437 in the sauce record", upperHalf + sauce, kAuto, true, 223, 1, false},
      {"terminal art in utf-8", terminalRows, kAuto, true, 223, 4},
      {"code page 437 told", upperHalf + "X", EncodingChoice::kCp437, false, 0xE2, 1},
      {"utf-8 told", "\xdbX", EncodingChoice::kUtf8, false, '?', 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    scratch.write("art.ans", c.data);
    const Rendering file = renderPicture("art.ans", WrapChoice::kAuto, {}, c.encoding);
    EXPECT_EQ(file.readAsUtf8, c.readAsUtf8);
    EXPECT_EQ(file.canvas.cellAt(1, 1).glyph, c.topLeft);
    EXPECT_EQ(file.canvas.rows(), c.rows);
    if (!c.sameThroughAPipe) continue;
    // A pipe cannot be read ahead: it is rendered both ways at once, to the
    // same end.
    const Pipe pipe(c.data);
    const Rendering piped = renderPicture(pipe.path(), WrapChoice::kAuto, {}, c.encoding);
    EXPECT_EQ(piped.readAsUtf8, file.readAsUtf8);
    EXPECT_EQ(piped.madeOnATerminal, file.madeOnATerminal);
    EXPECT_EQ(glyphsOf(piped.canvas), glyphsOf(file.canvas));
    EXPECT_EQ(lossesText(piped.losses), lossesText(file.losses));
  }
}

TEST(RenderPicture, TerminalArtIsTwoFullRowsAndThreeQuartersEndedByALineFeed) {
  // 0 of 0 meets the share but not the minimum of two rows. 3 of 5 fails with 4 * 3 = 12 against 3
  // * 5 = 15, and 74 of 100 with 296 against 300.
  const struct {
    std::int64_t all, endedByLineFeed;
    bool madeOnATerminal;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, true},    {4, 3, true},
               {5, 3, false}, {8, 6, true},  {100, 74, false}};
  for (const auto& c : cases) {
    // The braces fill FullRows by position, so the count of all rows has to stay its first field.
    EXPECT_EQ(looksMadeOnATerminal({c.all, c.endedByLineFeed}), c.madeOnATerminal)
        << c.endedByLineFeed << " of " << c.all;
  }
}

}  // namespace
}  // namespace tavik
