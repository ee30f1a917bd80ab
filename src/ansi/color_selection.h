#pragma once
// Colour selection (the parameters of ESC "[" ... "m"): the ANSI colour codes
// 30-37 and 40-47, bold (1), blink (5) and 0, applied to the pen.

#include <string_view>

#include "console/console.h"
#include "screen/screen_model.h"

namespace tavik {

// Applies `parameters` to `pen`. An unknown code shows "UNKNOWN COLOR CODE!!!!"
// on the console; before the last ";"-piece it also clears the console, shows
// the value and stops the run with "STOP". Stops as numericValue does.
void applyColorSelection(std::string_view parameters, Pen& pen, Console& console);

// Applies `parameters` to `pen` as applyColorSelection does when every code in
// them has a meaning, and returns true; returns false, with `pen` unchanged,
// for a text with a code that has none, which applyColorSelection is then left
// to show. Reads only the pen's two flags, never its colours. Stops as
// numericValue does.
bool applyKnownColorSelection(std::string_view parameters, Pen& pen);

}  // namespace tavik
