#pragma once
// UTF-8 as both programs read it: characters decoded a byte at a time, and the
// rule by which a picture's data is UTF-8 text rather than code page 437
// bytes, which tavik-prepare reads it by and tavik warns by.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavik {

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
    if (needed_ == 0) return lead(byte);
    if (byte < lowest_ || byte > highest_) {
      needed_ = 0;
      return Step::kInvalid;
    }
    character_ = character_ << 6 | (byte & 0x3F);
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
  constexpr Step lead(unsigned char byte) {
    lowest_ = 0x80;
    highest_ = 0xBF;
    if (byte < 0x80) {
      character_ = byte;
      return Step::kCharacter;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      needed_ = 1;
      character_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      // E0 would make overlong forms below A0; ED the surrogates from A0.
      needed_ = 2;
      character_ = byte & 0x0Fu;
      if (byte == 0xE0) lowest_ = 0xA0;
      if (byte == 0xED) highest_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      // F0 would make overlong forms below 90; F4 code points past U+10FFFF from 90.
      needed_ = 3;
      character_ = byte & 0x07u;
      if (byte == 0xF0) lowest_ = 0x90;
      if (byte == 0xF4) highest_ = 0x8F;
    } else {
      return Step::kInvalid;
    }
    return Step::kMore;
  }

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
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (at < end && !broken_) {
      if (!decoder_.pending()) {
        for (std::uint64_t word = 0; end - at >= 8; at += 8) {
          std::memcpy(&word, at, sizeof word);
          if ((word & kHighBits) != 0) break;
        }
        if (at == end) return;
        if (static_cast<unsigned char>(*at) < 0x80) {
          ++at;
          continue;
        }
        pastAscii_ = true;
      }
      if (decoder_.feed(static_cast<unsigned char>(*at++)) == Utf8Decoder::Step::kInvalid) {
        broken_ = true;
      }
    }
  }
  // Whether the data so far cannot be UTF-8, whatever follows.
  bool broken() const { return broken_; }
  // Whether the data, ending here, is UTF-8 text.
  bool isUtf8Text() const { return !broken_ && !decoder_.pending() && pastAscii_; }

 private:
  Utf8Decoder decoder_;
  bool pastAscii_ = false;
  bool broken_ = false;
};

}  // namespace tavik
