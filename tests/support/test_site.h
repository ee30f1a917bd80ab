#pragma once
// The stop site of the calls a test makes itself: the program's own sites
// name the program's checks, and tests pass this one where a call needs one.

#include "stops/fatal_stop.h"

namespace tavik {

inline constexpr StopSite kTestSite{"a call of a test"};

}  // namespace tavik
