#pragma once
// Facts of the PC's text mode that both programs rely on: the colour numbers
// 0-15 of a cell, as the eight ANSI colours map onto them, and the glyphs of
// code page 437 that show only one of a cell's two colours.

namespace tavik {

// The colour number (0-7) of ANSI colour 0-7: black, red, green, yellow, blue,
// magenta, cyan, white. The bright form of each is 8 more. The mapping is its
// own inverse, so it also gives the ANSI colour of a colour number 0-7.
constexpr int pcColorOfAnsi(int ansiColor) {
  constexpr int kPcColors[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcColors[ansiColor];
}

// A full block shows only its foreground.
inline constexpr unsigned char kFullBlock = 219;
// The blank that no trimming of spaces takes away.
inline constexpr unsigned char kHardSpace = 255;

// Glyphs that show nothing but their background: space, NUL and 255.
constexpr bool isBlankGlyph(unsigned char glyph) {
  return glyph == ' ' || glyph == 0 || glyph == kHardSpace;
}

}  // namespace tavik
