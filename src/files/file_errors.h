#pragma once
// The reports of the file operations: which report a refusal of the system
// gives, and the stop that names the file and the system's reason.

#include <string>
#include <string_view>

#include "stops/fatal_stop.h"

namespace tavik {

// What a failed operation on a file tells: its report, and the system's error
// number (0 for a write the disk took only in part).
struct Failure {
  std::string_view message;  // empty: no failure
  int error = 0;
};

// What the run does with a file.
enum class Access { kRead, kWrite };

// "reading" or "writing", for the explanation of a stop.
constexpr std::string_view activityOf(Access access) {
  return access == Access::kWrite ? "writing" : "reading";
}

// Where in a name an open failed: at a directory on the way, or at the file.
enum class PartOfName { kFile, kDirectory };

// Why a name leads to no file that can be opened.
struct Refusal {
  enum class Reason {
    kSystem,      // the system refused the open, or a look at what it opened
    kNotRegular,  // something that is not a regular file stands there
    kLink,        // a symbolic link stands where a file is written
  };
  Reason reason = Reason::kSystem;
  int error = 0;                        // kSystem: the system's error number
  PartOfName part = PartOfName::kFile;  // kSystem: where it refused
  std::string_view kind = {};           // kNotRegular: what stands there, "a FIFO"; static text

  static Refusal bySystem(int error, PartOfName part = PartOfName::kFile) {
    return {.reason = Reason::kSystem, .error = error, .part = part};
  }
  static Refusal notRegular(std::string_view kind) {
    return {.reason = Reason::kNotRegular, .kind = kind};
  }
  static Refusal link() { return {.reason = Reason::kLink}; }
};

// The report for an open that the system refused with `error`.
std::string_view openFailure(int error, Access access, PartOfName part);
// The report for a read the system refuses.
std::string_view readFailure(int error);
// The report for a write the system refuses; a short write is "Disk full" too.
std::string_view writeFailure(int error);

// The system's reason for `error`, in words; for 0, a write the disk took
// only in part.
std::string reasonOf(int error);

// Stops the run with `message`, saying what it was doing with the file `name`
// and why that failed.
[[noreturn]] void fileStop(std::string_view message, std::string_view activity,
                           std::string_view name, std::string what, StopSite site);
// Stops the run for an open of `name` for `access` that `refusal` refused:
// "Path/File access error" for anything but a regular file and for a link,
// else the report of openFailure, with the system's reason.
[[noreturn]] void refusalStop(const Refusal& refusal, Access access, std::string_view name,
                              StopSite site);

}  // namespace tavik
