#pragma once
// What a test of the interpreter works on: a screen model, a console shown on a
// RecordingSink, and one line scanner for every line, as in a run.

#include <string>
#include <string_view>

#include "ansi/line_scan.h"
#include "console/console.h"
#include "recording_sink.h"  // beside this header, whatever the include path
#include "screen/screen_model.h"
#include "text/padded_text.h"

namespace tavik {

struct Scene {
  Scene() { model.reset(); }
  // Scans `line` as a run scans one of its lines.
  void scan(std::string_view line) { scanner.scanLine(padded.hold(line), model, console); }

  RecordingSink sink;
  Console console{sink};
  ScreenModel model;
  LineScanner scanner;
  PaddedBuffer padded;
};

// The glyphs of columns 1 to `columns` of `row` of the grid.
inline std::string gridRow(const ScreenModel& model, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    text += static_cast<char>(model.cellAt(row, column).glyph);
  }
  return text;
}

}  // namespace tavik
