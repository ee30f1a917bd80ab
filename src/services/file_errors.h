#pragma once
// The reports of the file operations: which report a refusal of the system
// gives, and the stop that names the file and the system's reason.

#include <string>
#include <string_view>

#include "services/fatal_stop.h"

namespace tavik {

// What a failed operation on a file tells: its report, and the system's error
// number (0 for a write the disk took only in part).
struct Failure {
  std::string_view message;  // empty: no failure
  int error = 0;
};

// The report for an open that failed with `error`: on a directory of the
// path (`inDirectoryPart`) or on the file itself, reading or writing.
std::string_view openFailure(int error, bool writing, bool inDirectoryPart);
// The report for a read the system refuses.
std::string_view readFailure(int error);
// The report for a write the system refuses; a short write is "Disk full" too.
std::string_view writeFailure(int error);

// The system's reason for `error`, in words; for 0, a write the disk took
// only in part.
std::string reasonOf(int error);

// "reading" or "writing", for the explanation of a stop.
constexpr std::string_view activityOf(bool writing) { return writing ? "writing" : "reading"; }

// Stops the run with `message`, saying what it was doing with the file `name`
// and why that failed.
[[noreturn]] void fileStop(std::string_view message, std::string_view activity,
                           std::string_view name, std::string what, CallSite site);
// Stops the run for an open of `name` that failed with `error`.
[[noreturn]] void openStop(int error, bool writing, bool inDirectoryPart, std::string_view name,
                           CallSite site);

}  // namespace tavik
