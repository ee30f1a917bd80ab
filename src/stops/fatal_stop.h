#pragma once
// The one way a run fails: an operation that cannot go on calls fatalStop, which
// unwinds to main; main writes the fatal report, closes the files and exits 1.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace tavik {

// A check that can stop the run. Its name is unique in the program and stays
// while the check does the same job; the report's address is a hash of it, so
// code can move freely. Every site is in stop_sites.h.
struct StopSite {
  std::string_view name;
};

// The address of `site` as a number: FNV-1a over its name, which the report
// writes as two halves of four hexadecimal digits.
constexpr std::uint32_t addressOf(StopSite site) {
  std::uint32_t hash = 2166136261u;
  for (const char c : site.name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// What the run was doing when it stopped, told in plain words after the
// report. The layer that stops and the layers the stop passes on its way out
// each fill in what they know (explain does, never throwing).
struct StopContext {
  std::string_view activity = {};  // "reading", "writing", "interpreting"...; static text
  std::string file = {};           // the file it was doing that with
  std::size_t line = 0;            // the line of that file, from 1; 0: none
  std::size_t position = 0;        // the byte in that line, from 1; 0: none
  std::string what = {};           // what was there, or what the system said
  std::string_view advice = {};    // what the user may do about it; static text
  // Standard output is a file of the run, which the report must not go into
  // either: it goes to standard error, before this explanation.
  bool outputRefused = false;
};

// What fatalStop throws. Derived from nothing, so that no handler for standard
// exceptions catches it by accident; only main does.
struct FatalStop {
  std::string_view message;  // one of the report texts below; static storage
  StopSite site;
  StopContext context = {};
};

// Runs `fill` on the context of a stop that is on its way out, where memory
// may have run out: a context that cannot be filled stays as it was.
template <class Fill>
void explain(FatalStop& stop, Fill&& fill) noexcept {
  try {
    fill(stop.context);
  } catch (const std::bad_alloc&) {
  }
}

// The report texts. kStopMessage is the stop after an unknown colour code.
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOverflow = "Overflow";
inline constexpr std::string_view kTypeMismatch = "Type mismatch";
inline constexpr std::string_view kOutOfStringSpace = "Out of string space";
inline constexpr std::string_view kBadFileNameOrNumber = "Bad file name or number";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kBadFileMode = "Bad file mode";
inline constexpr std::string_view kFileAlreadyOpen = "File already open";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kInputPastEndOfFile = "Input past end of file";
inline constexpr std::string_view kBadFileName = "Bad file name";
inline constexpr std::string_view kTooManyFiles = "Too many files";
inline constexpr std::string_view kPermissionDenied = "Permission denied";
inline constexpr std::string_view kPathFileAccessError = "Path/File access error";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kStopMessage = "STOP";

// Ends the run: throws FatalStop. `message` must be one of the texts above.
[[noreturn]] void fatalStop(std::string_view message, StopSite site);
// The same with what the run was doing.
[[noreturn]] void fatalStop(std::string_view message, StopContext context, StopSite site);

// A short text kept in place, without the heap: a report may be about memory
// that has run out. Appending past its capacity keeps what fits.
template <std::size_t kCapacity>
class FixedText {
 public:
  void append(std::string_view text) {
    const std::size_t length = text.size() < kCapacity - size_ ? text.size() : kCapacity - size_;
    text.copy(bytes_ + size_, length);
    size_ += length;
  }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[kCapacity];
  std::size_t size_ = 0;
};

// The address of `site` in the report: the upper half of addressOf(site) as
// four upper-case hexadecimal digits, ":", and the lower half as four more.
FixedText<9> reportAddress(StopSite site);

// What every line tavik writes on standard error starts with.
inline constexpr std::string_view kExplanationPrefix = "tavik: ";

// The line that explains a stop: "tavik: ", what the run was doing and with
// which file, line and position, and why it stopped, without a line end; cut
// short at its capacity. Made without the heap too.
inline constexpr std::size_t kExplanationCapacity = 1024;
FixedText<kExplanationCapacity> stopExplanation(const FatalStop& stop);

// The exact bytes of the report for `stop`: CR LF, the message,
// " in module MORVENT  at address ", the address, CR LF; the report after an
// unknown colour code ("STOP") is preceded by one more CR LF.
FixedText<96> fatalReport(const FatalStop& stop);

}  // namespace tavik
