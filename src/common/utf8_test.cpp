/*
 * Holds the strict decoder and the text check built on it to tables of byte strings. The check
 * takes one path for characters that lie whole in a piece and another for those that a piece's end
 * cuts, so its samples go in whole and split, and the verdict must stay the same. The decoder is
 * fed alone, and its answer to each byte is compared.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

using namespace std::string_literals;

TEST(Utf8Check, TextIsValidUtf8WithACharacterPastAscii) {
  const std::string ascii(40, 'x');
  std::string blocks, sextants;
  // Characters with no ASCII between them keep the check's fast loop going from one straight to
  // the next, at lengths of three and four bytes.
  for (int count = 0; count < 20; ++count) {
    blocks += "\xe2\x96\x80";
    sextants += "\xf0\x9f\xac\x82";
  }
  const struct {
    const char* name;
    std::string data;
    bool utf8Text;
  } cases[] = {
      {"empty", "", false},
      {"ascii alone", "plain\r\n\033[1;31mtext\0"s, false},
      {"a character past ascii", "caf\xc3\xa9", true},
      {"blocks of three bytes", "\xe2\x96\x80\xe2\x96\x84", true},
      {"a character of four bytes", "\xf0\x9f\xac\x82", true},
      {"past ascii after many ascii bytes", ascii + "\xe2\x94\x80" + ascii, true},
      {"characters back to back", blocks + "\xc3\xa9" + sextants, true},
      {"broken far into characters", blocks + "\xe2\x96" + ascii, false},
      {"a byte-order mark alone", "\xef\xbb\xbf", true},
      {"a byte-order mark before ascii", "\xef\xbb\xbfhi", true},
      {"code page 437 blocks", "\xdb\xdb\xb0\xb1", false},
      {"code page 437 box drawing that looks like a lead byte", "\xc9\xcd\xbb", false},
      {"valid, then one byte that is not", "\xe2\x96\x80" + ascii + "\xff", false},
      {"a continuation byte alone", "a\x80", false},
      {"cut short at the end", "caf\xc3", false},
      {"cut short by ascii", "\xe2\x96x", false},
      {"an overlong form", "\xc0\x80", false},
      {"an overlong form of three bytes", "\xe0\x80\x80", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"a lead byte past F4", "\xf5\x80\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole, and in two pieces split anywhere: a character may span blocks.
    for (std::size_t split = 0; split <= c.data.size(); ++split) {
      // A check carries its verdict and a begun character from one add to the next, so each split
      // needs a new one. Split at 4, "caf\xc3\xa9" leaves C3 pending until the second piece brings
      // A9.
      Utf8Check check;
      check.add(std::string_view(c.data).substr(0, split));
      check.add(std::string_view(c.data).substr(split));
      EXPECT_EQ(check.isUtf8Text(), c.utf8Text) << "split at " << split;
    }
  }
}

TEST(Utf8Check, StaysBrokenWhateverFollows) {
  Utf8Check check;
  // FF begins no character, so the whole character added next is not even read.
  check.add("\xe2\x96\x80\xff");
  EXPECT_TRUE(check.broken());
  check.add("\xe2\x96\x80");
  EXPECT_FALSE(check.isUtf8Text());
}

// A refused byte is used up: in E2 96 41 the A is refused as a continuation and not tried as a
// character, so the steps are MMI and `last` stays 0.
TEST(Utf8Decoder, DecodesCharactersAndRefusesBytesThatCannotStandThere) {
  const struct {
    std::string bytes;
    std::string steps;  // C a character, M more, I invalid, for each byte
    char32_t last;      // the last character completed
  } cases[] = {
      {"A", "C", U'A'},
      {"\xc3\xa9", "MC", U'é'},
      {"\xe2\x96\x80", "MMC", U'▀'},
      {"\xf0\x9f\xac\x82", "MMMC", 0x1FB02},
      {"\xe2\x96"
       "A",
       "MMI", 0},
      {"\x80", "I", 0},
      {"\xed\x9f\xbf", "MMC", 0xD7FF},
      {"\xed\xa0", "MI", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    Utf8Decoder decoder;
    std::string steps;
    char32_t last = 0;
    for (const char byte : c.bytes) {
      const Utf8Decoder::Step step = decoder.feed(static_cast<unsigned char>(byte));
      steps += step == Utf8Decoder::Step::kCharacter ? 'C'
               : step == Utf8Decoder::Step::kMore    ? 'M'
                                                     : 'I';
      // Between completed characters character() holds a half-built value.
      if (step == Utf8Decoder::Step::kCharacter) last = decoder.character();
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(last, c.last);
  }
}

}  // namespace
}  // namespace tavik
