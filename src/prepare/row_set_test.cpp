/*
 * Checks that taking a range returns its members in order, removes them and leaves the others,
 * above all where the set passes from one 64-bit word to the next.
 */
#include "prepare/row_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

template <int kLastRow>
std::vector<int> taken(RowSet<kLastRow>& set, int first, int last) {
  std::vector<int> rows;
  set.take(first, last, [&rows](int row) { rows.push_back(row); });
  return rows;
}

TEST(RowSet, TakesTheMembersOfARangeInOrder) {
  RowSet<9999> set;
  // Rows 64 and 65 lie on either side of a word boundary, 4096 and 4097 on either side of a
  // summary word's.
  for (const int row : {9999, 5000, 4097, 4096, 65, 64, 63, 1}) set.insert(row);
  set.insert(64);
  EXPECT_EQ(taken(set, 60, 5000), (std::vector<int>{63, 64, 65, 4096, 4097, 5000}));
  EXPECT_EQ(taken(set, 60, 5000), std::vector<int>{});
  EXPECT_EQ(taken(set, 2, 1), std::vector<int>{});
  // The range is cut to 1 to 9999, and the two rows outside the earlier ranges are still there.
  EXPECT_EQ(taken(set, -7, 20000), (std::vector<int>{1, 9999}));
  EXPECT_EQ(taken(set, 1, 9999), std::vector<int>{});
}

TEST(RowSet, TakesRangesAcrossEveryBoundaryOfItsWords) {
  RowSet<9999> set;
  for (int row = 1; row <= 9999; ++row) set.insert(row);
  // The ranges are disjoint and cover 2 to 9998, so only the two end rows remain.
  const struct {
    int first, last;
  } ranges[] = {{64, 64}, {65, 128}, {129, 4096}, {4097, 4160}, {2, 63}, {4161, 9998}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.first);
    const std::vector<int> rows = taken(set, range.first, range.last);
    // An assertion that ends the test, since front and back need a row.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(range.last - range.first + 1));
    EXPECT_EQ(rows.front(), range.first);
    EXPECT_EQ(rows.back(), range.last);
  }
  EXPECT_EQ(taken(set, 1, 9999), (std::vector<int>{1, 9999}));
}

}  // namespace
}  // namespace tavik
