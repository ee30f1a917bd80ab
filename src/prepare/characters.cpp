#include "prepare/characters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "common/pc_text.h"
#include "common/utf8.h"

namespace tavik {

namespace {

// The code point of a glyph's UTF-8 form.
constexpr char32_t codePointOf(std::string_view utf8) {
  Utf8Decoder decoder;
  for (const char byte : utf8) {
    if (decoder.feed(static_cast<unsigned char>(byte)) == Utf8Decoder::Step::kCharacter) {
      return decoder.character();
    }
  }
  return 0;
}

// The code points of code page 437's glyphs, by byte.
constexpr auto kCodePoints = [] {
  std::array<char32_t, 256> codePoints{};
  for (std::size_t byte = 0; byte < 256; ++byte) codePoints[byte] = codePointOf(kCp437Glyphs[byte]);
  return codePoints;
}();

// The byte of code page 437 whose glyph is `character`, which it has.
constexpr unsigned char ownGlyph(char32_t character) {
  if (character < 0x80) return static_cast<unsigned char>(character);
  for (std::size_t byte = 1; byte < 256; ++byte) {
    if (kCodePoints[byte] == character) return static_cast<unsigned char>(byte);
  }
  throw std::logic_error("a look-alike that is not a glyph of code page 437");
}

// Characters that code page 437 lacks, from `first` to `last`, each shown as
// the glyph `shownAs`, which it has.
struct Alike {
  char32_t first;
  char32_t last;
  char32_t shownAs;
};

constexpr Alike kAlike[] = {
    // Heavy, dashed, rounded and half lines of box drawing as the light lines
    // of the same arms; the double lines are code page 437's own.
    {0x2501, 0x2501, U'─'},
    {0x2503, 0x2503, U'│'},
    {0x2504, 0x2505, U'─'},
    {0x2506, 0x2507, U'│'},
    {0x2508, 0x2509, U'─'},
    {0x250A, 0x250B, U'│'},
    {0x250D, 0x250F, U'┌'},
    {0x2511, 0x2513, U'┐'},
    {0x2515, 0x2517, U'└'},
    {0x2519, 0x251B, U'┘'},
    {0x251D, 0x2523, U'├'},
    {0x2525, 0x252B, U'┤'},
    {0x252D, 0x2533, U'┬'},
    {0x2535, 0x253B, U'┴'},
    {0x253D, 0x254B, U'┼'},
    {0x254C, 0x254D, U'─'},
    {0x254E, 0x254F, U'│'},
    {0x256D, 0x256D, U'┌'},
    {0x256E, 0x256E, U'┐'},
    {0x256F, 0x256F, U'┘'},
    {0x2570, 0x2570, U'└'},
    {0x2571, 0x2571, U'/'},
    {0x2572, 0x2572, U'\\'},
    {0x2573, 0x2573, U'X'},
    {0x2574, 0x2574, U'─'},
    {0x2575, 0x2575, U'│'},
    {0x2576, 0x2576, U'─'},
    {0x2577, 0x2577, U'│'},
    {0x2578, 0x2578, U'─'},
    {0x2579, 0x2579, U'│'},
    {0x257A, 0x257A, U'─'},
    {0x257B, 0x257B, U'│'},
    {0x257C, 0x257C, U'─'},
    {0x257D, 0x257D, U'│'},
    {0x257E, 0x257E, U'─'},
    {0x257F, 0x257F, U'│'},
    // The two diagonal pairs of quadrants fill half the cell, but no half
    // block: a medium shade mixes their two colours alike.
    {0x259A, 0x259A, U'▒'},
    {0x259E, 0x259E, U'▒'},
    // The triangles of a quarter and of three quarters of the cell, as the
    // blank and the full block that the other mosaics take by the same rule.
    {0x1FB68, 0x1FB6B, U'█'},
    {0x1FB6C, 0x1FB6F, U' '},
    // Spaces of other widths.
    {0x2000, 0x200A, U' '},
    {0x202F, 0x202F, U' '},
    {0x205F, 0x205F, U' '},
    {0x3000, 0x3000, U' '},
    // Scan lines, as the line across the middle or the low line.
    {0x23BA, 0x23BC, U'─'},
    {0x23BD, 0x23BD, U'_'},
    // Dashes, hyphens and minus signs; quotation marks, primes and angle quotes.
    {0x00AD, 0x00AD, U'-'},
    {0x2010, 0x2015, U'-'},
    {0x2043, 0x2043, U'-'},
    {0x2212, 0x2212, U'-'},
    {0x2018, 0x201B, U'\''},
    {0x201C, 0x201F, U'"'},
    {0x2032, 0x2032, U'\''},
    {0x2033, 0x2033, U'"'},
    {0x2039, 0x2039, U'<'},
    {0x203A, 0x203A, U'>'},
    // Marks and signs.
    {0x02BB, 0x02BC, U'\''},
    {0x02C6, 0x02C6, U'^'},
    {0x02D9, 0x02D9, U'·'},
    {0x02DA, 0x02DA, U'°'},
    {0x02DB, 0x02DB, U','},
    {0x02DC, 0x02DC, U'~'},
    {0x02DD, 0x02DD, U'"'},
    {0x30FB, 0x30FB, U'·'},
    {0x00A6, 0x00A6, U'|'},
    {0x00A8, 0x00A8, U'"'},
    {0x00AF, 0x00AF, U'-'},
    {0x00B3, 0x00B3, U'3'},
    {0x00B4, 0x00B4, U'\''},
    {0x00B8, 0x00B8, U','},
    {0x00B9, 0x00B9, U'1'},
    {0x0384, 0x0384, U'\''},
    {0x2024, 0x2024, U'.'},
    {0x2044, 0x2044, U'/'},
    {0x2215, 0x2215, U'/'},
    {0x2216, 0x2216, U'\\'},
    {0x2217, 0x2217, U'*'},
    {0x2223, 0x2223, U'|'},
    {0x223C, 0x223C, U'~'},
    // Greek letters and signs as the ones of code page 437 drawn alike.
    {0x03B2, 0x03B2, U'ß'},
    {0x03BC, 0x03BC, U'µ'},
    {0x2126, 0x2126, U'Ω'},
    {0x2211, 0x2211, U'Σ'},
    // Small and pointing shapes as the shapes code page 437 has.
    {0x25AA, 0x25AA, U'■'},
    {0x25B4, 0x25B4, U'▲'},
    {0x25B6, 0x25B6, U'►'},
    {0x25B8, 0x25B8, U'►'},
    {0x25BE, 0x25BE, U'▼'},
    {0x25C0, 0x25C0, U'◄'},
    {0x25C2, 0x25C2, U'◄'},
};

// The letters U+00C0 to U+017F as the letter without its marks, one a
// character; "." where code page 437 has the letter, "?" where none looks
// alike (thorn, the ligatures, long s).
constexpr char32_t kLatinStart = 0x00C0;
constexpr std::string_view kLatinLetters =
    "AAAA....E.EEIIIID.OOOO.xOUUU.Y?."   // U+00C0
    "...a............d....o..o....y?."   // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"   // U+0100
    "GgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"   // U+0120
    "lLlNnNnNnnNnOoOoOo??RrRrRrSsSsSs"   // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz?";  // U+0160

// The block mosaics (the quadrant, sextant and eighth blocks, and the
// diagonal blocks between them) by how much of each quarter of the cell they
// fill, in 48ths of a quarter: upper left, upper right, lower left, lower
// right. Each is shown as the blank, half block or full block whose cell
// differs from it least.
using Quarters = std::array<int, 4>;
constexpr int kWholeQuarter = 48;

struct FilledGlyph {
  unsigned char glyph;
  Quarters quarters;
};
// In the order that breaks ties: a blank or a full block before a half block,
// whose look depends on which half is filled.
constexpr FilledGlyph kFilledGlyphs[] = {
    {' ', {0, 0, 0, 0}},
    {kFullBlock, {kWholeQuarter, kWholeQuarter, kWholeQuarter, kWholeQuarter}},
    {223, {kWholeQuarter, kWholeQuarter, 0, 0}},  // upper half
    {220, {0, 0, kWholeQuarter, kWholeQuarter}},  // lower half
    {221, {kWholeQuarter, 0, kWholeQuarter, 0}},  // left half
    {222, {0, kWholeQuarter, 0, kWholeQuarter}},  // right half
};

constexpr int filled(const Quarters& quarters) {
  return quarters[0] + quarters[1] + quarters[2] + quarters[3];
}

// The glyph whose cell differs from `quarters` in the least area; of those
// that tie, the one nearest in how much it fills, then the first.
constexpr unsigned char nearestFilledGlyph(const Quarters& quarters) {
  const auto distance = [](int a, int b) { return a > b ? a - b : b - a; };
  std::size_t best = 0;
  int bestArea = 0, bestFill = 0;
  for (std::size_t at = 0; at < std::size(kFilledGlyphs); ++at) {
    const Quarters& shown = kFilledGlyphs[at].quarters;
    int area = 0;
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
      area += distance(quarters[quarter], shown[quarter]);
    }
    const int fill = distance(filled(quarters), filled(shown));
    if (at == 0 || area < bestArea || (area == bestArea && fill < bestFill)) {
      best = at;
      bestArea = area;
      bestFill = fill;
    }
  }
  return kFilledGlyphs[best].glyph;
}

// A cell filled by whole eighths of its height (`rows`, bit 0 the top one) and
// of its width (`columns`, bit 0 the left one).
constexpr Quarters bandQuarters(unsigned rows, unsigned columns) {
  // Each quarter is 4 by 4 squares of an eighth; each square is 3 48ths.
  const auto quarter = [&](int rowShift, int columnShift) {
    const int across = std::popcount((rows >> rowShift) & 0xFu);
    const int down = std::popcount((columns >> columnShift) & 0xFu);
    return (4 * across + 4 * down - across * down) * 3;
  };
  return {quarter(0, 0), quarter(0, 4), quarter(4, 0), quarter(4, 4)};
}

// A cell filled in whole quarters: bit 0 upper left, 1 upper right, 2 lower
// left, 3 lower right.
constexpr Quarters wholeQuarters(unsigned bits) {
  return {bits & 1u ? kWholeQuarter : 0, bits & 2u ? kWholeQuarter : 0,
          bits & 4u ? kWholeQuarter : 0, bits & 8u ? kWholeQuarter : 0};
}

// A cell of 2 by 3 sextants: bit 0 upper left, 1 upper right, 2 and 3 the
// middle row, 4 and 5 the lower one. A sextant is two thirds of a quarter;
// the middle row lies half in the upper quarters, half in the lower.
constexpr Quarters sextantQuarters(unsigned bits) {
  const auto bit = [bits](int at) { return static_cast<int>(bits >> at & 1u); };
  return {32 * bit(0) + 16 * bit(2), 32 * bit(1) + 16 * bit(3), 16 * bit(2) + 32 * bit(4),
          16 * bit(3) + 32 * bit(5)};
}

// The points of a cell that the diagonal blocks' edges join, in 96ths of its
// width and of its height: the corners, the centres of the upper and lower
// edges, and the thirds of the side edges.
struct Point {
  int x, y;
};
constexpr Point kUpperLeft{0, 0}, kUpperMiddleLeft{0, 32}, kLowerMiddleLeft{0, 64},
    kLowerLeft{0, 96}, kUpperCentre{48, 0}, kLowerCentre{48, 96}, kUpperRight{96, 0},
    kUpperMiddleRight{96, 32}, kLowerMiddleRight{96, 64}, kLowerRight{96, 96};

// A diagonal block: the part of the cell on the side of the line from `from`
// to `to` where its corner `corner` is.
struct Diagonal {
  char32_t character;
  Point corner, from, to;
};
constexpr Diagonal kDiagonals[] = {
    {0x1FB3C, kLowerLeft, kLowerMiddleLeft, kLowerCentre},
    {0x1FB3D, kLowerLeft, kLowerMiddleLeft, kLowerRight},
    {0x1FB3E, kLowerLeft, kUpperMiddleLeft, kLowerCentre},
    {0x1FB3F, kLowerLeft, kUpperMiddleLeft, kLowerRight},
    {0x1FB40, kLowerLeft, kUpperLeft, kLowerCentre},
    {0x1FB41, kLowerRight, kUpperMiddleLeft, kUpperCentre},
    {0x1FB42, kLowerRight, kUpperMiddleLeft, kUpperRight},
    {0x1FB43, kLowerRight, kLowerMiddleLeft, kUpperCentre},
    {0x1FB44, kLowerRight, kLowerMiddleLeft, kUpperRight},
    {0x1FB45, kLowerRight, kLowerLeft, kUpperCentre},
    {0x1FB46, kLowerRight, kLowerMiddleLeft, kUpperMiddleRight},
    {0x1FB47, kLowerRight, kLowerCentre, kLowerMiddleRight},
    {0x1FB48, kLowerRight, kLowerLeft, kLowerMiddleRight},
    {0x1FB49, kLowerRight, kLowerCentre, kUpperMiddleRight},
    {0x1FB4A, kLowerRight, kLowerLeft, kUpperMiddleRight},
    {0x1FB4B, kLowerRight, kLowerCentre, kUpperRight},
    {0x1FB4C, kLowerLeft, kUpperCentre, kUpperMiddleRight},
    {0x1FB4D, kLowerLeft, kUpperLeft, kUpperMiddleRight},
    {0x1FB4E, kLowerLeft, kUpperCentre, kLowerMiddleRight},
    {0x1FB4F, kLowerLeft, kUpperLeft, kLowerMiddleRight},
    {0x1FB50, kLowerLeft, kUpperCentre, kLowerRight},
    {0x1FB51, kLowerLeft, kUpperMiddleLeft, kLowerMiddleRight},
    {0x1FB52, kUpperRight, kLowerMiddleLeft, kLowerCentre},
    {0x1FB53, kUpperRight, kLowerMiddleLeft, kLowerRight},
    {0x1FB54, kUpperRight, kUpperMiddleLeft, kLowerCentre},
    {0x1FB55, kUpperRight, kUpperMiddleLeft, kLowerRight},
    {0x1FB56, kUpperRight, kUpperLeft, kLowerCentre},
    {0x1FB57, kUpperLeft, kUpperMiddleLeft, kUpperCentre},
    {0x1FB58, kUpperLeft, kUpperMiddleLeft, kUpperRight},
    {0x1FB59, kUpperLeft, kLowerMiddleLeft, kUpperCentre},
    {0x1FB5A, kUpperLeft, kLowerMiddleLeft, kUpperRight},
    {0x1FB5B, kUpperLeft, kLowerLeft, kUpperCentre},
    {0x1FB5C, kUpperLeft, kLowerMiddleLeft, kUpperMiddleRight},
    {0x1FB5D, kUpperLeft, kLowerCentre, kLowerMiddleRight},
    {0x1FB5E, kUpperLeft, kLowerLeft, kLowerMiddleRight},
    {0x1FB5F, kUpperLeft, kLowerCentre, kUpperMiddleRight},
    {0x1FB60, kUpperLeft, kLowerLeft, kUpperMiddleRight},
    {0x1FB61, kUpperLeft, kLowerCentre, kUpperRight},
    {0x1FB62, kUpperRight, kUpperCentre, kUpperMiddleRight},
    {0x1FB63, kUpperRight, kUpperLeft, kUpperMiddleRight},
    {0x1FB64, kUpperRight, kUpperCentre, kLowerMiddleRight},
    {0x1FB65, kUpperRight, kUpperLeft, kLowerMiddleRight},
    {0x1FB66, kUpperRight, kUpperCentre, kLowerRight},
    {0x1FB67, kUpperRight, kUpperMiddleLeft, kLowerMiddleRight},
};

// Counted at the centres of 12 by 12 squares of each quarter; a centre on
// the edge counts half.
constexpr Quarters diagonalQuarters(const Diagonal& diagonal) {
  const auto side = [&](Point point) {
    return (diagonal.to.x - diagonal.from.x) * (point.y - diagonal.from.y) -
           (diagonal.to.y - diagonal.from.y) * (point.x - diagonal.from.x);
  };
  const bool cornerSide = side(diagonal.corner) > 0;
  Quarters halves{};
  for (int y = 2; y < 96; y += 4) {
    for (int x = 2; x < 96; x += 4) {
      const int on = side({x, y});
      halves[(y > 48 ? 2u : 0u) + (x > 48 ? 1u : 0u)] += on == 0                  ? 1
                                                         : (on > 0) == cornerSide ? 2
                                                                                  : 0;
    }
  }
  Quarters quarters{};
  for (std::size_t quarter = 0; quarter < 4; ++quarter)
    quarters[quarter] = (halves[quarter] + 3) / 6;
  return quarters;
}

struct Range {
  char32_t first, last;
};

// The characters that terminals draw two cells wide: the scripts and signs of
// East Asia, their fullwidth forms, and the blocks of emoji.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};
// The characters that take no cell of their own: combining marks, the
// joiners and marks of direction, the variation selectors.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

template <std::size_t kSize>
constexpr bool within(const Range (&ranges)[kSize], char32_t character) {
  return std::any_of(std::begin(ranges), std::end(ranges), [character](const Range& range) {
    return character >= range.first && character <= range.last;
  });
}

// The cells a terminal gives `character`.
constexpr int cellsOf(char32_t character) {
  return within(kZeroWidth, character) ? 0 : within(kWide, character) ? 2 : 1;
}

// The glyphs of the characters below U+20000 past ASCII, looked up in one
// step, by pages of 256: a page that holds only characters shown as "?" is
// left out. Where two sources give a character, the first holds: code page
// 437's own glyphs, then kAlike, the letters, the mosaics.
class Glyphs {
 public:
  static constexpr char32_t kEnd = 0x20000;

