#pragma once
// Scans the lines of a picture and paints them into the screen model while
// drawing every glyph on the console. Line ends move neither row nor column; the
// layout comes from the control sequences alone.

#include "ansi/known_selections.h"
#include "console/console.h"
#include "screen/screen_model.h"
#include "text/padded_text.h"

namespace tavik {

// Scans the lines of one run. It remembers what each colour selection text it
// meets does to the pen, so that a text met again is applied at once.
class LineScanner {
 public:
  // Scans one line (without its line end): ESC "[" starts a control sequence,
  // every other byte is a glyph, drawn at the cursor in the pen's colours and
  // stored; the column then advances and holds at 79. Stops with "Illegal
  // function call" for a glyph at a position the console refuses, "Overflow"
  // for one beyond 16 bits, and as the control sequences do.
  void scanLine(PaddedText line, ScreenModel& model, Console& console);

 private:
  // Scans from `at` for as long as the cursor is on a whole cell the console
  // takes and the line holds the common cases: runs of glyphs, colour
  // selections of digits and ";" whose codes all have a meaning, and cursor
  // positions and forwards that stay on the grid. Returns where it stopped:
  // the end of the line, or a sequence or glyph for the general way.
  const char* scanCommonCases(const char* at, PaddedText line, ScreenModel& model,
                              Console& console);

  KnownSelections known_;
};

}  // namespace tavik
