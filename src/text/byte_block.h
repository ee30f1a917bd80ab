#pragma once
// Sixteen bytes at a time: masks of the bytes that match, stores that change
// only the first n bytes of a block, and counts and copies that pass over one
// byte value. The scanning loops use these to find what
// they look for without a branch per byte. Every function reads (and the stores
// also write) all sixteen bytes of each block it is given: the caller sees to it
// that they lie in memory it owns (PaddedText says so of a text). SSE2 where the
// compiler has it, portable loops with the same results elsewhere (or with
// TAVIK_PORTABLE_BLOCKS defined).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TAVIK_PORTABLE_BLOCKS)
#define TAVIK_SSE2_BLOCKS 1
#include <emmintrin.h>
#endif

namespace tavik::block {

inline constexpr std::size_t kSize = 16;

// Sixteen 0xFF bytes, then sixteen zeros: the block from kSize - count holds
// count 0xFF bytes first, a mask of a block's first `count` bytes.
inline constexpr unsigned char kFirstBytesWindow[2 * kSize] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Bit i is set when at[i] == value.
inline std::uint32_t equalMask(const char* at, char value) {
#if defined(TAVIK_SSE2_BLOCKS)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(value))));
#else
  std::uint32_t mask = 0;
  for (std::size_t index = 0; index < kSize; ++index) {
    mask |= static_cast<std::uint32_t>(at[index] == value) << index;
  }
  return mask;
#endif
}

// Bit i is set when at[i] == value and at[i + 1] == next: reads seventeen bytes.
inline std::uint32_t pairMask(const char* at, char value, char next) {
  return equalMask(at, value) & equalMask(at + 1, next);
}

// Bit i is set when at[i] is either value.
inline std::uint32_t anyOfMask(const char* at, char a, char b) {
#if defined(TAVIK_SSE2_BLOCKS)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
#else
  return equalMask(at, a) | equalMask(at, b);
#endif
}

// Bit i is set when at[i] is a digit "0"-"9" or ";".
inline std::uint32_t digitOrSemicolonMask(const char* at) {
#if defined(TAVIK_SSE2_BLOCKS)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // Signed comparison: bytes from 0x80 on are negative, below "0".
  const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                       _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), bytes));
  const __m128i semicolons = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(digits, semicolons)));
#else
  std::uint32_t mask = 0;
  for (std::size_t index = 0; index < kSize; ++index) {
    const auto byte = static_cast<unsigned char>(at[index]);
    mask |= static_cast<std::uint32_t>((byte >= '0' && byte <= '9') || byte == ';') << index;
  }
  return mask;
#endif
}

// The bits of a mask's first `count` bytes, count <= 16.
inline std::uint32_t firstBitsMask(std::size_t count) { return (std::uint32_t{1} << count) - 1; }

// The index of the lowest set bit of a mask that is not zero.
inline std::size_t lowestBit(std::uint32_t mask) {
  return static_cast<std::size_t>(__builtin_ctz(mask));
}

// The number of set bits of a block's mask, without a call where the machine
// has no instruction for it.
inline std::size_t bitCount(std::uint32_t mask) {
  mask = mask - ((mask >> 1) & 0x5555);
  mask = (mask & 0x3333) + ((mask >> 2) & 0x3333);
  mask = (mask + (mask >> 4)) & 0x0F0F;
  return (mask + (mask >> 8)) & 0x1F;
}

// The first `count` bytes of a block (count <= 16), for the stores below.
struct FirstBytes {
#if defined(TAVIK_SSE2_BLOCKS)
  __m128i mask;
#else
  std::size_t count;
#endif
};

inline FirstBytes firstBytes(std::size_t count) {
#if defined(TAVIK_SSE2_BLOCKS)
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytesWindow + kSize - count))};
#else
  return {count};
#endif
}

// to[i] = from[i] for the first bytes; the others keep theirs.
inline void copyFirst(char* to, const char* from, FirstBytes first) {
#if defined(TAVIK_SSE2_BLOCKS)
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_and_si128(first.mask, fresh),
                                                                _mm_andnot_si128(first.mask, old)));
#else
  std::memcpy(to, from, first.count);
#endif
}

// to[i] = value for the first bytes; the others keep theirs.
inline void fillFirst(unsigned char* to, unsigned char value, FirstBytes first) {
#if defined(TAVIK_SSE2_BLOCKS)
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  const __m128i fresh = _mm_set1_epi32(static_cast<int>(value * 0x01010101u));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_and_si128(first.mask, fresh),
                                                                _mm_andnot_si128(first.mask, old)));
#else
  std::memset(to, value, first.count);
#endif
}

// The first `count` bytes (count <= 16) of the block at `at` as two words, the
// rest of the block as zeros: a key for a short text. The words are read in
// little-endian order on every machine, byte i of the block in bits 8i to
// 8i + 7 of `low` (i < 8) or bits 8(i - 8) to 8(i - 8) + 7 of `high`, so that a
// caller may keep its own mark in a byte past `count`.
struct Words {
  std::uint64_t low;
  std::uint64_t high;
  friend bool operator==(const Words&, const Words&) = default;
};

inline Words firstBytesAsWords(const char* at, std::size_t count) {
#if defined(TAVIK_SSE2_BLOCKS) && defined(__x86_64__)
  const __m128i bytes = _mm_and_si128(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytesWindow + kSize - count)));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)))};
#else
  Words words;
  Words mask;
  std::memcpy(&words.low, at, 8);
  std::memcpy(&words.high, at + 8, 8);
  std::memcpy(&mask.low, kFirstBytesWindow + kSize - count, 8);
  std::memcpy(&mask.high, kFirstBytesWindow + kSize + 8 - count, 8);
  words = {words.low & mask.low, words.high & mask.high};
  if constexpr (std::endian::native == std::endian::big) {
    return {__builtin_bswap64(words.low), __builtin_bswap64(words.high)};
  }
  return words;
#endif
}

// to[0, 16) = from[0, 16).
inline void copyWhole(char* to, const char* from) { std::memcpy(to, from, kSize); }

// How many bytes of [from, to) are `value`. Reads whole blocks, up to kSize -
// 1 bytes past `to`.
inline std::size_t countOf(const char* from, const char* to, char value) {
  std::size_t count = 0;
  for (; from < to; from += kSize) {
    const auto left = static_cast<std::size_t>(to - from);
    const std::uint32_t found =
        equalMask(from, value) & (left < kSize ? firstBitsMask(left) : firstBitsMask(kSize));
    count += bitCount(found);
  }
  return count;
}

// Copies the bytes of [from, to) other than `dropped` to `out`, in their
// order, and returns how many it copied. Reads whole blocks, up to kSize - 1
// bytes past `to`, and writes them: `out` has room for (to - from) + kSize
// bytes. A block costs one store for each run of the bytes it keeps.
inline std::size_t copyWithout(char* out, const char* from, const char* to, char dropped) {
  char* const start = out;
  for (; from < to; from += kSize) {
    const auto left = static_cast<std::size_t>(to - from);
    std::uint32_t keep =
        ~equalMask(from, dropped) & (left < kSize ? firstBitsMask(left) : firstBitsMask(kSize));
    while (keep != 0) {
      const std::size_t first = lowestBit(keep);
      const std::size_t run = lowestBit(~(keep >> first));
      copyWhole(out, from + first);
      out += run;
      keep &= ~(firstBitsMask(run) << first);
    }
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace tavik::block
