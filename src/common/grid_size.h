#pragma once
// The grid a conversion fills, and so the page that tavik-prepare writes for
// it: 23 rows by 79 columns, counted from 1, with the row below it where a
// page leaves the cursor so that "Done." shows under the picture.

namespace tavik {

inline constexpr int kGridRows = 23;
inline constexpr int kGridColumns = 79;
inline constexpr int kRowBelowGrid = kGridRows + 1;

}  // namespace tavik
