#pragma once
// The text console's size: 25 rows of 80 columns, counted from 1, with a
// text window from row 1 to row 24 until the program sets another.

namespace tavik {

inline constexpr int kConsoleRows = 25;
inline constexpr int kConsoleColumns = 80;
// The text window's last row as the console starts: the row above the last.
inline constexpr int kDefaultWindowBottom = kConsoleRows - 1;

}  // namespace tavik
