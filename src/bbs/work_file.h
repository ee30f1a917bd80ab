#pragma once
// The work file "EDIT1.TMP": one line per grid row, each glyph preceded by its
// colour code wherever the code changes along the row, then "@X07" and CR LF.

#include <array>
#include <string>

#include "console/console.h"
#include "screen/screen_model.h"
#include "text/text_files.h"

namespace tavik {

inline constexpr char kWorkFileName[] = "EDIT1.TMP";

// The 23 row texts, without their CR LF; each is 87 to 399 bytes.
using RowTexts = std::array<std::string, kGridRows>;

// The work-file line of `row` (1-23), without its CR LF.
std::string workFileLine(const ScreenModel& model, int row);

// The work-file lines of every row: what the display file is made from.
RowTexts rowTexts(const ScreenModel& model);

// Writes "EDIT1.TMP" in the current directory as file number 1 and closes it,
// after placing the console cursor below the grid, at row 24, column 35. Returns the row texts
// it wrote. A symbolic link of that name, which anyone sharing the directory
// may have left, is refused with "Path/File access error" and leaves the file
// it names untouched. Stops as the file operations do.
RowTexts writeWorkFile(const ScreenModel& model, Console& console, TextFiles& files);

}  // namespace tavik
