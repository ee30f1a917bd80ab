#include "text/padded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

using namespace std::string_literals;

// A buffer appends what it keeps after what it holds, and pads the whole.
TEST(PaddedBuffer, AppendsWhatItKeepsAfterWhatItHolds) {
  const std::string text = "ab"s + std::string(1, '\0') + "cd" + std::string(16, '\0') +
                           "efghijklmnop" + std::string(block::kSize + 33, '\0');
  PaddedBuffer buffer;
  buffer.clear();
  buffer.append("XY", 2);
  EXPECT_EQ(buffer.appendWithout(text.data(), text.data() + 33, '\0'), 16u);
  const PaddedText padded = buffer.pad();
  EXPECT_EQ(padded.view(), "XYabcdefghijklmnop");
  EXPECT_EQ(block::equalMask(padded.end() + block::kSize, 'x'), 0u) << "the padding is readable";
  EXPECT_EQ(buffer.hold("again").view(), "again");
}

// An empty text made by default keeps the promise of every other: a block and
// one byte more may be read from it (the sanitizers see a read past it).
TEST(PaddedText, MadeByDefaultIsEmptyAndPadded) {
  constexpr PaddedText empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.view(), "");
  EXPECT_EQ(block::pairMask(empty.data(), 'a', 'b'), 0u);
  EXPECT_EQ(block::equalMask(empty.end() + block::kSize, 'x'), 0u);
  EXPECT_EQ(empty.part(empty.data(), empty.end()).size(), 0u);
}

}  // namespace
}  // namespace tavik
