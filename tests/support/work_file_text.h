#pragma once
// The text of the work file as tests expect it: the line of an untouched row,
// and the whole file of a picture with content on a few rows.

#include <map>
#include <string>

namespace tavik {

// The work-file line of a row whose cells are all blanks in light grey on
// black, without its CR LF.
inline std::string untouchedRowText() { return "@X07" + std::string(79, ' ') + "@X07"; }

// The work file of a picture whose only content is on the rows given, each
// with its row text; every other row untouched.
inline std::string workFileWith(std::map<int, std::string> rows) {
  std::string bytes;
  for (int row = 1; row <= 23; ++row) {
    bytes += (rows.count(row) != 0 ? rows[row] : untouchedRowText()) + "\r\n";
  }
  return bytes;
}
inline std::string workFileWith(int row, const std::string& rowText) {
  return workFileWith(std::map<int, std::string>{{row, rowText}});
}

}  // namespace tavik
