#pragma once
// The name tavik gives a picture's display file, which tavik-prepare gives
// each page's display file too.

#include <string>
#include <string_view>

#include "common/ascii.h"

namespace tavik {

// `pictureName` (ending in ".ANS" in any letter case) with a-z in upper case
// and its last four characters replaced by ".BBS".
inline std::string displayFileNameOf(std::string_view pictureName) {
  std::string name = toAsciiUpper(pictureName);
  name.replace(name.size() - 4, 4, ".BBS");
  return name;
}

}  // namespace tavik
