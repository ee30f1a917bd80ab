#pragma once
// The command tavik-prepare: reads ANSI art pictures, renders each, and
// writes it as positioned pages that tavik converts as the art looks.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "files/file_replacement.h"
#include "prepare/prepare_picture.h"

namespace tavik {

// What the program knows of its standard streams.
struct StandardStreams {
  // The width of the terminal that standard error is; 0 when it is none.
  int progressColumns = 0;
  // Standard output, when it is a regular file.
  std::optional<FileIdentity> output;
};

// Runs the command on `arguments` (without the program's name): the paths of
// the files written go to `out`, one a line, in the order of the pictures;
// warnings, failures, usage errors and, after more than one picture, a
// summary to `err` as "tavik-prepare: ...", each picture's lines together.
// Where `streams` gives the width of the terminal that `err` is, a line of
// progress is redrawn there while more than one picture is prepared; where it
// gives the file that `out` is, a run whose pictures or files that file is
// is refused before anything is written. Returns the exit status: 0 when
// every picture is prepared; 1 when one cannot be read or written (every
// other one is still done), a line cannot be written to `out`, or `out` is a
// file of the run; 2 for a usage error. Throws std::bad_alloc when the memory
// runs out; the pages written before stay whole. SIGINT, SIGTERM, SIGHUP and
// SIGQUIT, where their action is the default one, end the process between
// two files, by the signal.
int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const StandardStreams& streams = {});

}  // namespace tavik
