/*
 * Checks the thrown stop, the exact report bytes, the explanation line and the address. The report
 * tests take their expected address from reportAddress itself, so they pin only the text around
 * it; the ReportAddress tests then check its two halves, file and line. The tests share no state
 * and can run in any order.
 */
#include "services/fatal_stop.h"

#include <gtest/gtest.h>

#include <exception>
#include <regex>
#include <string>
#include <type_traits>

namespace tavik {
namespace {

static_assert(!std::is_base_of_v<std::exception, FatalStop>,
              "a handler for standard exceptions must not catch a stop");

TEST(FatalStop, ThrowsTheMessageAndSite) {
  try {
    fatalStop(kFileNotFound, CallSite{"src/services/text_files.cpp", 77});
    // Reached only if fatalStop returns; without it the test would then pass with nothing checked.
    FAIL() << "fatalStop returned";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message, "File not found");
    EXPECT_STREQ(stop.site.file, "src/services/text_files.cpp");
    EXPECT_EQ(stop.site.line, 77);
  }
}

TEST(FatalReport, HasTheExactBytes) {
  const CallSite site{"/build/a/src/services/text_files.cpp", 0x1A2B};
  // The copy is needed: view() points into the temporary that reportAddress returns, which is gone
  // after this statement.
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
  const CallSite site{"color_selection.cpp", 12};
  EXPECT_EQ(fatalReport(FatalStop{kStopMessage, site}).view(),
            "\r\n\r\nSTOP in module MORVENT  at address " +
                std::string(reportAddress(site).view()) + "\r\n");
}

TEST(StopExplanation, TellsWhatItKnowsOfTheStop) {
  const CallSite site{"x.cpp", 1};
  const struct {
    std::string_view message;
    StopContext context;
    std::string_view line;
  } cases[] = {
      {kFileNotFound,
       {"reading", "PIC.ANS", 0, 0, "No such file or directory"},
       "tavik: reading PIC.ANS: No such file or directory"},
      {kIllegalFunctionCall,
       {"interpreting", "A.ANS", 3, 12, "a glyph", true},
       "tavik: interpreting A.ANS, line 3, position 12: a glyph; pictures laid out by line ends "
       "convert after tavik-prepare"},
      {kIllegalFunctionCall,
       {"reading", "A.ANS", 70000, 0, "a long line"},
       "tavik: reading A.ANS, line 70000: a long line"},
      {kBadFileNameOrNumber, {{}, {}, 0, 0, "no file"}, "tavik: no file"},
      {kOutOfStringSpace, {}, "tavik: the memory ran out"},
      {kOverflow, {}, "tavik: stopped with \"Overflow\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(stopExplanation(FatalStop{c.message, site, c.context}).view(), c.line);
  }
  // A very long name is cut short, not written past the line's room.
  const FatalStop longName{kFileNotFound, site, {"reading", std::string(5000, 'N'), 0, 0, "gone"}};
  // Equality asks for both: the text is cut, and it fills the room to the last byte.
  EXPECT_EQ(stopExplanation(longName).view().size(), kExplanationCapacity);
}

TEST(ReportAddress, IsFourHexDigitsColonLineInHex) {
  const std::regex format("[0-9A-F]{4}:[0-9A-F]{4}");
  // An empty and a null file name must give a complete address too.
  for (const CallSite site : {CallSite{"numbers.cpp", 1}, CallSite{"/x/y/console.cpp", 0xBEEF},
                              CallSite{"", 9}, CallSite{nullptr, 10}}) {
    SCOPED_TRACE(site.line);
    const std::string address(reportAddress(site).view());
    EXPECT_TRUE(std::regex_match(address, format)) << address;
  }
  // substr(4) drops the four hash digits, so these lines check only the line number, with 12
  // padded to 000C.
  EXPECT_EQ(reportAddress(CallSite{"numbers.cpp", 0x1A2B}).view().substr(4), ":1A2B");
  EXPECT_EQ(reportAddress(CallSite{"numbers.cpp", 12}).view().substr(4), ":000C");
}

TEST(ReportAddress, NamesTheFileByItsBaseName) {
  // The same source file built in different directories gives the same
  // address; different files and different lines give different ones.
  const auto address = [](const char* file, int line) {
    return std::string(reportAddress(CallSite{file, line}).view());
  };
  const std::string here = address("/home/a/tavik/src/services/numbers.cpp", 40);
  EXPECT_EQ(address("/tmp/build/src/services/numbers.cpp", 40), here);
  EXPECT_EQ(address("numbers.cpp", 40), here);
  // This holds because the hashes of these two names differ; with 16 bits, some other pair of
  // names could share one.
  EXPECT_NE(address("/home/a/tavik/src/services/console.cpp", 40), here);
  EXPECT_NE(address("/home/a/tavik/src/services/numbers.cpp", 41), here);
}

}  // namespace
}  // namespace tavik
