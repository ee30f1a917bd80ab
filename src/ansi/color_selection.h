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

// What a plain colour selection does to any pen. Each colour either stays or
// takes a value, and each flag is set or kept, by rules that read only the
// flags the pen had before: so the change is a table over those two flags.
struct PenChange {
  struct Outcome {
    std::uint8_t foreground;  // 0 where the selection keeps the pen's
    std::uint8_t background;  // 0 where the selection keeps the pen's
    bool bold;
    bool blink;
  };
  Outcome outcomes[4];  // by bold * 2 + blink before the selection
  int keptForeground;   // all bits set where the pen's foreground stays, else 0
  int keptBackground;   // likewise for the background

  // Without a branch: the changes vary from one selection to the next.
  void applyTo(Pen& pen) const {
    const Outcome& outcome = outcomes[pen.bold * 2 + pen.blink];
    pen.foreground = (pen.foreground & keptForeground) | outcome.foreground;
    pen.background = (pen.background & keptBackground) | outcome.background;
    pen.bold = outcome.bold;
    pen.blink = outcome.blink;
  }
};

// The change that the parameter text `parameters` makes when it is plain, as
// nearly every one is: digits and ";" alone, pieces of at most 9 digits, every
// code one with a meaning, so that applyColorSelection applies it without a
// message. Empty for any other text.
std::optional<PenChange> plainColorChange(std::string_view parameters);

}  // namespace tavik
