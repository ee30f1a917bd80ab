#pragma once
// Conversions between texts, reals and integers, and the text of a number as
// the console prints it. Each either yields a value or stops the run
// ("Overflow", "Type mismatch"); none keeps state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stops/fatal_stop.h"

namespace tavik {

// Whole numbers of at most this many digits lie below 2^53: exact as doubles.
inline constexpr std::size_t kExactDigits = 15;

// The plain digits 0-9 that start `text` at `start`, at most kExactDigits of
// them: their value and the index after them. A text of nothing but such
// digits reads as exactly that whole number, the common case of numbers in
// pictures, which needs no decimal conversion. Inline by force: it is read
// for nearly every number of a picture.
struct LeadingDigits {
  std::uint64_t value;
  std::size_t end;
};
[[gnu::always_inline]] inline LeadingDigits leadingDigits(std::string_view text,
                                                          std::size_t start) {
  std::uint64_t value = 0;
  std::size_t index = start;
  while (index < text.size() && index - start < kExactDigits && text[index] >= '0' &&
         text[index] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[index] - '0');
    ++index;
  }
  return {value, index};
}

// The number at the start of `text`, as a double. Reads the decimal form
// (blanks ignored, sign, one ".", "E"/"D" exponent, type marks "#!%&") and the
// "&H" hexadecimal and "&O" octal forms; text that holds no number reads 0.
// Stops with "Overflow" for a magnitude at or above the largest double or a
// hexadecimal/octal integer beyond 32 bits, and with "Type mismatch" where a
// "%" or "&" mark does not suit the number.
double numericValue(std::string_view text, StopSite site);

// roundToInt16 for any value; what the inline function below falls back on.
std::int16_t roundAnyToInt16(double value, StopSite site);

// Nearest integer, ties to even; "Overflow" outside -32768..32767. Inline, as it
// is called for every position: a whole value in range, nearly every value it
// meets, is returned at once.
inline std::int16_t roundToInt16(double value, StopSite site) {
  if (value >= -32768.0 && value <= 32767.0) {
    const auto whole = static_cast<std::int16_t>(value);
    if (whole == value) return whole;
  }
  return roundAnyToInt16(value, site);
}

// Whether roundToInt16 takes `value` without stopping.
bool fitsInt16(double value);

// Nearest single-precision value, ties to even; "Overflow" when its magnitude
// exceeds the largest single-precision value. Tiny values become subnormal or 0.
float narrowToSingle(double value, StopSite site);

// The text the console shows for `value` when it prints a number, without
// the blank that follows it: " 4", "-12", " 3.25", " .05", " 1.5D+20".
std::string numberText(double value);

}  // namespace tavik
