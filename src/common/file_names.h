#pragma once
// The rules a file name meets before any file is opened, shared by both
// programs: the bytes a name may hold, and how a name is shown to the user.

#include <cstddef>
#include <string>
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

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at `index` of `text` (no overlong form, no surrogate, at most
// U+10FFFF); 0 where none does.
constexpr std::size_t utf8SequenceAt(std::string_view text, std::size_t index) {
  const auto byteAt = [&](std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
  };
  const unsigned lead = byteAt(index);
  std::size_t length = 0;
  unsigned low = 0x80;  // the range of the byte after the lead
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t at = 1; at < length; ++at) {
    const unsigned byte = byteAt(index + at);
    if (byte < (at == 1 ? low : 0x80) || byte > (at == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// The bytes at `index` of `name` that a terminal could take as a control:
// 1 for a byte of isControlByte, or for a C1 control 0x80-0x9F that stands
// alone (as a terminal of 8-bit characters reads it); 2 for a C1 control
// U+0080-U+009F in UTF-8 (C2 80 to C2 9F); 0 for none. `skip` is set to the
// bytes to go on by: the control, or the character of UTF-8 that stands there.
constexpr std::size_t terminalControlAt(std::string_view name, std::size_t index,
                                        std::size_t& skip) {
  const auto byte = static_cast<unsigned char>(name[index]);
  skip = 1;
  if (byte < 0x80) return isControlByte(byte) ? 1 : 0;
  const std::size_t length = utf8SequenceAt(name, index);
  if (length != 0) skip = length;
  if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[index + 1]) <= 0x9F) {
    return 2;
  }
  return length == 0 && byte <= 0x9F ? 1 : 0;
}

// Whether `name` holds a byte that a terminal could take as a control.
constexpr bool holdsTerminalControls(std::string_view name) {
  for (std::size_t index = 0, skip = 0; index < name.size(); index += skip) {
    if (terminalControlAt(name, index, skip) != 0) return true;
  }
  return false;
}

// Appends `name` to `out` (anything with append(std::string_view)) as it may
// be shown on a terminal: each byte a terminal could take as a control as a
// backslash and three octal digits ("\033"), so that a name from an untrusted
// archive can neither move the cursor nor retitle or clear the terminal. The
// controls are those of isControlByte, the C1 controls 0x80-0x9F where they
// stand alone (as a terminal of 8-bit characters reads them) and the C1
// controls U+0080-U+009F in UTF-8 (C2 80 to C2 9F, both bytes escaped).
// Every other byte as itself, the other characters of UTF-8 among them.
template <class Out>
void appendShownName(Out& out, std::string_view name) {
  std::size_t start = 0;
  const auto escape = [&](std::size_t index, std::size_t count) {
    out.append(name.substr(start, index - start));
    for (std::size_t at = index; at < index + count; ++at) {
      const auto byte = static_cast<unsigned char>(name[at]);
      const char escaped[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                               static_cast<char>('0' + (byte >> 3 & 7)),
                               static_cast<char>('0' + (byte & 7))};
      out.append(std::string_view(escaped, 4));
    }
    start = index + count;
  };
  for (std::size_t index = 0, skip = 0; index < name.size(); index += skip) {
    if (const std::size_t control = terminalControlAt(name, index, skip); control != 0) {
      escape(index, control);
    }
  }
  out.append(name.substr(start));
}

// `name` as appendShownName shows it; an empty name as '', which a message
// could not show otherwise.
inline std::string shownName(std::string_view name) {
  if (name.empty()) return "''";
  std::string shown;
  appendShownName(shown, name);
  return shown;
}

}  // namespace tavik
