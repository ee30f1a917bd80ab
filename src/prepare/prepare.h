#pragma once
// The command tavik-prepare: reads one ANSI art picture, renders it, and
// writes it as positioned pages that tavik converts as the art looks.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "prepare/canvas.h"
#include "prepare/losses.h"

namespace tavik {

inline constexpr int kPreparedExit = 0;
inline constexpr int kFailureExit = 1;  // a file refused, or the memory ran out
inline constexpr int kUsageExit = 2;

// How much of a picture is read, so that endless data (/dev/zero, a FIFO fed
// for good) ends too. Real art is far below a few megabytes: data that has
// changed nothing on the canvas for `unchanged` bytes is taken to change
// nothing more; and no picture is read past `total` bytes, for data that
// keeps changing it without end (/dev/urandom, an animation played in a loop).
struct ReadLimits {
  std::uint64_t unchanged = std::uint64_t{64} << 20;
  std::uint64_t total = std::uint64_t{1} << 30;
};

// Renders the data of the picture at `path` on a canvas of its SAUCE width (80
// when it gives none), as far as `limits` let it read; where it stopped joins
// the losses. Throws FileFailure when the picture cannot be read.
struct Rendering {
  Canvas canvas;
  Losses losses;
};
Rendering renderPicture(const std::string& path, Wrap wrap, const ReadLimits& limits = {});

// Runs the command on `arguments` (without the program's name): the paths of
// the pages written go to `out`, one a line; warnings, failures and usage
// errors to `err` as "tavik-prepare: ...". Returns the exit status: 0 when
// the pages are written, 1 when the picture cannot be read, a page cannot
// be written or a line cannot be written to `out` (the pages written before
// stay), 2 for a usage error. Throws std::bad_alloc when the memory runs
// out; the pages written before stay whole.
int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tavik
