/*
 * Checks upper-casing and the replaced ending together, on whole names.
 */
#include "common/display_file_name.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(DisplayFileName, IsTheNameInUpperCaseWithBbs) {
  EXPECT_EQ(displayFileNameOf("GALLERY.ANS"), "GALLERY.BBS");
  EXPECT_EQ(displayFileNameOf("art/My Pic.ans"), "ART/MY PIC.BBS");
  EXPECT_EQ(displayFileNameOf("\xe9t\xe9.Ans"), "\xe9T\xe9.BBS");
  // The shortest name: size() - 4 is 0, so all of it is replaced.
  EXPECT_EQ(displayFileNameOf(".ANS"), ".BBS");
}

}  // namespace
}  // namespace tavik
