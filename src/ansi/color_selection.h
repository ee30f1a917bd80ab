#pragma once
// Colour selection (the parameters of ESC "[" ... "m"): the ANSI colour codes
// 30-37 and 40-47, bold (1), blink (5) and 0, applied to the pen.

#include <cstddef>
#include <string_view>

#include "screen/screen_model.h"
#include "services/console.h"

namespace tavik {

// Applies `parameters` to `pen`. An unknown code shows "UNKNOWN COLOR CODE!!!!"
// on the console; before the last ";"-piece it also clears the console, shows
// the value and stops the run with "STOP".
void applyColorSelection(std::string_view parameters, Pen& pen, Console& console);

// The colour selection whose parameter text starts `rest`, when that text is
// plain, as nearly every one is: digits and ";" alone, pieces of at most 9
// digits, every code one with a meaning, ended by "m". Applies it as
// applyColorSelection would and returns the length of the text and its "m";
// returns 0, having done nothing, for any other text.
std::size_t applyPlainColorSelection(std::string_view rest, Pen& pen, Console& console);

}  // namespace tavik
