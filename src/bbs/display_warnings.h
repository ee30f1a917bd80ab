#pragma once
// What makes a display file look unlike the picture it was made from, told in
// one line each on standard error after a finished run; the files stay as
// they are.

#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_model.h"

namespace tavik {

// The lines, without their line ends, for the picture `picture` (its name as
// tavik spells it) painted into `model`: one for a picture whose data is
// UTF-8 text, whose characters past ASCII tavik draws as two to four glyphs
// each; one for a picture laid out by line ends, naming the first row where a line end left glyphs on the row before;
// one for the control sequences passed over, by their finals, with how often
// each came; one for the rows holding bytes that a caller's terminal acts on
// instead of drawing (NUL, BEL, BS, TAB, LF, CR, ESC), naming the first of
// them and the bytes it holds, and counting the others; and, in the order of
// the rows, one for each row whose glyphs hold text that boards read as
// codes, quoting it. Names and quoted text show their control bytes
// escaped. Empty when the display file looks like the picture.
std::vector<std::string> displayWarnings(std::string_view picture, const ScreenModel& model);

}  // namespace tavik
