#pragma once
// Reads the source file line by line and paints it into the screen model while
// drawing every glyph on the console. Line ends move neither row nor column; the
// layout comes from the control sequences alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ansi/color_selection.h"
#include "screen/screen_model.h"
#include "services/byte_block.h"
#include "services/console.h"
#include "services/text_files.h"

namespace tavik {

// Scans the lines of one run. It remembers what each plain colour selection
// text does to the pen, so that a text met again is applied at once.
class LineScanner {
 public:
  // Readable bytes a padded line has after its end; their values do not matter.
  static constexpr std::size_t kLinePadding = 32;

  LineScanner();

  // Scans one line (without its line end): ESC "[" starts a control sequence,
  // every other byte is a glyph, drawn at the cursor in the pen's colours and
  // stored; the column then advances and holds at 79. Stops with "Illegal
  // function call" for a glyph at a position the console refuses, "Overflow"
  // for one beyond 16 bits, and as the control sequences do.
  void scanLine(std::string_view line, ScreenModel& model, Console& console);
  // The same for a line followed in memory by at least kLinePadding readable
  // bytes, which the scan reads in blocks of sixteen.
  void scanPaddedLine(std::string_view line, ScreenModel& model, Console& console);

 private:
  // A remembered text: its bytes, the rest of the sixteen zero, and its change.
  struct KnownSelection {
    block::Words text;
    PenChange change;
  };
  static constexpr std::size_t kKnownSelections = 1024;  // a power of two
  // The key of a free slot: no remembered text has a 0xFF byte.
  static constexpr block::Words kFree = {~std::uint64_t{0}, ~std::uint64_t{0}};

  // Applies the colour selection whose parameter text of `length` bytes (at
  // most 15, digits and ";") starts at `text`, followed by its "m", when it is
  // plain; false, with nothing done, for any other.
  inline bool applyKnownSelection(const char* text, std::size_t length, PackedPen& pen);
  // The same for a text not in its own slot: found further on, or worked out
  // and remembered. Kept out of line, so that the common case stays small
  // enough to inline.
  [[gnu::noinline]] bool learnSelection(const block::Words& key, std::string_view text,
                                        PackedPen& pen);
  // Any control sequence at `at`, the general way; returns where the scan goes on.
  const char* handleSequence(const char* at, std::string_view line, ScreenModel& model,
                             Console& console);
  // Scans from `at` for as long as the console lends its quiet stream, the
  // cursor is on a cell of the grid, and the line holds what this loop knows:
  // short runs of glyphs that fit their row, remembered colour selections, and
  // cursor positions and forwards that stay on the grid. Returns where it
  // stopped: the end of the line, or a sequence or run for the general way.
  const char* scanQuietly(const char* at, std::string_view line, ScreenModel& model,
                          Console& console);

  std::array<KnownSelection, kKnownSelections> known_;
  std::string padded_;  // scanLine's copy of a line that has no padding
};

// The counting pass (lines counted up to the end of the data) and the interpreting
// pass (exactly that many lines read again and scanned) over the file named
// `commandText`, as file number 2, which is left open. Stops as the file
// operations, the console and the control sequences do.
void interpretSourceFile(std::string_view commandText, ScreenModel& model, Console& console,
                         TextFiles& files);

// LineScanner::scanLine with a scanner of its own.
void scanLine(std::string_view line, ScreenModel& model, Console& console);

}  // namespace tavik
