#pragma once
// The search for the least memory a run needs, for tests that step below it
// to check that memory which runs out ends a run as it should.

#include <functional>

#include "support/program.h"

namespace tavik {

// The lowest limit of `ulimit -v`, in KiB and to within 16, at which
// `done(run(kib))` holds, between 256 KiB and 256 MiB; 0 when even 256 MiB is
// too little. `run` runs the program under the limit it is given.
inline long lowestMemoryLimit(const std::function<ProgramResult(long)>& run,
                              const std::function<bool(const ProgramResult&)>& done) {
  long low = 256;
  long high = 256 * 1024;
  if (!done(run(high))) return 0;
  while (high - low > 16) {
    const long middle = (low + high) / 2;
    (done(run(middle)) ? high : low) = middle;
  }
  return high;
}

}  // namespace tavik
