#pragma once
// Colour selection (the parameters of ESC "[" ... "m"): the ANSI colour codes
// 30-37 and 40-47, bold (1), blink (5) and 0, applied to the pen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/screen_model.h"
#include "services/console.h"

namespace tavik {

// Applies `parameters` to `pen`. An unknown code shows "UNKNOWN COLOR CODE!!!!"
// on the console; before the last ";"-piece it also clears the console, shows
// the value and stops the run with "STOP".
void applyColorSelection(std::string_view parameters, Pen& pen, Console& console);

// A pen in one word, for loops that apply many selections: its attribute
// (attributeOf its colours) in bits 0-7, bold * 2 + blink in bits 8-9.
using PackedPen = std::uint32_t;

constexpr PackedPen packPen(const Pen& pen) {
  return attributeOf(pen.foreground, pen.background) |
         static_cast<PackedPen>((pen.bold ? 2 : 0) + (pen.blink ? 1 : 0)) << 8;
}

constexpr Pen unpackPen(PackedPen packed) {
  return Pen{static_cast<int>(packed & 0x0F), static_cast<int>(packed >> 4 & 0x0F),
             (packed >> 9 & 1) != 0, (packed >> 8 & 1) != 0};
}

// What a plain colour selection does to any pen. Each colour either stays or
// takes a value, and each flag is set or kept, by rules that read only the
// flags the pen had before: so the change is a table over those two flags.
struct PenChange {
  // The pen after the selection, by the flags before it, with 0 for each
  // colour that the selection keeps.
  PackedPen outcomes[4];
  // The bits of the pen that stay: 0x0F when the foreground does, 0xF0 when
  // the background does.
  PackedPen kept;

  // Without a branch: the changes vary from one selection to the next.
  PackedPen applyTo(PackedPen pen) const { return (pen & kept) | outcomes[pen >> 8]; }
};

// The change that the parameter text `parameters` makes when it is plain, as
// nearly every one is: digits and ";" alone, pieces of at most 9 digits, every
// code one with a meaning, so that applyColorSelection applies it without a
// message. Empty for any other text.
std::optional<PenChange> plainColorChange(std::string_view parameters);

}  // namespace tavik
