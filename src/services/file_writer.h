#pragma once
// Writing a file over from its start, a buffer at a time, under the file's
// exclusive lock, and cutting it to the bytes written when it is closed.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "services/fatal_stop.h"
#include "services/file_errors.h"

namespace tavik {

// How long a run waits for its turn at a file that another process holds
// locked.
inline constexpr int kLockWaitSeconds = 10;

class FileWriter {
 public:
  // Writes the open regular file `fd`, which it then owns; `name` names it
  // in the explanation of a stop. Nothing is written until takeTurn.
  FileWriter(int fd, std::string_view name);
  // Closes the file as finish does, if that has not been done.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Takes the file's exclusive lock, which the close releases: runs in one
  // directory share the work file, and each writes it whole, so that it is
  // always one run's and never one run's bytes over the tail of another's. A
  // file system without locks is written all the same.
  // Stops: "Permission denied" when another process holds a lock on the file
  // for more than kLockWaitSeconds.
  void takeTurn(CallSite site);

  // Buffers `text`, passing full buffers on to the system.
  Failure write(std::string_view text) noexcept;
  // Passes what is buffered on, cuts the file to the bytes written and closes
  // it. A close that fails after writing means the bytes may not have
  // reached the disk.
  Failure finish() noexcept;

  // Stops the run with `failure`, a failure of writing this file.
  [[noreturn]] void stop(const Failure& failure, CallSite site) const;

 private:
  Failure flush() noexcept;

  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pending_ = 0;  // buffer_[0, pending_) waits to be written
  // The file's length when its turn came, and the bytes written to it since.
  off_t lengthBefore_ = 0;
  off_t length_ = 0;
};

}  // namespace tavik
