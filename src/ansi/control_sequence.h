#pragma once
// One CSI sequence of a source line: finds its final character, applies it to
// the cursor, the pen and the console, and tells where the scan goes on.

#include <cstddef>
#include <string_view>

#include "screen/screen_model.h"
#include "services/console.h"

namespace tavik {

// `position` (from 1) is that of an ESC followed by "[" in `line`. Returns the
// position just after the sequence, at least position + 3; line.size() + 1 when
// the rest of the line holds no recognised final (the rest is then consumed with
// no effect). Recognised finals, tested in this order: "H" (cursor position),
// "f", "s", "u", "h", "m" (colour selection), "A", "B", "C" (cursor forward),
// "D", "R", "2J" (home, default colours), "K". Stops as the console, the numbers
// and colour selection do.
std::size_t handleControlSequence(std::string_view line, std::size_t position, ScreenModel& model,
                                  Console& console);

}  // namespace tavik
