#pragma once
// A SAUCE record made by hand, as the 128 bytes that end a file of art.

#include <string>
#include <string_view>

#include "common/sauce.h"

namespace tavik {

// A record of `width` columns for data type `dataType` and file type
// `fileType` (1 and 1: ANSI art), with `commentLines` comment lines and the
// title `title`; blanks elsewhere.
inline std::string sauceRecord(int width, int dataType = 1, int fileType = 1, int commentLines = 0,
                               std::string_view title = {}) {
  // Made by appending: g++ 12's release build takes a replace in place here
  // for an overlapping copy.
  std::string record = "SAUCE00";
  record.append(title);
  record.resize(kSauceSize, ' ');
  record[94] = static_cast<char>(dataType);
  record[95] = static_cast<char>(fileType);
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  record[104] = static_cast<char>(commentLines);
  return record;
}

}  // namespace tavik
