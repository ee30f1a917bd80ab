#pragma once
// Reads the source file line by line and paints it into the screen model while
// drawing every glyph on the console. Line ends move neither row nor column; the
// layout comes from the control sequences alone.

#include <string_view>

#include "screen/screen_model.h"
#include "services/console.h"
#include "services/text_files.h"

namespace tavik {

// The counting pass (lines counted up to the end of the data) and the interpreting
// pass (exactly that many lines read again and scanned) over the file named
// `commandText`, as file number 2, which is left open. Stops as the file
// operations, the console and the control sequences do.
void interpretSourceFile(std::string_view commandText, ScreenModel& model, Console& console,
                         TextFiles& files);

// Scans one line (without its line end): ESC "[" starts a control sequence, every
// other byte is a glyph, drawn at the cursor in the pen's colours and stored; the
// column then advances and holds at 79. Stops with "Illegal function call" for a
// glyph at a position the console refuses, "Overflow" for one beyond 16 bits.
void scanLine(std::string_view line, ScreenModel& model, Console& console);

}  // namespace tavik
