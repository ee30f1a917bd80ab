#include "app/conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/stop_message.h"

namespace tavik {
namespace {

// The display file made from a page's bytes in memory is the one tavik
// writes of the same page on disk, and a page tavik stops on stops it alike.
TEST(DisplayFileBytes, AreTheDisplayFileTavikWritesOfThePage) {
  const struct {
    const char* what;
    const char* name;
    std::string page;
    const char* stop = "no stop";
  } cases[] = {
      {"a positioned page", "ART-P01.ANS",
       "\033[1;1H\033[0;37;40mHi\r\n\033[2;5H\033[1;33mthere\r\n"},
      {"nothing to show", "EMPTY-P01.ANS", ""},
      {"a name in lower case", "low-p01.ans", "\033[3;1H\033[44m  blue\r\n"},
      {"a row past the grid", "PAST-P01.ANS", "\033[30;1Hx", "Illegal function call"},
      {"an unknown colour code", "STOP-P01.ANS", "\033[1;1H\033[0;9;1mx", "STOP"},
      {"a bad file name", "A[1]-P01.ANS", "x", "Bad file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write(c.name, c.page);
    std::string written;
    const std::string onDisk = stopMessage([&] {
      const std::string path = convertToDisplayFile(c.name);
      written = scratch.read(path);
    });
    std::string made;
    const std::string inMemory = stopMessage([&] { made = displayFileBytes(c.name, c.page); });
    EXPECT_EQ(inMemory, c.stop);
    EXPECT_EQ(onDisk, c.stop);
    EXPECT_EQ(made, written);
  }
}

}  // namespace
}  // namespace tavik
