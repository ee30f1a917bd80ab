#pragma once
// One CSI sequence of a source line: finds its final character, applies it to
// the cursor, the pen and the console, and tells where the scan goes on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "screen/screen_model.h"
#include "stops/stop_sites.h"
#include "text/numbers.h"

namespace tavik {

// The advice of a stop that a picture laid out by line ends meets: a cursor
// sent past the console's last column or row.
inline constexpr std::string_view kAdviceForLineEnds =
    "pictures laid out by line ends convert after tavik-prepare";

// `position` (from 1) is that of an ESC followed by "[" in `line`. Returns the
// position just after the sequence, at least position + 3; line.size() + 1 when
// the rest of the line holds no recognised final (the rest is then consumed with
// no effect). The first recognised final after the "[" ends the sequence:
// "H" (cursor position), "m" (colour selection), "C" (cursor forward), "2J"
// (home, default colours), and "f", "s", "u", "h", "A", "B", "D", "R", "K"
// (no effect). Stops as the console, the numbers and colour selection do.
std::size_t handleControlSequence(std::string_view line, std::size_t position, ScreenModel& model,
                                  Console& console);

// Cursor position, from the values of its row and column texts: the cursor
// takes them narrowed to single precision, and the console's cursor their
// rounded values, which the console checks (the row first, so that its
// failure is the one reported). The line ends after it lay nothing out.
inline void moveCursorTo(double row, double column, ScreenModel& model, Console& console) {
  model.cursor.row = narrowToSingle(row, kNarrowingTheRowOfACursorPosition);
  model.cursor.column = narrowToSingle(column, kNarrowingTheColumnOfACursorPosition);
  const std::int16_t consoleRow = roundToInt16(model.cursor.row, kRoundingTheRowOfACursorPosition);
  const std::int16_t consoleColumn =
      roundToInt16(model.cursor.column, kRoundingTheColumnOfACursorPosition);
  console.placeConsoleCursor(consoleRow, consoleColumn, kACursorPositionOutsideTheConsole);
  model.lineEnds.cursorPlaced();
}

// Cursor forward by the value of its text, one column for 0 or less, with no upper bound.
inline void moveCursorForward(double count, ScreenModel& model) {
  model.cursor.column =
      narrowToSingle(static_cast<double>(model.cursor.column) + (count > 0 ? count : 1.0),
                     kMovingTheCursorForward);
}

}  // namespace tavik
