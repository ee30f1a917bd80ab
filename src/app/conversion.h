#pragma once
// One picture's conversion once its name has passed the argument check: the
// phases in their fixed order, from the picture's file to its display file.

#include <string>
#include <string_view>

#include "console/console.h"
#include "screen/screen_model.h"
#include "text/text_files.h"

namespace tavik {

enum class WorkFile { kWrite, kSkip };

// Resets the console, interprets the picture `name` (whose upper-case form ends in
// ".ANS") onto `model` while drawing it on `console`, writes the work file
// unless `workFile` says to skip it, and writes the display file beside the
// picture. Returns the path by which the display file was written. Stops as
// the phases do.
std::string convertPicture(TypedName name, ScreenModel& model, Console& console, TextFiles& files,
                           WorkFile workFile);

// The display file that `tavik NAME` writes for the picture `typedName`
// (which ends in ".ANS" in any letter case), byte for byte and under the same
// name, with nothing drawn and no work file: for a program that converts many
// pictures, in several threads at once, since each call has a model, console
// and files of its own. Returns the path by which it was written. Throws
// FatalStop where such a run would stop.
std::string convertToDisplayFile(std::string_view typedName);

// The bytes of the display file that `tavik NAME` writes for a page named
// `pageName` (no directory; ending in ".ANS" in any letter case) that holds
// `page`, with nothing drawn and nothing read or written: the checks of a
// name apply to `pageName` alone. May run in several threads at once.
// Throws FatalStop where `tavik NAME` would stop on that file.
std::string displayFileBytes(std::string_view pageName, std::string_view page);

}  // namespace tavik
