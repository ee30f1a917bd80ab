#include "services/file_writer.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace tavik {

namespace {

// Large enough that a display file costs a system call or two.
constexpr std::size_t kBufferSize = 64 * 1024;

extern "C" void wakeTheLockWait(int) {}

// Takes the exclusive lock of `fd`, waiting at most kLockWaitSeconds while
// another process holds a lock on the file. False when the wait ran out;
// true also where the file system has no locks. The wait is a blocking
// flock that a one-shot timer cuts short, so that a run whose turn comes
// goes on at once.
bool lockedInTime(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  struct sigaction wake {};
  wake.sa_handler = wakeTheLockWait;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // not restarted: the timer's signal ends the flock
  struct sigaction previous {};
  sigaction(SIGALRM, &wake, &previous);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
  bool locked = false;
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 1;
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
    if (flock(fd, LOCK_EX) == 0) {
      locked = true;
      break;
    }
    if (errno != EINTR) {
      locked = true;  // refused for another reason: written all the same, as without locks
      break;
    }
  }
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  return locked;
}

}  // namespace

FileWriter::FileWriter(int fd, std::string_view name)
    : fd_(fd), name_(name), buffer_(new char[kBufferSize]) {}

FileWriter::~FileWriter() {
  if (fd_ >= 0) finish();
}

void FileWriter::takeTurn(CallSite site) {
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
  if (fstat(fd_, &status) != 0) openStop(errno, true, false, name_, site);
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
    written = ::write(fd_, buffer_.get(), pending);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return {writeFailure(errno), errno};
  length_ += written;
  if (static_cast<std::size_t>(written) < pending) return {kDiskFull, 0};
  return {};
}

Failure FileWriter::finish() noexcept {
  Failure failure = flush();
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

void FileWriter::stop(const Failure& failure, CallSite site) const {
  fileStop(failure.message, "writing", name_, reasonOf(failure.error), site);
}

}  // namespace tavik
