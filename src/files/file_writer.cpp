#include "files/file_writer.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace tavik {

namespace {

// Large enough that a display file costs a system call or two.
constexpr std::size_t kBufferSize = 64 * 1024;

// The pauses between two tries at a lock another process holds: short at
// first, since runs in one directory hold the work file's lock for a moment
// only, then longer.
constexpr std::chrono::microseconds kFirstPause{100};
constexpr std::chrono::microseconds kLongestPause{20000};

// Takes the exclusive lock of `fd`, waiting at most kLockWaitSeconds while
// another process holds a lock on the file. False when the wait ran out;
// true also where the file system has no locks. The wait tries again and
// again without blocking, with a pause between tries, so that no signal, no
// timer and no signal mask decides how long it lasts.
bool lockedInTime(int fd) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(kLockWaitSeconds);
  std::chrono::microseconds pause = kFirstPause;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // refused for another reason: written as without locks
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace

FileWriter::FileWriter(int fd, std::string_view name)
    : whole_(false), fd_(fd), name_(name), buffer_(new char[kBufferSize]) {}

FileWriter::FileWriter(Descriptor directory, std::string_view entry, const struct stat* replaced,
                       std::string_view name)
    : whole_(true),
      name_(name),
      buffer_(new char[kBufferSize]),
      directory_(std::move(directory)),
      entry_(entry),
      replacing_(replaced != nullptr) {
  if (replaced != nullptr) replaced_ = *replaced;
}

FileWriter::~FileWriter() { abandon(); }

void FileWriter::start(StopSite site) {
  if (whole_) {
    const int error =
        replacement_.begin(directory_.get(), entry_.c_str(), replacing_ ? &replaced_ : nullptr);
    if (error != 0) refusalStop(Refusal::bySystem(error), Access::kWrite, name_, site);
    return;
  }
  if (!lockedInTime(fd_)) {
    fileStop(kPermissionDenied, "writing", name_,
             "another process holds the file locked and did not let it go within " +
                 std::to_string(kLockWaitSeconds) + " seconds",
             site);
  }
  // Written over from the start and cut to its new length when it is closed,
  // not emptied now: a file system may write a file that was emptied and
  // filled again to the disk when it is closed, and wait for that at the next
  // emptying, which would cost a run on a small picture more than its
  // conversion. The length is the one the lock's last holder left.
  struct stat status;
  if (fstat(fd_, &status) != 0) refusalStop(Refusal::bySystem(errno), Access::kWrite, name_, site);
  lengthBefore_ = status.st_size;
}

Failure FileWriter::write(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t room = kBufferSize - pending_;
    const std::size_t length = text.size() < room ? text.size() : room;
    std::memcpy(buffer_.get() + pending_, text.data(), length);
    pending_ += length;
    text.remove_prefix(length);
    if (pending_ == kBufferSize) {
      const Failure failure = flush();
      if (!failure.message.empty()) return failure;
    }
  }
  return {};
}

Failure FileWriter::flush() noexcept {
  const std::size_t pending = pending_;
  pending_ = 0;
  if (pending == 0) return {};
  ssize_t written;
  do {
    written = ::write(fd(), buffer_.get(), pending);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return {writeFailure(errno), errno};
  length_ += written;
  if (static_cast<std::size_t>(written) < pending) return {kDiskFull, 0};
  return {};
}

Failure FileWriter::finish() noexcept {
  if (ended_) return {};
  ended_ = true;
  Failure failure = flush();
  if (whole_) {
    if (!failure.message.empty()) {
      replacement_.abandon();
      return failure;
    }
    const int error = replacement_.commit();
    if (error != 0) return {writeFailure(error), error};
    return {};
  }
  // What was there before and lies past the new bytes goes; a stop while
  // writing leaves the bytes written so far, as an emptied file would.
  if (lengthBefore_ > length_ && ftruncate(fd_, length_) != 0 && failure.message.empty()) {
    failure = {writeFailure(errno), errno};
  }
  const int closing = fd_;
  fd_ = -1;
  if (close(closing) != 0 && errno != EINTR && failure.message.empty()) {
    failure = {kDiskFull, errno};
  }
  return failure;
}

void FileWriter::abandon() noexcept {
  if (ended_) return;
  if (whole_) {
    ended_ = true;
    replacement_.abandon();
  } else {
    finish();
  }
}

void FileWriter::stop(const Failure& failure, StopSite site) const {
  fileStop(failure.message, "writing", name_, reasonOf(failure.error), site);
}

}  // namespace tavik
