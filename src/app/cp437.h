#pragma once
// The glyphs of the PC text-mode character set (code page 437) as UTF-8, for
// showing console cells on a terminal. Files never see this translation.

#include <string_view>

namespace tavik {

// The UTF-8 form of `byte`'s glyph: 1 to 3 bytes, valid for the whole run. The
// codes 0-31 and 127 give their graphic forms (1 is U+263A, 127 U+2302); 0 and
// 255, which show nothing, give a blank and a no-break space.
std::string_view cp437Glyph(unsigned char byte);

}  // namespace tavik
