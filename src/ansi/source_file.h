#pragma once
// The two passes of the interpreter over the picture's file: the counting
// pass, which counts its lines up to the end of the data, and the
// interpreting pass, which reads exactly that many lines again and scans each.

#include "console/console.h"
#include "screen/screen_model.h"
#include "text/text_files.h"

namespace tavik {

// Both passes over the picture `name`, as file number 2, which is left open
// for the writers' final close; the model's lineEnds hears of each line end,
// and its utf8Text of the data the counting pass passes over.
// Stops as the file operations, the console and the control sequences do; the
// explanation names the line.
void interpretSourceFile(TypedName name, ScreenModel& model, Console& console, TextFiles& files);

// Both passes over `bytes` as the picture `name` holding them, as
// interpretSourceFile makes them over a file.
void interpretSourceBytes(TypedName name, std::string_view bytes, ScreenModel& model,
                          Console& console, TextFiles& files);

}  // namespace tavik
