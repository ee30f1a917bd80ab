/*
 * Turns the parameters of colour and attribute sequences into changes of an ArtPen, whose colours
 * are the PC's sixteen. applyRendition walks an SGR list from left to right and hands 38 and 48,
 * which take parameters of their own, to applyExtendedColor; applyArtEditorColor serves the
 * four-field form that isArtEditorColor accepts. Colours given as red, green and blue meet in
 * setNearest, which takes the closest palette entry and counts those not matched exactly. An SGR
 * code that is not acted on is counted in the losses.
 */
#include "prepare/rendition.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/pc_text.h"

namespace tavik {

namespace {

// Channels run from 0 to 255 but are int, so that differences can go below zero and their squares
// fit.
struct Rgb {
  int red, green, blue;
};

// The sixteen colours as VGA shows them, in the PC's order.
constexpr std::array<Rgb, 16> kVgaPalette = {{{0, 0, 0},
                                              {0, 0, 170},
                                              {0, 170, 0},
                                              {0, 170, 170},
                                              {170, 0, 0},
                                              {170, 0, 170},
                                              {170, 85, 0},
                                              {170, 170, 170},
                                              {85, 85, 85},
                                              {85, 85, 255},
                                              {85, 255, 85},
                                              {85, 255, 255},
                                              {255, 85, 85},
                                              {255, 85, 255},
                                              {255, 255, 85},
                                              {255, 255, 255}}};

// The PC colour of ANSI colour 0-15 (8-15 the bright ones).
int pcColorOfAnsi16(int ansiColor) {
  // The brightness is taken off, the base colour converted and the brightness put back: ANSI 9 has
  // base 1, which is PC 4, and becomes PC 12.
  return isBright(ansiColor) ? brightened(pcColorOfAnsi(baseColor(ansiColor)))
                             : pcColorOfAnsi(ansiColor);
}

// The colour of entry 16-255 of the 256-colour table: a 6 x 6 x 6 cube, then 24 greys.
Rgb tableRgb(int index) {
  // The index must be 16 or more, or the cube's subscripts go negative. Entry 208 is cube 192,
  // with steps 5, 2 and 0, so 255, 135, 0. The greys run from 8 at 232 to 238 at 255.
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

enum class Layer { kForeground, kBackground };

// A parameter left out counts as 0.
std::int64_t fieldOf(const Parameter& parameter) { return parameter.missing ? 0 : parameter.value; }

void setColor(Layer layer, int color, ArtPen& pen) {
  (layer == Layer::kForeground ? pen.foreground : pen.background) = color;
}

// Sets the PC colour nearest to `rgb`, counting it where it is not exact.
void setNearest(Layer layer, Rgb rgb, ArtPen& pen, Losses& losses) {
  // The pen takes the nearest colour in either case; exactness decides only whether a loss is
  // counted.
  const int color = nearestPcColor(rgb.red, rgb.green, rgb.blue);
  setColor(layer, color, pen);
  if (isExactPcColor(color, rgb.red, rgb.green, rgb.blue)) return;
  ++(layer == Layer::kForeground ? losses.approximatedForegrounds : losses.approximatedBackgrounds);
}

// The extended colour that starts at parameters[at] (38 or 48): sets it and
// returns how many parameters it took.
std::size_t applyExtendedColor(std::span<const Parameter> parameters, std::size_t at, Layer layer,
                               ArtPen& pen, Losses& losses) {
  const auto field = [&](std::size_t i) { return fieldOf(parameters[i]); };
  const auto set = [&](int color) { setColor(layer, color, pen); };
  const auto notActedOn = [&] { ++losses.notActedOn["SGR " + std::to_string(field(at))]; };
  const auto approximated = [&](Rgb rgb) { setNearest(layer, rgb, pen, losses); };
  // The caller keeps at inside the list, so this cannot wrap below zero.
  const std::size_t rest = parameters.size() - at - 1;
  // With nothing after the code, -1 matches neither kind.
  const std::int64_t kind = rest == 0 ? -1 : field(at + 1);
  if (kind == 5 && rest >= 2) {
    const std::int64_t index = field(at + 2);
    // An index out of range leaves the pen alone, yet its three parameters are still taken, so
    // that the index is not read as a code.
    if (index > 255) {
      notActedOn();
    } else if (index < 16) {
      set(pcColorOfAnsi16(static_cast<int>(index)));
    } else {
      approximated(tableRgb(static_cast<int>(index)));
    }
    return 3;
  }
  if (kind == 2 && rest >= 4) {
    const std::int64_t red = field(at + 2), green = field(at + 3), blue = field(at + 4);
    if (red > 255 || green > 255 || blue > 255) {
      notActedOn();
    } else {
      approximated({static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue)});
    }
    return 5;
  }
  // Here the kind is unknown or its colour is cut short. 38;2;10;20 gives up all four parameters,
  // while 38;7 gives up the 38 alone and the 7 is then read as reverse.
  notActedOn();
  // Without its colour the rest cannot be read for certain.
  return kind == 5 || kind == 2 ? rest + 1 : 1;
}

}  // namespace

int nearestPcColor(int red, int green, int blue) {
  int nearest = 0;
  int nearestDistance = -1;
  for (int color = 0; color < 16; ++color) {
    const Rgb& shown = kVgaPalette[static_cast<std::size_t>(color)];
    const int dr = red - shown.red, dg = green - shown.green, db = blue - shown.blue;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so the lower colour wins a tie: 255, 135, 0 is 9725 from both 6 and 12, and
    // gives 6.
    if (nearestDistance < 0 || distance < nearestDistance) {
      nearest = color;
      nearestDistance = distance;
    }
  }
  return nearest;
}

bool isExactPcColor(int color, int red, int green, int blue) {
  const Rgb& shown = kVgaPalette[static_cast<std::size_t>(color)];
  return shown.red == red && shown.green == green && shown.blue == blue;
}

bool isArtEditorColor(std::span<const Parameter> parameters) {
  // The size is tested first, since the tests after it read the fields. 1;10;20;30 passes; 8;25;80
  // has too few fields.
  return parameters.size() == 4 && fieldOf(parameters[0]) <= 1 &&
         std::all_of(parameters.begin() + 1, parameters.end(),
                     [](const Parameter& field) { return fieldOf(field) <= 255; });
}

// Reads four fields unchecked, so isArtEditorColor must have accepted the parameters. A first
// field of 1 colours the foreground, 0 the background.
void applyArtEditorColor(std::span<const Parameter> parameters, ArtPen& pen, Losses& losses) {
  const auto channel = [&](std::size_t at) { return static_cast<int>(fieldOf(parameters[at])); };
  setNearest(fieldOf(parameters[0]) == 1 ? Layer::kForeground : Layer::kBackground,
             {channel(1), channel(2), channel(3)}, pen, losses);
}

void applyRendition(std::span<const Parameter> parameters, ArtPen& pen, Losses& losses) {
  // A sequence without parameters resets the pen, as a single 0 does.
  if (parameters.empty()) {
    pen = ArtPen{};
    return;
  }
  for (std::size_t at = 0; at < parameters.size();) {
    const std::int64_t code = parameters[at].missing ? 0 : parameters[at].value;
    if (code == 38 || code == 48) {
      // At least 1 comes back, so the loop moves on whatever follows the 38 or 48.
      at += applyExtendedColor(parameters, at, code == 38 ? Layer::kForeground : Layer::kBackground,
                               pen, losses);
      continue;
    }
    ++at;
    if (code >= 30 && code <= 37) {
      pen.foreground = pcColorOfAnsi(static_cast<int>(code - 30));
    } else if (code >= 40 && code <= 47) {
      pen.background = pcColorOfAnsi(static_cast<int>(code - 40));
    } else if (code >= 90 && code <= 97) {
      // Brightness goes into the colour itself, apart from the bold flag, so a later 22 does not
      // dim it.
      pen.foreground = brightened(pcColorOfAnsi(static_cast<int>(code - 90)));
    } else if (code >= 100 && code <= 107) {
      pen.background = brightened(pcColorOfAnsi(static_cast<int>(code - 100)));
    } else {
      switch (code) {
        case 0:
          pen = ArtPen{};
          break;
        case 1:
          pen.bold = true;
          break;
        case 22:
          pen.bold = false;
          break;
        case 5:
          pen.blink = true;
          break;
        case 25:
          pen.blink = false;
          break;
        case 7:
          pen.reverse = true;
          break;
        case 27:
          pen.reverse = false;
          break;
        case 39:
          pen.foreground = kDefaultForeground;
          break;
        case 49:
          pen.background = kDefaultBackground;
          break;
        default:
          ++losses.notActedOn["SGR " + std::to_string(code)];
      }
    }
  }
}

}  // namespace tavik
