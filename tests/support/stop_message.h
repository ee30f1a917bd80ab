#pragma once
// Tests see a stop as the FatalStop exception it is.

#include <string>

#include "stops/fatal_stop.h"

namespace tavik {

// The message of the stop that `action` raises, or "no stop".
template <class Action>
std::string stopMessage(Action&& action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return std::string(stop.message);
  }
  return "no stop";
}

// The name of the site of the stop that `action` raises, or "no stop".
template <class Action>
std::string stopSiteName(Action&& action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return std::string(stop.site.name);
  }
  return "no stop";
}

}  // namespace tavik
