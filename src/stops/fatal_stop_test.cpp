/*
 * Pins down what a stop shows its user: the exception that fatalStop throws, the report's exact
 * bytes, the explanation line and the address. The report tests take their expected address from
 * reportAddress itself, so they check the text around it. The address values are checked against
 * fixed numbers in the ReportAddress tests.
 */
#include "stops/fatal_stop.h"

#include <gtest/gtest.h>

#include <exception>
#include <regex>
#include <string>
#include <type_traits>

#include "support/test_site.h"

namespace tavik {
namespace {

static_assert(!std::is_base_of_v<std::exception, FatalStop>,
              "a handler for standard exceptions must not catch a stop");

TEST(FatalStop, ThrowsTheMessageAndSite) {
  try {
    fatalStop(kFileNotFound, kTestSite);
    // Reached only when fatalStop comes back; an exception of another type passes the handler
    // below and fails the test as uncaught.
    FAIL() << "fatalStop returned";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message, "File not found");
    EXPECT_EQ(stop.site.name, kTestSite.name);
  }
}

TEST(FatalReport, HasTheExactBytes) {
  const StopSite site{"opening a test's file"};
  // Copied within the same expression, so the text doesn't depend on how long reportAddress's
  // result lives.
  const std::string address(reportAddress(site).view());
  EXPECT_EQ(fatalReport(FatalStop{kFileNotFound, site}).view(),
            "\r\nFile not found in module MORVENT  at address " + address + "\r\n");
  EXPECT_EQ(fatalReport(FatalStop{kIllegalFunctionCall, site}).view(),
            "\r\nIllegal function call in module MORVENT  at address " + address + "\r\n");
  // The longest message has room too.
  EXPECT_EQ(fatalReport(FatalStop{kBadFileNameOrNumber, site}).view(),
            "\r\nBad file name or number in module MORVENT  at address " + address + "\r\n");
}

TEST(FatalReport, StopReportHasOneMoreLineBreak) {
  // Only the leading line break is doubled for kStopMessage; the closing one stays single.
  EXPECT_EQ(fatalReport(FatalStop{kStopMessage, kTestSite}).view(),
            "\r\n\r\nSTOP in module MORVENT  at address " +
                std::string(reportAddress(kTestSite).view()) + "\r\n");
}

TEST(StopExplanation, TellsWhatItKnowsOfTheStop) {
  const struct {
    std::string_view message;
    StopContext context;
    std::string_view line;
  } cases[] = {
      {kFileNotFound,
       {.activity = "reading", .file = "PIC.ANS", .what = "No such file or directory"},
       "tavik: reading PIC.ANS: No such file or directory"},
      {kIllegalFunctionCall,
       {.activity = "interpreting",
        .file = "A.ANS",
        .line = 3,
        .position = 12,
        .what = "a glyph",
        .advice = "try another"},
       "tavik: interpreting A.ANS, line 3, position 12: a glyph; try another"},
      {kIllegalFunctionCall,
       {.activity = "reading", .file = "A.ANS", .line = 70000, .what = "a long line"},
       "tavik: reading A.ANS, line 70000: a long line"},
      {kBadFileNameOrNumber, {.what = "no file"}, "tavik: no file"},
      {kOutOfStringSpace, {}, "tavik: the memory ran out"},
      {kOverflow, {}, "tavik: stopped with \"Overflow\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(stopExplanation(FatalStop{c.message, kTestSite, c.context}).view(), c.line);
  }
  // A very long name is cut short, not written past the line's room.
  const FatalStop longName{kFileNotFound,
                           kTestSite,
                           {.activity = "reading", .file = std::string(5000, 'N'), .what = "gone"}};
  // Uncut, the line would be 15 + 5000 + 6 = 5021 bytes; equality means the cut text fills the
  // whole capacity.
  EXPECT_EQ(stopExplanation(longName).view().size(), kExplanationCapacity);
}

// The address is FNV-1a over the site's name, its halves in upper-case
// hexadecimal: the values below are that hash's own, so a change of the
// function shows here as well as in the addresses users have noted.
TEST(ReportAddress, IsTheHashOfTheNameInTwoHalves) {
  // An empty name leaves the hash at its starting value, 0x811C9DC5, which splits into 811C:9DC5.
  const struct {
    std::string_view name;
    std::string_view address;
  } cases[] = {{"", "811C:9DC5"}, {"a", "E40C:292C"}, {"foobar", "BF9C:F968"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reportAddress(StopSite{c.name}).view(), c.address);
  }
  // regex_match takes the whole text, so each half needs its four digits, leading zeros included.
  const std::regex format("[0-9A-F]{4}:[0-9A-F]{4}");
  EXPECT_TRUE(std::regex_match(std::string(reportAddress(kTestSite).view()), format));
}

TEST(ReportAddress, IsMadeFromTheNameAlone) {
  const std::string name = "reading a test's line";
  // Equal text in separate storage: an address made from the pointer would differ between the two.
  const std::string copy = name;
  EXPECT_EQ(reportAddress(StopSite{name}).view(), reportAddress(StopSite{copy}).view());
  EXPECT_NE(reportAddress(StopSite{name}).view(),
            reportAddress(StopSite{"reading a test's lines"}).view());
}

}  // namespace
}  // namespace tavik
