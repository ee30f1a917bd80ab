#pragma once
// The command tavik-prepare: reads ANSI art pictures, renders each, and
// writes it as positioned pages that tavik converts as the art looks.

#include <ostream>
#include <string>
#include <vector>

#include "prepare/prepare_picture.h"
#include "services/exit_status.h"

namespace tavik {

// Runs the command on `arguments` (without the program's name): the paths of
// the files written go to `out`, one a line, in the order of the pictures;
// warnings, failures, usage errors and, after more than one picture, a
// summary to `err` as "tavik-prepare: ...", each picture's lines together.
// `progressColumns`, when not 0, is the width of the terminal that `err` is:
// a line of progress is then redrawn there while more than one picture is
// prepared. Returns the exit status: 0 when every picture is prepared; 1 when
// one cannot be read or written (every other one is still done), or a line
// cannot be written to `out`; 2 for a usage error. Throws std::bad_alloc
// when the memory runs out; the pages written before stay whole.
int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               int progressColumns = 0);

}  // namespace tavik
