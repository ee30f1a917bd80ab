#pragma once
// How the column advances as glyphs are drawn along a row and then holds at
// its last column: the one rule of the console and of the screen model.

#include <cstddef>
#include <cstdint>

namespace tavik {

// The column after `count` glyphs drawn along a row from `column` (at most
// `lastColumn`): each advances it by one, and it then holds at `lastColumn`.
constexpr int columnAfter(int column, std::size_t count, int lastColumn) {
  const std::int64_t next = column + static_cast<std::int64_t>(count);
  return next < lastColumn ? static_cast<int>(next) : lastColumn;
}

}  // namespace tavik
