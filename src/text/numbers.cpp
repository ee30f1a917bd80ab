#include "text/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/ascii.h"

namespace tavik {

namespace {

// A number's text is read from at most this many characters; the rest of the
// text counts as its end.
constexpr std::size_t kScanLimit = 255;

// Significant digits kept from a decimal mantissa; later ones are dropped
// without rounding but still move the decimal point.
constexpr int kKeptDigits = 18;

// Exponent digits are accumulated only up to this magnitude: far beyond any
// double, far below the int range, so a long digit string cannot overflow.
constexpr int kExponentClamp = 100000000;

unsigned char upper(char c) { return static_cast<unsigned char>(toAsciiUpper(c)); }

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// White space inside a decimal number, ignored wherever it stands.
bool isSpaceInNumber(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Blanks passed over before deciding on the "&" form; a CR is not one of them.
bool isLeadingBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads bytes of a text as upper-case characters; past the end it yields 0,
// which continues no number.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  unsigned char peek() const { return atEnd() ? 0 : upper(text_[index_]); }
  bool atEnd() const { return index_ >= text_.size(); }
  void advance() { ++index_; }
  // The next character that is not a blank, passing the blanks over.
  unsigned char peekSkippingBlanks() {
    while (!atEnd() && isSpaceInNumber(peek())) advance();
    return peek();
  }

 private:
  std::string_view text_;
  std::size_t index_ = 0;
};

bool inInt16(double value) { return value >= -32768.0 && value <= 32767.0; }
bool inInt32(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

// The "&H", "&O" and "&digits" forms; `text` starts just after the "&".
double hexOrOctalValue(std::string_view text, StopSite site) {
  unsigned base = 8;
  if (!text.empty() && upper(text[0]) == 'H') {
    base = 16;
    text.remove_prefix(1);
  } else if (!text.empty() && upper(text[0]) == 'O') {
    text.remove_prefix(1);
  }
  Scanner scan(text.substr(0, kScanLimit));
  std::uint64_t value = 0;
  for (;;) {
    const unsigned char c = scan.peek();
    unsigned digit = 0;
    if (isDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) fatalStop(kOverflow, site);
    scan.advance();
  }
  const unsigned char mark = scan.peek();
  if (mark == '%' && value > 0xFFFFu) fatalStop(kTypeMismatch, site);
  if (value <= 0xFFFFu && mark != '&') {
    const auto wide = static_cast<std::int32_t>(value);
    return wide >= 0x8000 ? wide - 0x10000 : wide;
  }
  const auto wide = static_cast<std::int64_t>(value);
  return static_cast<double>(wide >= 0x80000000LL ? wide - 0x100000000LL : wide);
}

double decimalValue(std::string_view text, StopSite site) {
  Scanner scan(text);
  bool negative = false;
  if (const unsigned char c = scan.peekSkippingBlanks(); c == '+' || c == '-') {
    negative = c == '-';
    scan.advance();
  }

  // The kept significant digits, and the power of ten that scales them.
  char digits[kKeptDigits];
  int count = 0;
  std::uint64_t mantissa = 0;  // the kept digits as an integer: 18 digits fit
  int scale = 0;
  bool withPoint = false;
  for (;;) {
    const unsigned char c = scan.peekSkippingBlanks();
    if (isDigit(c)) {
      if (count == 0 && c == '0') {
        if (withPoint) --scale;  // a leading zero after the point
      } else if (count < kKeptDigits) {
        digits[count++] = static_cast<char>(c);
        mantissa = mantissa * 10 + (c - '0');
        if (withPoint) --scale;
      } else if (!withPoint) {
        ++scale;  // a dropped digit before the point
      }
    } else if (c == '.' && !withPoint) {
      withPoint = true;
    } else {
      break;
    }
    scan.advance();
  }

  bool withExponent = false;
  int exponent = 0;
  if (const unsigned char c = scan.peekSkippingBlanks(); c == 'E' || c == 'D') {
    withExponent = true;
    scan.advance();
    bool exponentNegative = false;
    if (const unsigned char s = scan.peekSkippingBlanks(); s == '+' || s == '-') {
      exponentNegative = s == '-';
      scan.advance();
    }
    while (isDigit(scan.peekSkippingBlanks())) {
      exponent = exponent * 10 + (scan.peek() - '0');
      if (exponent > kExponentClamp) exponent = kExponentClamp;
      scan.advance();
    }
    if (exponentNegative) exponent = -exponent;
  }

  double value = 0;
  if (count > 0 && static_cast<std::size_t>(count) <= kExactDigits && scale + exponent == 0) {
    // A whole number of up to 15 digits is a double exactly: the common case
    // of positions and colour codes needs no decimal conversion.
    value = static_cast<double>(mantissa);
    if (negative) value = -value;
  } else if (count > 0) {  // no digit, or zeros only, read 0
    // strtod rounds the kept digits correctly, once, and needs no decimal
    // point, so the locale cannot change the result.
    const std::string decimal = std::string(digits, static_cast<std::size_t>(count)) + 'e' +
                                std::to_string(scale + exponent);
    value = std::strtod(decimal.c_str(), nullptr);
    if (value >= DBL_MAX) fatalStop(kOverflow, site);
    if (negative && value != 0) value = -value;
  }

  const unsigned char mark = scan.peekSkippingBlanks();
  if (mark == '%' && (withPoint || withExponent || !inInt16(value))) {
    fatalStop(kTypeMismatch, site);
  }
  if (mark == '&' && (withPoint || withExponent || !inInt32(value))) {
    fatalStop(kTypeMismatch, site);
  }
  return value;
}

// Nearest whole number, a tie going to the even one. Exact for every finite
// double, and independent of the floating-point rounding mode.
double roundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace

double numericValue(std::string_view text, StopSite site) {
  // Nothing but a few digits, as nearly every parameter is: a whole number that
  // the decimal form would read exactly the same.
  if (!text.empty()) {
    const LeadingDigits digits = leadingDigits(text, 0);
    if (digits.end == text.size()) return static_cast<double>(digits.value);
  }
  std::size_t start = 0;
  while (start < text.size() && isLeadingBlank(static_cast<unsigned char>(text[start]))) ++start;
  text.remove_prefix(start);
  if (!text.empty() && text[0] == '&') return hexOrOctalValue(text.substr(1), site);
  return decimalValue(text.substr(0, kScanLimit), site);
}

std::int16_t roundAnyToInt16(double value, StopSite site) {
  // The comparisons are false for NaN, so it stops as well.
  const double rounded = roundHalfEven(value);
  if (!inInt16(rounded)) fatalStop(kOverflow, site);
  return static_cast<std::int16_t>(rounded);
}

bool fitsInt16(double value) { return inInt16(roundHalfEven(value)); }

float narrowToSingle(double value, StopSite site) {
  // Halfway between the largest float and 2^128: from there on (ties to even)
  // the nearest float is infinity.
  constexpr double kFirstInfinite = 0x1.ffffffp127;
  if (!(std::fabs(value) < kFirstInfinite)) fatalStop(kOverflow, site);
  return static_cast<float>(value);
}

namespace {

// The magnitude's decimal digits, rounded to 16 significant digits with halves
// away from zero, trailing zeros dropped; `exponent` is that of the first digit.
struct RoundedDigits {
  char digits[16];
  int count;
  int exponent;
};

RoundedDigits roundedDigits(double magnitude) {
  // A double's exact decimal expansion has at most 767 significant digits, so
  // this precision prints it exactly and the 17th digit alone decides the
  // rounding: printf's own rounding would send exact halves to even.
  constexpr int kExactPrecision = 780;
  char text[kExactPrecision + 16];
  std::snprintf(text, sizeof text, "%.*e", kExactPrecision, magnitude);
  // text: d "." d... "e" sign exponent
  RoundedDigits result{};
  result.digits[0] = text[0];
  for (int index = 1; index < 16; ++index) result.digits[index] = text[index + 1];
  result.exponent = std::atoi(text + kExactPrecision + 3);
  if (text[17] >= '5') {
    int index = 15;
    while (index >= 0 && result.digits[index] == '9') result.digits[index--] = '0';
    if (index >= 0) {
      ++result.digits[index];
    } else {
      result.digits[0] = '1';
      ++result.exponent;
    }
  }
  result.count = 16;
  while (result.count > 1 && result.digits[result.count - 1] == '0') --result.count;
  return result;
}

}  // namespace

std::string numberText(double value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  std::string text(1, value < 0 ? '-' : ' ');
  if (value == 0) return text + '0';
  const RoundedDigits rounded = roundedDigits(std::fabs(value));
  const std::string_view digits(rounded.digits, static_cast<std::size_t>(rounded.count));
  const int n = rounded.count;
  const int e = rounded.exponent - (n - 1);  // value = digits x 10^e
  if (std::abs(e) > 16 || n + e > 16) {
    text += digits[0];
    if (n > 1) {
      text += '.';
      text += digits.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "D%c%02d", rounded.exponent < 0 ? '-' : '+',
                  std::abs(rounded.exponent));
    text += exponent;
  } else if (n + e <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-(n + e)), '0');
    text += digits;
  } else {
    const auto whole = static_cast<std::size_t>(n + e);
    if (whole >= digits.size()) {
      text += digits;
      text.append(whole - digits.size(), '0');
    } else {
      text += digits.substr(0, whole);
      text += '.';
      text += digits.substr(whole);
    }
  }
  return text;
}

}  // namespace tavik
