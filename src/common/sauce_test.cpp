/*
 * Runs readSauce over a table of records, checking whether it accepts each and which width it
 * gives. Width 0 stands both for a record that gives none and for file types whose width is not
 * taken as columns.
 */
#include "common/sauce.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sauce_record.h"

namespace tavik {
namespace {

TEST(Sauce, GivesTheWidthOfCharacterArt) {
  const struct {
    const char* name;
    std::string record;
    bool isRecord;
    int width;
  } cases[] = {
      {"ansi", sauceRecord(160), true, 160},
      {"ascii", sauceRecord(40, 1, 0), true, 40},
      {"ansimation", sauceRecord(80, 1, 2), true, 80},
      {"rip script gives pixels", sauceRecord(640, 1, 3), true, 0},
      {"binary text", sauceRecord(160, 5, 80), true, 0},
      {"no width", sauceRecord(0), true, 0},
      {"not a record", "SAUCY" + sauceRecord(80).substr(5), false, 0},
      {"too short", sauceRecord(80).substr(1), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sauce sauce;
    EXPECT_EQ(readSauce(c.record, sauce), c.isRecord);
    // A refused record leaves `sauce` untouched, so there is no width to compare.
    if (c.isRecord) {
      EXPECT_EQ(sauce.width, c.width);
    }
  }
}

}  // namespace
}  // namespace tavik
