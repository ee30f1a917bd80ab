#pragma once
// The "@X" colour codes of bulletin-board display files: "@X", the background
// and then the foreground as upper-case hexadecimal, "@X07" for light grey on black.

#include <string>

#include "screen/screen_model.h"

namespace tavik {

// The colours a cell is coded with, as a colour byte. Two cells get the same
// code exactly when they get the same coded colours.
using CodedColors = ColorByte;

// The coded colours of the cell at row 1-23, column 1-79. Board software reads
// "@X00" and "@XFF" as "save colour" and "restore colour", so a cell that would
// get one of them but looks the same in another colour gets that one instead: a
// blank (space, NUL, 255) shows only its background and is coded with
// foreground 7, a full block (219) shows only its foreground and is coded with
// background 7 or 0.
CodedColors codedColorsAt(const ScreenModel& model, int row, int column);

// Appends the four characters of the code of `colors` to `text`.
void appendColorCode(std::string& text, CodedColors colors);

}  // namespace tavik
