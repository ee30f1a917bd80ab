/*
 * Checks the conversions from text to number, between number widths and from number to text,
 * largely through tables of inputs and exact results. Texts that give a value go through
 * expectValues and texts that must stop the run go through expectStops, so a test can hold both
 * sides of a limit close together. The tests for roundToInt16 also ask fitsInt16 about the same
 * values, which keeps the two in agreement. The tests share no state and can run in any order; the
 * traces name the input of a failing row.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/stop_message.h"
#include "support/test_site.h"

namespace tavik {
namespace {

// The parts one after the other. (Built by appending: g++ 12 misjudges a
// literal put before a temporary string.)
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

using namespace std::string_literals;

struct ValueCase {
  std::string text;
  double value;
};

// Compares with exact equality, no tolerance, so a result one unit off in the last place fails.
// Equality takes -0.0 and 0.0 as the same, so a wrong sign on a zero passes here and needs a
// signbit check of its own.
void expectValues(const std::vector<ValueCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(numericValue(c.text, kTestSite), c.value);
  }
}

struct StopCase {
  std::string text;
  std::string_view message;
};

void expectStops(const std::vector<StopCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(stopMessage([&] { numericValue(c.text, kTestSite); }), c.message);
  }
}

// Text without a usable number gives 0 instead of a stop, and reading ends at the first character
// that cannot continue the number. An exponent without digits counts as none: "2E+-3" is 2. The
// range is judged on the finished value, not on the exponent alone: "0.001E310" is 1E307. In the
// NUL row the octal escape takes three digits at most, so the "2" is a character of its own, and
// the s suffix keeps the length past the NUL.
TEST(NumericValue, ReadsDecimalText) {
  expectValues({{"", 0},
                {"abc", 0},
                {";", 0},
                {";5", 0},
                {"-", 0},
                {"+", 0},
                {".", 0},
                {"?7", 0},
                {"=5", 0},
                {"10", 10},
                {" 7 ", 7},
                {"007", 7},
                {"1 2", 12},
                {"- 5", -5},
                {"+3", 3},
                {"1;2", 1},
                {"10;3", 10},
                {"3.7", 3.7},
                {".5", 0.5},
                {"5.", 5},
                {"1.2.3", 1.2},
                {"--5", 0},
                {"5-3", 5},
                {"1A", 1},
                {"1\0002"s, 1},  // NUL ends the number
                {"1e2", 100},
                {"1D2", 100},
                {"1d-2", 0.01},
                {"1E-2", 0.01},
                {"2E", 2},
                {"2E+", 2},
                {"2E+-3", 2},
                {"1 E 2", 100},
                {"1E - 2", 0.01},
                {"1E2E3", 100},
                {"1E2.5", 100},
                {"E5", 0},
                {"-E5", 0},
                {".E5", 0},
                {"0E99999", 0},
                {"000.000", 0},
                {"0.001E310", 1E307},
                {"1000E305", 1E308}});
}

TEST(NumericValue, ZeroIsNeverNegative) {
  for (const std::string_view text : {"-0", "-0.0E5", "-", "-1E-400"}) {
    SCOPED_TRACE(text);
    // An equality check cannot tell -0.0 from 0.0, hence signbit. The last text becomes zero only
    // by underflow, so the sign has to be dropped after scaling too.
    EXPECT_FALSE(std::signbit(numericValue(text, kTestSite)));
  }
}

// In "\r&H10" the CR ends the leading skip, so the text is read as decimal, where "&" comes before
// any digit and the result is 0.
TEST(NumericValue, SkipsBlanks) {
  // Leading spaces, TABs and LFs come before the "&" decision; a CR does not,
  // but inside a decimal number it is a blank like the others.
  expectValues({{"\t7", 7},
                {"\n7", 7},
                {"\r7", 7},
                {"7\r8", 78},
                {" \t\n\r-\r5", -5},
                {"\n&H10", 16},
                {" \t&H10", 16},
                {"\r&H10", 0},
                {" \r &H10", 0}});
}

// 9007199254740993 is 2^53 + 1, halfway between two doubles. The smallest positive double is about
// 4.94E-324 and half of it about 2.47E-324, so 3E-324 rounds up to it and 2E-324 down to 0. The
// twenty-digit exponent exceeds 64 bits, so collecting its digits must not wrap around.
TEST(NumericValue, RoundsCorrectlyToDouble) {
  expectValues({{"0.1", 0.1},
                {"123456789012345678E-300", 123456789012345678E-300},
                {"9007199254740993", 9007199254740992.0},  // a tie goes to even
                {"1.7976931348623156E308", 1.7976931348623156E308},
                {"-1.7976931348623156E308", -1.7976931348623156E308},
                {"4.9E-324", std::numeric_limits<double>::denorm_min()},
                {"3E-324", std::numeric_limits<double>::denorm_min()},
                {"2E-324", 0},
                {"1E-400", 0},
                {"1E-99999999999999999999", 0}});
}

// Leading zeros do not count as significant: "0.0000123..." keeps eighteen digits after four
// zeros, hence E-22. Dropped digits before the point scale the value up: the 22-digit integer
// loses four, hence E4.
TEST(NumericValue, KeepsEighteenSignificantDigits) {
  // Digits after the eighteenth are dropped unrounded but still place the
  // decimal point. Dropping "01" leaves an exact tie, which goes to even; the
  // full text would round up to ...994.
  expectValues({{"9007199254740993.0001", 9007199254740992.0},
                {"1234567890123456789012", 123456789012345678E4},
                {"0.0000123456789012345678999", 123456789012345678E-22},
                {"1234567890123456789.5E-1", 123456789012345678.0}});
}

TEST(NumericValue, StopsBeyondTheDoubleRange) {
  // The limit lies between ...156E308, which is read, and ...157E308, which stops even though a
  // double literal so written is finite. The last row would also break the rule for "%", so its
  // message shows that the range is judged first.
  expectStops({{"1E400", "Overflow"},
               {"-1E400", "Overflow"},
               {"1.7976931348623157E308", "Overflow"},
               {"10000E305", "Overflow"},
               {"1E99999999999999999999", "Overflow"},
               {"1E400%", "Overflow"}});
}

TEST(NumericValue, AppliesTypeMarks) {
  expectValues({{"7!", 7},
                {"7#", 7},
                {"5.5#", 5.5},
                {"5%", 5},
                {"5 %", 5},
                {"-32768%", -32768},
                {"32767%", 32767},
                {"%", 0},
                {"5&", 5},
                {"2147483647&", 2147483647},
                {"-2147483648&", -2147483648.0},
                {"5$", 5}});
  // A point or an exponent letter is enough to stop "%" and "&", even when the value is whole and
  // in range: "5.%" is 5 and "1E2%" is 100.
  expectStops({{"5.5%", "Type mismatch"},
               {"40000%", "Type mismatch"},
               {"-32769%", "Type mismatch"},
               {"5.%", "Type mismatch"},
               {"1E2%", "Type mismatch"},
               {"E5%", "Type mismatch"},
               {"2E+%", "Type mismatch"},
               {"1.5&", "Type mismatch"},
               {"1D2&", "Type mismatch"},
               {"2147483648&", "Type mismatch"},
               {"-2147483649&", "Type mismatch"}});
}

TEST(NumericValue, ReadsHexadecimalAndOctal) {
  // Unmarked values up to &HFFFF are taken as signed 16-bit, so &HFFFF is -1, and larger ones as
  // signed 32-bit, so &H10000 is 65536. The "&" mark selects 32 bits at once, which makes &HFFFF&
  // 65535. The value decides, not the digit count, so leading zeros change nothing. Unlike in
  // decimal text, a blank ends the digits: "&H1 F" is 1.
  expectValues({{"&H1F", 31},
                {"&h1f", 31},
                {"&HFFFF", -1},
                {"&H8000", -32768},
                {"&H7FFF", 32767},
                {"&H10000", 65536},
                {"&HFFFF&", 65535},
                {"&H1F&", 31},
                {"&HFFFFFFFF", -1},
                {"&H80000000", -2147483648.0},
                {"&H7FFFFFFF", 2147483647},
                {"&O17", 15},
                {"&o17", 15},
                {"&17", 15},
                {"&18", 1},
                {"&O8", 0},
                {"&", 0},
                {"&H", 0},
                {"& H1F", 0},
                {"&H 1F", 0},
                {"&H1 F", 1},
                {"&H1G", 1},
                {"&HFFFF%", -1},
                {"&H10!", 16},
                {"&H10 &", 16},
                {"&H0000000000001", 1},
                {"&O177777", -1},
                {"&O37777777777", -1}});
  // Both &H100000000 and &O40000000000 are 2^32, the first value that needs a 33rd bit. The 300
  // digits check that a long run is still noticed as too large instead of wrapping around.
  expectStops({{"&H10000%", "Type mismatch"},
               {"&H100000000", "Overflow"},
               {"&O40000000000", "Overflow"},
               {joined({"&H", std::string(300, 'F')}), "Overflow"}});
}

TEST(NumericValue, ScansAtMost255Characters) {
  // Decimal: counted from the first character after leading spaces, TABs and
  // LFs, so leading CRs count.
  expectValues({{std::string(254, '\r') + "5", 5},
                {std::string(255, '\r') + "5", 0},
                {std::string(300, ' ') + "5", 5},
                {joined({"1", std::string(253, ' '), "2"}), 12},
                {joined({"1", std::string(254, ' '), "2"}), 1},
                {joined({"1.5", std::string(252, ' '), "%"}), 1.5},
                {joined({"1", std::string(300, '0')}), 1E254}});
  // Three characters and 251 spaces put "%" at place 255, where it is still seen; with 252 spaces,
  // above, it goes unseen and 1.5 is returned.
  expectStops({{joined({"1.5", std::string(251, ' '), "%"}), "Type mismatch"}});
  // Hexadecimal and octal: counted from the first character after "&" and its letter.
  expectValues({{joined({"&H", std::string(254, '0'), "1"}), 1},
                {joined({"&H", std::string(255, '0'), "1"}), 0},
                {joined({"&", std::string(254, '0'), "7"}), 7},
                {joined({"&", std::string(255, '0'), "7"}), 0},
                {joined({"&H", std::string(250, '0'), "10000%"}), 65536}});
  // Here 249 zeros and five digits leave "%" at place 255, so 65536 is checked against 16 bits;
  // one more zero hides the mark.
  expectStops({{joined({"&H", std::string(249, '0'), "10000%"}), "Type mismatch"}});
}

TEST(NumberStops, CarryTheCallersSite) {
  // One entry for each kind of failing input, since each may stop at a different place in the
  // code. Every lambda has its own type, so std::function gives the array a common one.
  const std::function<void()> stops[] = {
      [] { numericValue("1E400", kTestSite); },       [] { numericValue("5.5%", kTestSite); },
      [] { numericValue("&H100000000", kTestSite); }, [] { roundToInt16(40000, kTestSite); },
      [] { roundToInt16(1E6, kTestSite); },           [] { narrowToSingle(1E39, kTestSite); }};
  for (const auto& stop : stops) EXPECT_EQ(stopSiteName(stop), kTestSite.name);
}

TEST(RoundToInt16, RoundsHalfToEvenWithinRange) {
  // The last value is the largest double below 0.5: adding 0.5 to it gives exactly 1.0, so
  // rounding by floor(value + 0.5) would return 1.
  const struct {
    double value;
    int rounded;
  } cases[] = {{0.5, 0},           {1.5, 2},
               {2.5, 2},           {3.5, 4},
               {-0.5, 0},          {-2.5, -2},
               {-3.5, -4},         {2.4999, 2},
               {2.5001, 3},        {32767.4, 32767},
               {32766.5, 32766},   {-32768.5, -32768},
               {-32767.5, -32768}, {0.49999999999999994, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(roundToInt16(c.value, kTestSite), c.rounded);
    // The range applies to the rounded value: -32768.5 lies below the least Int16 but ties to the
    // even -32768, so it fits.
    EXPECT_TRUE(fitsInt16(c.value));
  }
}

TEST(RoundToInt16, StopsOutsideRange) {
  const double infinity = std::numeric_limits<double>::infinity();
  // 32767.5 ties to the even 32768 and is out of range. NaN compares false with everything, so a
  // check that looks only for values below or above the limits would let it through.
  for (const double value : {32767.5, -32768.6, 40000.0, -1E300, infinity, -infinity,
                             std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(stopMessage([&] { roundToInt16(value, kTestSite); }), "Overflow");
    EXPECT_FALSE(fitsInt16(value));
  }
}

TEST(NarrowToSingle, RoundsToNearestFloat) {
  // Halfway between the largest float and 2^128: the first value that rounds to infinity.
  constexpr double kFirstInfinite = 0x1.ffffffp127;
  // 16777217 is 2^24 + 1, halfway between two floats, and goes to the even one below; 16777219
  // goes to the even one above. Values too small for a float become 0 without a stop.
  const struct {
    double value;
    float narrowed;
  } cases[] = {{16777217, 16777216.0f},
               {16777219, 16777220.0f},
               {0.1, 0.1f},
               {1E-50, 0.0f},
               {1E-45, std::numeric_limits<float>::denorm_min()},
               {FLT_MAX, FLT_MAX},
               {-FLT_MAX, -FLT_MAX},
               {std::nextafter(kFirstInfinite, 0.0), FLT_MAX},
               {-std::nextafter(kFirstInfinite, 0.0), -FLT_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(narrowToSingle(c.value, kTestSite), c.narrowed);
  }
  // Infinity and NaN stop as well, although a float could hold them.
  for (const double value :
       {1E39, -1E39, kFirstInfinite, -kFirstInfinite, DBL_MAX,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(stopMessage([&] { narrowToSingle(value, kTestSite); }), "Overflow");
  }
}

TEST(NumberText, RoundsTo16DigitsInFixedOrScientificForm) {
  // The rows fit one rule: round to 16 significant digits, then use the fixed form if it needs no
  // more than 16 digits on either side of the point. So 1e-16 stays fixed, while 1.5e-16 would
  // need 17 places and turns scientific. A space stands where the minus sign would, and zero shows
  // no sign.
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {4, " 4"},
      {-12, "-12"},
      {0, " 0"},
      {-0.0, " 0"},
      {3.25, " 3.25"},
      {1000, " 1000"},
      {0.05, " .05"},
      {0.1, " .1"},
      {1.5e20, " 1.5D+20"},
      {1e-17, " 1D-17"},
      {1e-16, " .0000000000000001"},
      {1.5e-16, " 1.5D-16"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {0.012345678901234567, " 1.234567890123457D-02"},
      {1.0 / 3, " .3333333333333333"},
      {-2.0 / 3, "-.6666666666666666"},  // 0.66666666666666662965...
      {123456789012345678.0, " 1.234567890123457D+17"},
      {1234567890123456.5, " 1234567890123457"},  // an exact half goes away from zero
      {-1234567890123456.5, "-1234567890123457"},
      {1e24, " 1D+24"},     // 9.999999999999999832e23: the rounding carries
      {1e-305, " 1D-305"},  // the same, with three exponent digits
      {4.9e-324, " 4.940656458412465D-324"},
      {1.7976931348623157e308, " 1.797693134862316D+308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numberText(c.value), c.text);
  }
}

TEST(NumberText, NonFiniteValuesGiveAText) {
  // Only a non-empty result is required, so the wording for these values is left open.
  EXPECT_FALSE(numberText(std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_FALSE(numberText(-std::numeric_limits<double>::infinity()).empty());
}

}  // namespace
}  // namespace tavik
