#include "prepare/characters.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp437.h"
#include "common/utf8.h"

namespace tavik {
namespace {

char32_t codePointOf(std::string_view utf8) {
  Utf8Decoder decoder;
  char32_t character = 0;
  for (const char byte : utf8) {
    if (decoder.feed(static_cast<unsigned char>(byte)) == Utf8Decoder::Step::kCharacter) {
      character = decoder.character();
    }
  }
  return character;
}

TEST(GlyphFor, EveryGlyphOfCodePage437IsItsOwnByte) {
  // The terminal shows NUL as a blank, which is the space's own.
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const CharacterGlyph shown =
        glyphFor(codePointOf(cp437Glyph(static_cast<unsigned char>(byte))));
    EXPECT_EQ(shown, (CharacterGlyph{static_cast<unsigned char>(byte), Likeness::kOwn}));
  }
}

TEST(GlyphFor, LooksAlikeWhereCodePage437LacksTheCharacter) {
  constexpr Likeness kOwn = Likeness::kOwn, kAlike = Likeness::kLookAlike, kNone = Likeness::kNone;
  const struct {
    char32_t character;
    CharacterGlyph shown;
  } cases[] = {
      // Box drawing: its own, and the heavy, dashed and rounded as the light.
      {U'╔', {201, kOwn}},
      {U'╪', {216, kOwn}},
      {U'━', {196, kAlike}},
      {U'┃', {179, kAlike}},
      {U'┏', {218, kAlike}},
      {U'╋', {197, kAlike}},
      {U'┅', {196, kAlike}},
      {U'╭', {218, kAlike}},
      {U'╯', {217, kAlike}},
      // Blocks: the nearest of the blank, the half blocks and the full block.
      {U'▀', {223, kOwn}},
      {U'▒', {177, kOwn}},
      {U'▁', {' ', kAlike}},
      {U'▃', {220, kAlike}},
      {U'▆', {219, kAlike}},
      {U'▍', {221, kAlike}},
      {U'▊', {219, kAlike}},
      {U'▔', {' ', kAlike}},
      {U'▘', {' ', kAlike}},
      {U'▛', {219, kAlike}},
      {U'▚', {177, kAlike}},
      {0x1FB02, {223, kAlike}},  // the sextants of the upper row
      {0x1FB2D, {220, kAlike}},  // of the lower row
      {0x1FB13, {221, kAlike}},  // of the left column's two lower thirds
      {0x1FB3C, {' ', kAlike}},  // a small triangle in the lower left corner
      {0x1FB41, {219, kAlike}},  // all but a small triangle
      {0x1FB85, {219, kAlike}},  // the upper three quarters
      {0x1FB87, {' ', kAlike}},  // the right quarter
      // Letters: their own, and those it lacks without their marks.
      {U'é', {130, kOwn}},
      {U'Ñ', {165, kOwn}},
      {U'ã', {'a', kAlike}},
      {U'Ł', {'L', kAlike}},
      {U'ž', {'z', kAlike}},
      {U'β', {225, kAlike}},
      // The graphic forms of the control bytes are glyphs, never controls.
      {U'☺', {1, kOwn}},
      {U'•', {7, kOwn}},
      {U'○', {9, kOwn}},
      {U'♪', {13, kOwn}},
      {U'→', {26, kOwn}},
      {U'←', {27, kOwn}},
      {U'⌂', {127, kOwn}},
      {0x00A0, {255, kOwn}},
      // Punctuation as ASCII.
      {U'—', {'-', kAlike}},
      {U'‐', {'-', kAlike}},
      {U'“', {'"', kAlike}},
      {U'’', {'\'', kAlike}},
      {U'›', {'>', kAlike}},
      {0x2003, {' ', kAlike}},  // em space
      {U'⎻', {196, kAlike}},
      {0x2801, {250, kAlike}},  // a braille dot
      {0x28FF, {177, kAlike}},  // all eight
      {U'Ａ', {'A', kAlike, 2}},
      // Nothing alike: "?", in the cells a terminal gives it.
      {0x0085, {'?', kNone}},
      {U'€', {'?', kNone}},
      {U'中', {'?', kNone, 2}},
      {0x1F600, {'?', kNone, 2}},
      {0x0301, {'?', kNone, 0}},  // a combining acute accent
      {0x200D, {'?', kNone, 0}},  // the zero-width joiner
      {0x10FFFF, {'?', kNone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(glyphFor(c.character), c.shown);
  }
}

}  // namespace
}  // namespace tavik
