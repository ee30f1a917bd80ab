#pragma once
// The codes that board software reads in the text of a display file: the
// colour code, "@X" and two upper-case hexadecimal digits (the background,
// then the foreground), with "@X00" and "@XFF" read as "save colour" and
// "restore colour" instead; and a word between two "@", such as "@CLS@", read
// as a macro. tavik writes colour codes; glyph text that spells either kind
// is read as that code too, which tavik-prepare warns of.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/pc_text.h"

namespace tavik {

inline constexpr std::size_t kColorCodeLength = 4;

// The colour code of `colors` in `code`, which has room for kColorCodeLength.
constexpr void writeColorCode(char* code, ColorByte colors) {
  code[0] = '@';
  code[1] = 'X';
  code[2] = kHexDigits[backgroundOf(colors)];
  code[3] = kHexDigits[foregroundOf(colors)];
}

// Light grey on black, the code with which a display line ends.
inline constexpr std::string_view kDefaultColorCode = "@X07";

// Whether boards read the colour code of `colors` as "save colour" or
// "restore colour" ("@X00", "@XFF") instead of as a colour.
constexpr bool isSaveOrRestoreCode(ColorByte colors) { return colors == 0x00 || colors == 0xFF; }

// The text that boards read as codes in `glyphs`, in order: each "@X" with two
// hexadecimal digits of either case, and each word of printable bytes but
// blanks and "@" between two "@".
inline std::vector<std::string> boardCodesIn(std::string_view glyphs) {
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < glyphs.size() ? static_cast<unsigned char>(glyphs[i]) : 0;
  };
  const auto isWordByte = [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '@'; };
  std::vector<std::string> codes;
  for (std::size_t start = 0; start < glyphs.size(); ++start) {
    if (glyphs[start] != '@') continue;
    if (at(start + 1) == 'X' && isHexDigit(at(start + 2)) && isHexDigit(at(start + 3))) {
      codes.emplace_back(glyphs.substr(start, kColorCodeLength));
      start += kColorCodeLength - 1;
      continue;
    }
    std::size_t end = start + 1;
    while (isWordByte(at(end))) ++end;
    if (end > start + 1 && at(end) == '@') {
      codes.emplace_back(glyphs.substr(start, end - start + 1));
      start = end;
    }
  }
  return codes;
}

}  // namespace tavik
