#pragma once
// The usage text as the tests expect it, written out once, apart from the
// program's own copy.

#include <string>
#include <string_view>

namespace tavik {

inline constexpr std::string_view kUsageLines[] = {
    "",
    "Usage:  TAVIK <FILENAME.ANS>",
    "Where: FILENAME.ANS is the ANSI File you wish to convert",
    "",
    "ANSI File to convert MUST have an .ANS Extension.",
    "ANSI File Must be in 79 Column format or program will go goofey.",
    "Please read The TAVIK Documentation for more Information.",
};

// The usage text on redirected output: each line followed by CR LF.
inline std::string usageBytes() {
  std::string bytes;
  for (const std::string_view line : kUsageLines) bytes.append(line).append("\r\n");
  return bytes;
}

}  // namespace tavik
