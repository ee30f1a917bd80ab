#pragma once
// Select graphic rendition (the parameters of ESC "[" ... "m") and the colours
// of art editors (ESC "[" ... "t") applied to the pen, and the PC colours
// nearest to the extended colours that art can select.

#include <cstdint>
#include <span>

#include "prepare/canvas.h"
#include "prepare/losses.h"

namespace tavik {

// One parameter of a control sequence: a decimal field, saturated at 2^31 - 1.
struct Parameter {
  std::int64_t value = 0;
  bool missing = true;  // the field held no digit
};

// The PC colour (0-15) nearest to `red`, `green`, `blue` (each 0-255) in the
// VGA palette, by squared distance; a tie goes to the lower number.
int nearestPcColor(int red, int green, int blue);

// Whether `color` (0-15) shows exactly `red`, `green`, `blue` in the VGA palette.
bool isExactPcColor(int color, int red, int green, int blue);

// Applies `parameters` to `pen` in order: 0 (or missing) resets to light grey
// on black with every flag off; 1/22 bold on/off, 5/25 blink on/off, 7/27
// reverse on/off; 30-37, 39, 90-97 the foreground, 40-47, 49, 100-107 the
// background; 38/48 followed by 5;n (0-255) or 2;r;g;b (each 0-255) the
// nearest PC colour. Every other code, and a 38/48 without a colour that
// fits, goes into `losses` as not acted on; approximations are counted there.
void applyRendition(std::span<const Parameter> parameters, ArtPen& pen, Losses& losses);

// Whether `parameters` of ESC "[" ... "t" are a colour of 24 bits as art
// editors write them: 1;r;g;b for the foreground, 0;r;g;b for the background,
// each of r, g and b 0-255 (a missing field counts 0).
bool isArtEditorColor(std::span<const Parameter> parameters);
// Sets that colour on `pen` as an extended colour: the nearest PC colour,
// counted in `losses` when it is not exact. `parameters` must be one.
void applyArtEditorColor(std::span<const Parameter> parameters, ArtPen& pen, Losses& losses);

}  // namespace tavik
