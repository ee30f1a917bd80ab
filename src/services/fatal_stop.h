#pragma once
// The one way a run fails: an operation that cannot go on calls fatalStop, which
// unwinds to main; main writes the fatal report, closes the files and exits 1.

#include <cstddef>
#include <string_view>

namespace tavik {

// The place in the program's source whose operation failed; the report's address
// is made from it. Default arguments take the caller's file and line.
struct CallSite {  // clang 14 + libstdc++ 12 lack std::source_location
  const char* file;
  int line;
  static constexpr CallSite here(const char* f = __builtin_FILE(), int l = __builtin_LINE()) {
    return {f, l};
  }
};

// What fatalStop throws. Derived from nothing, so that no handler for standard
// exceptions catches it by accident; only main does.
struct FatalStop {
  std::string_view message;  // one of the report texts below; static storage
  CallSite site;
};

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
[[noreturn]] void fatalStop(std::string_view message, CallSite site = CallSite::here());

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

// The address of a call site: four upper-case hexadecimal digits naming the
// source file (a hash of its base name, so it is the same in every build
// directory), ":", and the line number as four hexadecimal digits.
FixedText<9> reportAddress(CallSite site);

// The exact bytes of the report for `stop`: CR LF, the message,
// " in module MORVENT  at address ", the address, CR LF; the report after an
// unknown colour code ("STOP") is preceded by one more CR LF.
FixedText<96> fatalReport(const FatalStop& stop);

}  // namespace tavik
