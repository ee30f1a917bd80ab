#pragma once
// A set of the row numbers 1 to kLastRow, as one bit a row and one bit for
// each word of them: adding is constant time, and taking the members of a
// range costs a few words and then one step for each member taken, however
// tall the range.

#include <array>
#include <bit>
#include <cstdint>

namespace tavik {

template <int kLastRow>
class RowSet {
 public:
  // `row` is 1 to kLastRow.
  void insert(int row) {
    const auto index = static_cast<unsigned>(row - 1);
    words_[index / 64] |= std::uint64_t{1} << (index % 64);
    summary_[index / 64 / 64] |= std::uint64_t{1} << (index / 64 % 64);
  }

  // Removes the members from `first` to `last` (any numbers: the range is
  // cut to 1 to kLastRow) and calls `taken(row)` for each, in order.
  template <typename Taken>
  void take(int first, int last, Taken taken) {
    if (first < 1) first = 1;
    if (last > kLastRow) last = kLastRow;
    if (first > last) return;
    const auto low = static_cast<unsigned>(first - 1), high = static_cast<unsigned>(last - 1);
    for (unsigned group = low / 64 / 64; group <= high / 64 / 64; ++group) {
      std::uint64_t words = summary_[group] & bitsFrom(low / 64, group) & bitsTo(high / 64, group);
      for (; words != 0; words &= words - 1) {
        const unsigned word = group * 64 + static_cast<unsigned>(std::countr_zero(words));
        std::uint64_t& bits = words_[word];
        std::uint64_t members = bits & bitsFrom(low, word) & bitsTo(high, word);
        bits &= ~members;
        if (bits == 0) summary_[group] &= ~(std::uint64_t{1} << (word % 64));
        for (; members != 0; members &= members - 1) {
          taken(static_cast<int>(word * 64 + static_cast<unsigned>(std::countr_zero(members))) + 1);
        }
      }
    }
  }

 private:
  static constexpr unsigned kWords = (kLastRow + 63) / 64;

  // Of the 64 bits of word `word`, those of index `index` and above.
  static constexpr std::uint64_t bitsFrom(unsigned index, unsigned word) {
    if (index / 64 < word) return ~std::uint64_t{0};
    if (index / 64 > word) return 0;
    return ~std::uint64_t{0} << (index % 64);
  }
  // Of the 64 bits of word `word`, those of index `index` and below.
  static constexpr std::uint64_t bitsTo(unsigned index, unsigned word) {
    if (index / 64 > word) return ~std::uint64_t{0};
    if (index / 64 < word) return 0;
    return ~std::uint64_t{0} >> (63 - index % 64);
  }

  std::array<std::uint64_t, kWords> words_{};
  std::array<std::uint64_t, (kWords + 63) / 64> summary_{};
};

}  // namespace tavik
