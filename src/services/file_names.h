#pragma once
// The rules a file name meets before any file is opened, shared by both
// programs: the bytes a name may hold, and how a name is shown to the user.

#include <cstddef>
#include <string_view>

namespace tavik {

// Whether `byte` may stand anywhere in a name: not a control byte and none of
// the characters with a meaning on the command line or in wildcards
// ("+,;<=>[]|*?). A colon is not one of them: it is taken only as the drive
// mark in "C:NAME", which isBadFileName checks.
constexpr bool isNameByte(unsigned char byte) {
  constexpr std::string_view kRefused = "\"+,;<=>[]|*?";
  return byte >= 0x20 && byte != ':' && kRefused.find(static_cast<char>(byte)) == kRefused.npos;
}

// Whether `name` is refused with "Bad file name": a byte that isNameByte
// refuses, or a colon anywhere but second after an ASCII letter.
constexpr bool isBadFileName(std::string_view name) {
  for (std::size_t index = 0; index < name.size(); ++index) {
    const auto byte = static_cast<unsigned char>(name[index]);
    if (byte == ':') {
      const auto first = static_cast<unsigned char>(name[0]);
      const bool isLetter = (first | 0x20) >= 'a' && (first | 0x20) <= 'z';
      if (index != 1 || !isLetter) return true;
    } else if (!isNameByte(byte)) {
      return true;
    }
  }
  return false;
}

// Whether a terminal would act on `byte` instead of showing it: 0x00-0x1F and
// 0x7F.
constexpr bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Appends `name` to `out` (anything with append(std::string_view)) as it may
// be shown on a terminal: each control byte as a backslash and three octal
// digits ("\033"), so that a name from an untrusted archive can neither move
// the cursor nor retitle or clear the terminal. Every other byte as itself.
template <class Out>
void appendShownName(Out& out, std::string_view name) {
  std::size_t start = 0;
  for (std::size_t index = 0; index < name.size(); ++index) {
    const auto byte = static_cast<unsigned char>(name[index]);
    if (!isControlByte(byte)) continue;
    out.append(name.substr(start, index - start));
    const char escaped[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + (byte >> 3 & 7)),
                             static_cast<char>('0' + (byte & 7))};
    out.append(std::string_view(escaped, 4));
    start = index + 1;
  }
  out.append(name.substr(start));
}

}  // namespace tavik
