#pragma once
// Facts of the PC's text mode that both programs rely on: the colour numbers
// 0-15 of a cell and the byte that holds two of them, as the eight ANSI colours
// map onto them, the colours a screen starts in, the glyphs of code page 437
// that show only one of a cell's two colours, and the byte that ends a text
// file's data.

#include <cstdint>

namespace tavik {

// The colour number (0-7) of ANSI colour 0-7: black, red, green, yellow, blue,
// magenta, cyan, white. The mapping is its own inverse, so it also gives the
// ANSI colour of a colour number 0-7.
constexpr int pcColorOfAnsi(int ansiColor) {
  constexpr int kPcColors[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcColors[ansiColor];
}

// Colours 8-15 are the bright forms of 0-7, each 8 more.
inline constexpr int kBrightColors = 8;
constexpr bool isBright(int color) { return color >= kBrightColors; }
// The bright form of `color` (0-15); a bright colour stays as it is.
constexpr int brightened(int color) { return isBright(color) ? color : color + kBrightColors; }
// The colour number 0-7 of which `color` (0-15) is the form.
constexpr int baseColor(int color) { return color % kBrightColors; }

// The sixteen colours by their names.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// Light grey on black: what a cleared screen, a reset pen and an untouched
// cell show.
inline constexpr int kDefaultForeground = kLightGrey;
inline constexpr int kDefaultBackground = kBlack;

// A cell's two colours (each 0-15) in one byte: the foreground in the low four
// bits, the background in the high four, as the PC's text memory holds them.
using ColorByte = std::uint8_t;
constexpr ColorByte colorByte(int foreground, int background) {
  return static_cast<ColorByte>(foreground | background << 4);
}
constexpr int foregroundOf(ColorByte colors) { return colors & 0x0F; }
constexpr int backgroundOf(ColorByte colors) { return colors >> 4; }
// The bits of each half.
inline constexpr ColorByte kForegroundBits = colorByte(kWhite, kBlack);
inline constexpr ColorByte kBackgroundBits = colorByte(kBlack, kWhite);
inline constexpr ColorByte kDefaultColors = colorByte(kDefaultForeground, kDefaultBackground);

// A full block shows only its foreground.
inline constexpr unsigned char kFullBlock = 219;
// The blank that no trimming of spaces takes away.
inline constexpr unsigned char kHardSpace = 255;

// Glyphs that show nothing but their background: space, NUL and 255.
constexpr bool isBlankGlyph(unsigned char glyph) {
  return glyph == ' ' || glyph == 0 || glyph == kHardSpace;
}

// The byte that ends the data of a text file: what follows it is never read.
inline constexpr char kEndOfData = '\x1A';

}  // namespace tavik