  void add(char32_t character, unsigned char glyph, Likeness likeness) {
    if (character >= kEnd) throw std::logic_error("a look-alike past the pages");
    std::uint8_t& index = pageOf_[character >> 8];
    if (index == 0) {
      Page& page = pages_.emplace_back();
      for (char32_t at = 0; at < 256; ++at) {
        const char32_t onPage = (character & ~char32_t{0xFF}) | at;
        page.shown[at] = {'?', Likeness::kNone, cellsOf(onPage)};
      }
      index = static_cast<std::uint8_t>(pages_.size());
    }
    Page& page = pages_[index - 1u];
    const std::size_t at = character & 0xFFu;
    if (page.given[at]) return;
    page.given[at] = true;
    page.shown[at] = {glyph, likeness, cellsOf(character)};
  }
  CharacterGlyph of(char32_t character) const {
    const std::uint8_t index = character < kEnd ? pageOf_[character >> 8] : 0;
    if (index == 0) return {'?', Likeness::kNone, cellsOf(character)};
    return pages_[index - 1u].shown[character & 0xFFu];
  }

 private:
  struct Page {
    std::array<CharacterGlyph, 256> shown;
    std::bitset<256> given;
  };
  std::array<std::uint8_t, kEnd / 256> pageOf_{};  // 0: none, else the page's index + 1
  std::vector<Page> pages_;
};

Glyphs makeGlyphs() {
  Glyphs table;
  for (std::size_t byte = 1; byte < 256; ++byte) {
    const char32_t character = kCodePoints[byte];
    if (character >= 0x80) table.add(character, static_cast<unsigned char>(byte), Likeness::kOwn);
  }
  for (const Alike& alike : kAlike) {
    for (char32_t character = alike.first; character <= alike.last; ++character) {
      table.add(character, ownGlyph(alike.shownAs), Likeness::kLookAlike);
    }
  }
  for (std::size_t at = 0; at < kLatinLetters.size(); ++at) {
    const char letter = kLatinLetters[at];
    if (letter == '.' || letter == '?') continue;
    table.add(kLatinStart + static_cast<char32_t>(at), static_cast<unsigned char>(letter),
              Likeness::kLookAlike);
  }
  const auto mosaic = [&](char32_t character, const Quarters& quarters) {
    table.add(character, nearestFilledGlyph(quarters), Likeness::kLookAlike);
  };
  // U+2580 to U+259F: the block elements. The lower ones grow up from the
  // bottom in eighths, the left ones shrink from 7/8 of the width.
  for (unsigned eighths = 1; eighths <= 7; ++eighths) {
    mosaic(0x2580 + eighths, bandQuarters(0xFFu << (8 - eighths) & 0xFFu, 0));
    mosaic(0x2590 - eighths, bandQuarters(0, (1u << eighths) - 1));
  }
  mosaic(0x2594, bandQuarters(0x01, 0));
  mosaic(0x2595, bandQuarters(0, 0x80));
  constexpr unsigned kQuadrants[] = {0x4, 0x8, 0x1, 0xD, 0x9, 0x7, 0xB, 0x2, 0x6, 0xE};
  for (std::size_t at = 0; at < std::size(kQuadrants); ++at) {
    mosaic(0x2596 + static_cast<char32_t>(at), wholeQuarters(kQuadrants[at]));
  }
  // U+1FB00 to U+1FB3B: the sextants of every pattern in order, but for the
  // empty, the full and the two halves, which have characters of their own.
  char32_t sextant = 0x1FB00;
  for (unsigned bits = 1; bits < 63; ++bits) {
    if (bits != 0x15 && bits != 0x2A) mosaic(sextant++, sextantQuarters(bits));
  }
  for (const Diagonal& diagonal : kDiagonals)
    mosaic(diagonal.character, diagonalQuarters(diagonal));
  // U+1FB70 to U+1FB8B: single eighths of the width and of the height, their
  // pairs, and the upper and right blocks that U+2580 lacks.
  for (unsigned eighth = 2; eighth <= 7; ++eighth) {
    mosaic(0x1FB70 + eighth - 2, bandQuarters(0, 1u << (eighth - 1)));
    mosaic(0x1FB76 + eighth - 2, bandQuarters(1u << (eighth - 1), 0));
  }
  mosaic(0x1FB7C, bandQuarters(0x80, 0x01));
  mosaic(0x1FB7D, bandQuarters(0x01, 0x01));
  mosaic(0x1FB7E, bandQuarters(0x01, 0x80));
  mosaic(0x1FB7F, bandQuarters(0x80, 0x80));
  mosaic(0x1FB80, bandQuarters(0x81, 0));
  mosaic(0x1FB81, bandQuarters(0x95, 0));
  constexpr unsigned kPartBlocks[] = {2, 3, 5, 6, 7};  // eighths
  for (std::size_t at = 0; at < std::size(kPartBlocks); ++at) {
    const unsigned eighths = kPartBlocks[at];
    mosaic(0x1FB82 + static_cast<char32_t>(at), bandQuarters((1u << eighths) - 1, 0));
    mosaic(0x1FB87 + static_cast<char32_t>(at), bandQuarters(0, 0xFFu << (8 - eighths) & 0xFFu));
  }
  // Braille patterns by how many of their eight dots they raise: specks as
  // a middle dot, more as the light and the medium shade.
  for (unsigned dots = 0; dots < 256; ++dots) {
    const int raised = std::popcount(dots);
    const unsigned char glyph = raised == 0 ? ' ' : raised <= 2 ? 250 : raised <= 5 ? 176 : 177;
    table.add(0x2800 + dots, glyph, Likeness::kLookAlike);
  }
  // The fullwidth forms of ASCII as ASCII.
  for (char32_t character = 0xFF01; character <= 0xFF5E; ++character) {
    table.add(character, static_cast<unsigned char>(character - 0xFEE0), Likeness::kLookAlike);
  }
  return table;
}

// Made once, at the first character looked up: the table is too large a
// computation for every compiler's constant evaluation.
const Glyphs& glyphs() {
  static const Glyphs kGlyphs = makeGlyphs();
  return kGlyphs;
}

}  // namespace

CharacterGlyph glyphFor(char32_t character) {
  if (character < 0x80) return {static_cast<unsigned char>(character), Likeness::kOwn};
  return glyphs().of(character);
}

}  // namespace tavik
