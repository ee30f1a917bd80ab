#pragma once
// The characters of UTF-8 art as the code page 437 glyphs that show them.

namespace tavik {

enum class Likeness {
  kOwn,        // code page 437 has the character
  kLookAlike,  // it lacks it: a glyph that looks alike
  kNone,       // it lacks it, and nothing looks alike: "?"
};

// A character drawn in `cells` cells, as terminals give it: 1 for most, 2 for
// the wide ones of East Asian scripts and for emoji, which are drawn as the
// glyph and a blank after it, and 0 for marks that combine with the character
// before and for the joiners, which are drawn as nothing.
struct CharacterGlyph {
  unsigned char glyph;
  Likeness likeness;
  int cells = 1;
  friend bool operator==(const CharacterGlyph&, const CharacterGlyph&) = default;
};

// The glyph that shows `character` (any code point): U+0000 to U+007F are the
// bytes themselves; past them, the glyph of code page 437 that is the
// character (the graphic forms of the bytes 1-31 and 127 included: U+263A is
// 1, U+2190 27), else a look-alike where one is close, else "?".
CharacterGlyph glyphFor(char32_t character);

}  // namespace tavik
