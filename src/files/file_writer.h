#pragma once
// Writing a file, a buffer at a time, in one of two ways: over from its start
// under the file's exclusive lock, cut to the bytes written when it is closed;
// or whole, to a new file beside it that the close puts in its place.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files/descriptor.h"
#include "files/file_errors.h"
#include "files/file_replacement.h"
#include "stops/fatal_stop.h"

namespace tavik {

// How long a run waits for its turn at a file that another process holds
// locked.
inline constexpr int kLockWaitSeconds = 10;

class FileWriter {
 public:
  // Writes the open regular file `fd` over from its start, and owns it;
  // `name` names it in the explanation of a stop. Nothing is written until
  // start, which takes the file's lock.
  FileWriter(int fd, std::string_view name);
  // Replaces the file `entry` of `directory` whole. `replaced` is the status
  // of the regular file there now, or null where there is none. Nothing is
  // made until start.
  FileWriter(Descriptor directory, std::string_view entry, const struct stat* replaced,
             std::string_view name);
  // Ends the writing as abandon does, if finish has not been called.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Written over: takes the file's exclusive lock, which the close releases:
  // runs in one directory share the work file, and each writes it whole, so
  // that it is always one run's and never one run's bytes over the tail of
  // another's. A file system without locks is written all the same.
  // Replaced whole: makes the new file.
  // Stops: "Permission denied" when another process holds a lock on the file
  // for more than kLockWaitSeconds, whatever signals the process blocks; as
  // the creation of a file does where the new file cannot be made.
  void start(StopSite site);

  // Buffers `text`, passing full buffers on to the system.
  Failure write(std::string_view text) noexcept;
  // Passes what is buffered on and closes the file: written over, it is cut
  // to the bytes written; replaced whole, the new file takes the old one's
  // place, or, on a failure, is removed and the old one stays as it was. A
  // close that fails after writing means the bytes may not have reached the
  // disk.
  Failure finish() noexcept;
  // The end of a run that stopped: written over, as finish (the bytes written
  // so far stay); replaced whole, the new file is removed and the old one
  // stays as it was.
  void abandon() noexcept;

  // Stops the run with `failure`, a failure of writing this file.
  [[noreturn]] void stop(const Failure& failure, StopSite site) const;

 private:
  Failure flush() noexcept;
  int fd() const { return whole_ ? replacement_.fd() : fd_; }

  bool whole_;
  int fd_ = -1;  // written over: the file, until it is closed
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pending_ = 0;  // buffer_[0, pending_) waits to be written
  // Written over: the file's length when its turn came, and the bytes
  // written to it since.
  off_t lengthBefore_ = 0;
  off_t length_ = 0;
  // Replaced whole: where, what stands there now, and the new file.
  Descriptor directory_{AT_FDCWD};
  std::string entry_;
  bool replacing_ = false;
  struct stat replaced_ {};
  FileReplacement replacement_;
  bool ended_ = false;
};

}  // namespace tavik
