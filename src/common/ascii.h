#pragma once
// The ASCII rules both programs apply to bytes of text: upper case for the
// letters a-z alone, comparison without case, hexadecimal digits, the control
// bytes they name, the classes of a control sequence's bytes. Bytes outside
// ASCII are never changed.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik {

// The control bytes that a terminal acts on where art means their glyphs.
inline constexpr unsigned char kBell = 0x07;
inline constexpr unsigned char kBackspace = 0x08;
// The byte that starts a control sequence.
inline constexpr unsigned char kEscape = 0x1B;

// The bytes of a control sequence after ESC "[", as ECMA-48 classes them:
// parameter bytes, then intermediate bytes, then the final byte that ends it.
constexpr bool isParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool isIntermediateByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool isFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The upper-case digits of hexadecimal, by value.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// `c` with a-z in upper case; every other byte as it is.
constexpr char toAsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with a-z in upper case.
inline std::string toAsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = toAsciiUpper(c);
  return upper;
}

// Whether `a` and `b` are the same when ASCII letters are compared without case.
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (toAsciiUpper(a[index]) != toAsciiUpper(b[index])) return false;
  }
  return true;
}

}  // namespace tavik
