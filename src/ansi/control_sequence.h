#pragma once
// One CSI sequence of a source line: finds its final character, applies it to
// the cursor, the pen and the console, and tells where the scan goes on.

#include <cstddef>
#include <string_view>

#include "ansi/color_selection.h"
#include "screen/screen_model.h"
#include "services/console.h"

namespace tavik {

// Handles any sequence as handleControlSequence below does, through the general
// search for its final; handleControlSequence takes the common colour
// selections itself and leaves every other sequence to this.
std::size_t handleAnySequence(std::string_view line, std::size_t position, ScreenModel& model,
                              Console& console);

// `position` (from 1) is that of an ESC followed by "[" in `line`. Returns the
// position just after the sequence, at least position + 3; line.size() + 1 when
// the rest of the line holds no recognised final (the rest is then consumed with
// no effect). Recognised finals, tested in this order: "H" (cursor position),
// "f", "s", "u", "h", "m" (colour selection), "A", "B", "C" (cursor forward),
// "D", "R", "2J" (home, default colours), "K". Stops as the console, the numbers
// and colour selection do.
inline std::size_t handleControlSequence(std::string_view line, std::size_t position,
                                         ScreenModel& model, Console& console) {
  // Nearly every sequence is a colour selection of digits and ";", taken here
  // without a further call. No digit and no ";" is a final ("2" only with a "J"
  // after it), so when the first other character is "m", that is the final.
  // The parameter text starts at index position + 1, after the ESC and the "[".
  if (const std::size_t taken =
          applyPlainColorSelection(line.substr(position + 1), model.pen, console)) {
    return position + 2 + taken;
  }
  return handleAnySequence(line, position, model, console);
}

}  // namespace tavik
