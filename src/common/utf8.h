#pragma once
// UTF-8 as both programs read it: characters decoded a byte at a time, and the
// rule by which a picture's data is UTF-8 text rather than code page 437
// bytes, which tavik-prepare reads it by and tavik warns by.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavik {

// What a byte that begins a character of UTF-8 says of the bytes after it:
// how many continue it (-1 when the byte begins none), and the range of the
// first of them, narrower than 80-BF where the character would be an
// overlong form (after E0 and F0), a surrogate (after ED) or past U+10FFFF
// (after F4). Every other continuation byte is 80-BF.
struct Utf8Lead {
  int continuations;
  unsigned char lowest, highest;
};
constexpr Utf8Lead utf8Lead(unsigned char byte) {
  if (byte < 0x80) return {0, 0x80, 0xBF};
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte >= 0xE0 && byte <= 0xEF) {
    return {2, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF)};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return {3, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF)};
  }
  return {-1, 0, 0};
}

// The character that begins at `bytes`, of which at least 4 can be read,
// in `character`; returns its length, 1 to 4, or 0 where the bytes begin no
// character of UTF-8.
inline int wholeUtf8Character(const unsigned char* bytes, char32_t& character) {
  static constexpr auto kLeads = [] {
    std::array<Utf8Lead, 256> leads{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
      leads[byte] = utf8Lead(static_cast<unsigned char>(byte));
    }
    return leads;
  }();
  const Utf8Lead& lead = kLeads[bytes[0]];
  const int continuations = lead.continuations;
  if (continuations < 0 ||
      (continuations > 0 && (bytes[1] < lead.lowest || bytes[1] > lead.highest)) ||
      (continuations > 1 && (bytes[2] & 0xC0) != 0x80) ||
      (continuations > 2 && (bytes[3] & 0xC0) != 0x80)) {
    return 0;
  }
  char32_t decoded = bytes[0] & (0x7Fu >> continuations);
  for (int at = 1; at <= continuations; ++at) decoded = decoded << 6 | (bytes[at] & 0x3Fu);
  character = decoded;
  return continuations + 1;
}

// Decodes UTF-8 strictly, a byte at a time: no overlong form, no surrogate,
// nothing past U+10FFFF.
class Utf8Decoder {
 public:
  enum class Step {
    kCharacter,  // character() is complete
    kMore,       // the byte begins or continues a character
    kInvalid,    // the byte cannot stand there; the decoder starts afresh
  };

  constexpr Step feed(unsigned char byte) {
    if (needed_ == 0) {
      const Utf8Lead lead = utf8Lead(byte);
      if (lead.continuations < 0) return Step::kInvalid;
      // The lead byte's bits of the character: 7, 5, 4 or 3 of them.
      character_ = byte & (0x7Fu >> lead.continuations);
      if (lead.continuations == 0) return Step::kCharacter;
      needed_ = lead.continuations;
      lowest_ = lead.lowest;
      highest_ = lead.highest;
      return Step::kMore;
    }
    if (byte < lowest_ || byte > highest_) {
      needed_ = 0;
      return Step::kInvalid;
    }
    character_ = character_ << 6 | (byte & 0x3Fu);
    lowest_ = 0x80;
    highest_ = 0xBF;
    return --needed_ == 0 ? Step::kCharacter : Step::kMore;
  }
  // The character that the last kCharacter completed.
  constexpr char32_t character() const { return character_; }
  // Whether a character is begun and not complete.
  constexpr bool pending() const { return needed_ != 0; }
  // Gives up the character begun.
  constexpr void reset() { needed_ = 0; }

 private:
  char32_t character_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  // The range of the next continuation byte.
  unsigned char lowest_ = 0x80;
  unsigned char highest_ = 0xBF;
};

// Whether a picture's data, given in pieces, is UTF-8 text: valid UTF-8 that
// holds at least one character past ASCII (a byte-order mark is one). Any
// other data is code page 437 bytes. Costs a test of eight bytes at a time
// where they are ASCII, and nothing once the data has proved not UTF-8.
class Utf8Check {
 public:
  // The next bytes of the data.
  void add(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    // A character that the end of the bytes before cut is finished first.
    while (at < end && decoder_.pending() && !broken_) feed(*at++);
    // A character that lies whole in the bytes, as nearly all do, is tested
    // at once, the ASCII before it passed over eight bytes at a time; one
    // that their end cuts, byte by byte. The flags are kept apart meanwhile:
    // the bytes may be anything, this object too, for all the compiler knows.
    bool broken = broken_, pastAscii = pastAscii_;
    while (end - at >= 8 && !broken) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      const std::uint64_t high = word & 0x8080808080808080u;
      if (high == 0) {
        at += 8;
        continue;
      }
      // The first byte of the eight, in memory order, past ASCII.
      at += (std::endian::native == std::endian::little ? std::countr_zero(high)
                                                        : std::countl_zero(high)) /
            8;
      if (end - at < 4) break;
      pastAscii = true;
      char32_t character = 0;
      const int length = wholeUtf8Character(at, character);
      broken = length == 0;
      at += length;
    }
    broken_ = broken;
    pastAscii_ = pastAscii;
    while (at < end && !broken_) feed(*at++);
  }
  // Whether the data so far cannot be UTF-8, whatever follows.
  bool broken() const { return broken_; }
  // Whether the data, ending here, is UTF-8 text.
  bool isUtf8Text() const { return !broken_ && !decoder_.pending() && pastAscii_; }

 private:
  void feed(unsigned char byte) {
    if (byte >= 0x80) pastAscii_ = true;
    if (decoder_.feed(byte) == Utf8Decoder::Step::kInvalid) broken_ = true;
  }

  Utf8Decoder decoder_;
  bool pastAscii_ = false;
  bool broken_ = false;
};

}  // namespace tavik
