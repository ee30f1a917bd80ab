#include "text/byte_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavik::block {
namespace {

using namespace std::string_literals;

// A block of text with room for the byte after it, as the masks read.
struct Text {
  explicit Text(std::string text) : bytes(std::move(text)) { bytes.resize(2 * kSize, '.'); }
  const char* data() const { return bytes.data(); }
  std::string bytes;
};

// The mask of the positions in `text` (16 characters) that hold `mark`.
std::uint32_t marksOf(const std::string& text, char mark = '^') {
  std::uint32_t mask = 0;
  for (std::size_t index = 0; index < kSize; ++index) {
    if (text[index] == mark) mask |= std::uint32_t{1} << index;
  }
  return mask;
}

TEST(ByteBlock, MasksMarkTheBytesAsked) {
  const Text text("\033[1;31m\033x[\r\n;9:/\033");
  EXPECT_EQ(equalMask(text.data(), '\033'), marksOf("^......^........"));
  // An ESC "[" pair needs the "[" right after the ESC, the byte after the
  // block included.
  EXPECT_EQ(pairMask(text.data(), '\033', '['), marksOf("^..............."));
  EXPECT_EQ(pairMask(Text(std::string(15, 'a') + "\033[").data(), '\033', '['),
            marksOf("...............^"));
  EXPECT_EQ(anyOfMask(text.data(), '\r', '\n'), marksOf("..........^^...."));
  // "0"-"9" and ";" only: ":" and "/" lie just beside the digits; bytes from
  // 0x80 on are no digits either.
  EXPECT_EQ(digitOrSemicolonMask(text.data()), marksOf("..^^^^......^^.."));
  EXPECT_EQ(digitOrSemicolonMask(Text("\xB0\xB9\xBB\x80"
                                      "0123456789;;")
                                     .data()),
            marksOf("....^^^^^^^^^^^^"));
}

TEST(ByteBlock, StoresChangeOnlyTheFirstBytes) {
  for (std::size_t count = 0; count <= kSize; ++count) {
    SCOPED_TRACE(count);
    std::string glyphs(2 * kSize, '-');
    copyFirst(glyphs.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", firstBytes(count));
    EXPECT_EQ(glyphs, std::string("ABCDEFGHIJKLMNOP").substr(0, count) +
                          std::string(2 * kSize - count, '-'));
    unsigned char colours[2 * kSize] = {};
    fillFirst(colours, 0x4E, firstBytes(count));
    for (std::size_t index = 0; index < 2 * kSize; ++index) {
      EXPECT_EQ(colours[index], index < count ? 0x4E : 0);
    }
  }
}

TEST(ByteBlock, ShortTextsMakeKeysOfTheirOwn) {
  const Text longer("0;1;33;44m0;1;33;45m");
  const Words key = firstBytesAsWords(longer.data(), 9);
  EXPECT_EQ(key, firstBytesAsWords(Text("0;1;33;44x").data(), 9));
  EXPECT_FALSE(key == firstBytesAsWords(longer.data() + 10, 9));
  EXPECT_FALSE(key == firstBytesAsWords(longer.data(), 8));
  EXPECT_EQ(firstBytesAsWords(longer.data(), 0), (Words{0, 0}));
  EXPECT_EQ(firstBytesAsWords(Text("0123456789ABCDEF").data(), 16),
            firstBytesAsWords(Text("0123456789ABCDEFGH").data(), 16));
  // Little-endian on every machine: the last byte of the sixteen is the top
  // of `high`, whatever the count of bytes kept.
  EXPECT_EQ(firstBytesAsWords(Text("0;1;35;47").data(), 9),
            (Words{0x34'3B'35'33'3B'31'3B'30u, 0x37u}));
  EXPECT_EQ(firstBytesAsWords(Text("0123456789ABCDEF").data(), 16).high >> 56, std::uint64_t{'F'});
}

// Counting and copying past one byte value do what a plain walk over the bytes
// does, for every length and every place in the blocks they read.
TEST(ByteBlock, CountsAndCopiesPassOverOneValue) {
  std::string text = "ab"s + std::string(1, '\0') + "cd" + std::string(16, '\0') + "efghijklmnop" +
                     std::string(33, '\0') + "q" + std::string(2, '\0') + "rstuvwxyz0123456789";
  const std::size_t size = text.size();
  text.resize(size + kSize, '\0');  // what a block from near the end reads
  for (std::size_t from = 0; from <= kSize; ++from) {
    for (std::size_t to = from; to <= size; ++to) {
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
      const std::string_view part(text.data() + from, to - from);
      std::string kept;
      for (const char c : part) {
        if (c != '\0') kept += c;
      }
      EXPECT_EQ(countOf(part.data(), part.data() + part.size(), '\0'), part.size() - kept.size());
      std::string out(part.size() + kSize, '#');
      const std::size_t copied =
          copyWithout(out.data(), part.data(), part.data() + part.size(), '\0');
      EXPECT_EQ(out.substr(0, copied), kept);
    }
  }
}

TEST(ByteBlock, FindsTheLowestBit) {
  EXPECT_EQ(lowestBit(0x10000), 16u);
  EXPECT_EQ(lowestBit(0x8008), 3u);
}

}  // namespace
}  // namespace tavik::block
