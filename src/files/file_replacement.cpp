#include "files/file_replacement.h"

#include <pthread.h>
#include <stdio.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tavik {

namespace {

constexpr char kTemporaryPrefix[] = ".tavik-";
constexpr int kTemporaryLetters = 10;
// Names that another process holds already are passed over; so many in a row
// mean someone fills the directory with them on purpose.
constexpr int kNamesTried = 100;

// A name for the new file that no other replacement picks at the same time:
// the prefix and letters from the time, the process, the object and a count.
// Only a name that does not exist yet is taken (O_EXCL, or a link that fails
// where one stands), so a guess of it gains nothing.
void makeTemporaryName(char (&name)[32], const void* self) {
  static std::atomic<std::uint64_t> count{0};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t bits =
      static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec) << 30 ^
      static_cast<std::uint64_t>(getpid()) << 40 ^ reinterpret_cast<std::uintptr_t>(self) ^
      count.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u;
  // splitmix64's finish, so that neighbouring inputs give unlike names.
  bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ bits >> 27) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuv";
  std::size_t at = sizeof kTemporaryPrefix - 1;
  std::memcpy(name, kTemporaryPrefix, at);
  for (int index = 0; index < kTemporaryLetters; ++index, bits >>= 5)
    name[at++] = kLetters[bits & 31];
  name[at] = '\0';
}

// Whether `error`, from opening with O_TMPFILE, says that the file system or
// the system has no unnamed files (a system that does not know the flag
// takes it for a directory).
bool noUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOTSUP;
}

// Whether `error`, from renameat2 with RENAME_EXCHANGE, says that the file
// system or the system cannot swap two names.
bool noExchange(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

int closeFile(int fd) { return close(fd) == 0 || errno == EINTR ? 0 : errno; }

// Whether naming a file by its descriptor alone was refused once: it needs a
// privilege the process lacks, which does not come back during a run.
std::atomic<bool> emptyPathRefused{false};

// Gives the unnamed file `fd` the name `target` in `directory`.
int linkUnnamed(int fd, int directory, const char* target) {
  int error = 0;
  if (!emptyPathRefused.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", directory, target, AT_EMPTY_PATH) == 0) return 0;
    error = errno;
    if (error != ENOENT && error != EPERM && error != EINVAL) return error;
    emptyPathRefused.store(true, std::memory_order_relaxed);
  }
  // Its path under /proc needs no privilege.
  char path[40];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, path, directory, target, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Copies the file `from` whole into `to`; 0 or the error number.
int copyWhole(int from, int to) {
  char buffer[16 * 1024];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(from, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return written < 0 ? errno : ENOSPC;
      done += written;
    }
    offset += got;
  }
}

int lockOf(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool isReplacementName(std::string_view name) {
  constexpr std::string_view kPrefix = kTemporaryPrefix;
  if (name.size() != kPrefix.size() + kTemporaryLetters || !name.starts_with(kPrefix)) return false;
  for (const char c : name.substr(kPrefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'))) return false;
  }
  return true;
}

bool removeAbandonedReplacement(int directory, const char* name) noexcept {
  const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // A live replacement holds its lock while the file has this name; a run
  // that was killed holds nothing any more.
  struct stat opened {
  }, named{};
  const bool abandoned = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                         flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         sameFile(opened, named) && unlinkat(directory, name, 0) == 0;
  close(fd);
  return abandoned;
}

void FileReplacement::holdSignals() noexcept {
  if (holding_ || signalsHeld_) return;
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kEndingSignals) sigaddset(&held, signal);
  holding_ = pthread_sigmask(SIG_BLOCK, &held, &previous_) == 0;
}

void FileReplacement::releaseSignals() noexcept {
  if (!holding_) return;
  holding_ = false;
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int FileReplacement::makeNamed(mode_t mode) noexcept {
  int error = EEXIST;
  for (int tries = 0; tries < kNamesTried && error == EEXIST; ++tries) {
    makeTemporaryName(temporary_, this);
    fd_ = openat(directory_, temporary_,
                 O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
    if (fd_ < 0) {
      error = errno;
      continue;
    }
    // Locked once made: a cleaner that took the lock first may have removed
    // the name meanwhile, and another name is made then.
    struct stat opened {
    }, named{};
    error = lockOf(fd_);
    if (error == 0 && (fstat(fd_, &opened) != 0 ||
                       fstatat(directory_, temporary_, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                       !sameFile(opened, named))) {
      error = EEXIST;
    }
    if (error != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  named_ = fd_ >= 0;
  return error;
}

int FileReplacement::begin(int directory, const char* entry, const struct stat* replaced,
                           ReplacementFeatures features, mode_t withheld) noexcept {
  abandon();
  const std::size_t length = std::strlen(entry);
  if (length == 0 || length > NAME_MAX) return length == 0 ? ENOENT : ENAMETOOLONG;
  std::memcpy(entry_, entry, length + 1);
  directory_ = directory;
  replacing_ = replaced != nullptr;
  exchange_ = features.exchange;
  signalsHeld_ = features.signalsHeld;
  newNameOnly_ = features.newNameOnly;
  const mode_t mode = 0666 & ~withheld;
  int error = EOPNOTSUPP;
  if (features.unnamedFiles) {
    fd_ = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
    error = fd_ >= 0 ? 0 : errno;
  }
  if (error != 0 && noUnnamedFiles(error)) {
    holdSignals();
    error = makeNamed(mode);
    if (error != 0) releaseSignals();
  }
  if (error != 0) {
    fd_ = -1;
    return error;
  }
  if (replaced != nullptr) {
    // Kept where the system allows it; a file that cannot keep them is written all the same.
    if (replaced->st_uid != geteuid() || replaced->st_gid != getegid()) {
      if (fchown(fd_, replaced->st_uid, replaced->st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(fd_, static_cast<uid_t>(-1), replaced->st_gid);
      }
    }
    fchmod(fd_, replaced->st_mode & 0777 & ~withheld);
  }
  return 0;
}

int FileReplacement::commit() noexcept {
  if (fd_ < 0) return EBADF;
  int error = 0;
  if (!named_) {
    // Where nothing stands at the entry, the unnamed file takes it at once.
    if (!replacing_) {
      error = linkUnnamed(fd_, directory_, entry_);
      if (error == 0) {
        error = closeFile(fd_);
        fd_ = -1;
        if (error != 0) unlinkat(directory_, entry_, 0);
        return error;
      }
      if (error != EEXIST || newNameOnly_) {
        abandon();
        return error;
      }
      replacing_ = true;  // a file came under the name meanwhile
    }
    holdSignals();
    error = lockOf(fd_);
    for (int tries = 0; tries < kNamesTried && error == 0; ++tries) {
      makeTemporaryName(temporary_, this);
      error = linkUnnamed(fd_, directory_, temporary_);
      if (error != EEXIST) break;
      error = 0;
    }
    if (error == 0) {
      named_ = true;
    } else {
      // No way to name the unnamed file: its bytes go to a named one.
      const int unnamed = fd_;
      fd_ = -1;
      struct stat status {};
      error = fstat(unnamed, &status) != 0 ? errno : makeNamed(0600);
      if (error == 0) {
        fchmod(fd_, status.st_mode & 0777);
        error = copyWhole(unnamed, fd_);
      }
      close(unnamed);
    }
    if (error != 0) {
      abandon();
      return error;
    }
  }
  error = closeKeepingLock();
  if (error == 0) error = putInPlace();
  if (error != 0) {
    abandon();
    return error;
  }
  named_ = false;
  releaseLock();
  releaseSignals();
  return 0;
}

int FileReplacement::closeKeepingLock() noexcept {
  // The lock belongs to the open file, which a second descriptor keeps open.
  lock_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  const int error = closeFile(fd_);
  fd_ = -1;
  return error;
}

void FileReplacement::releaseLock() noexcept {
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

int FileReplacement::putInPlace() noexcept {
  if (replacing_ && exchange_) {
    if (renameat2(directory_, temporary_, directory_, entry_, RENAME_EXCHANGE) == 0) {
      // The old file has the new one's name now; a cleaner may have taken it
      // already, as nobody holds it.
      if (unlinkat(directory_, temporary_, 0) == 0 || errno == ENOENT) return 0;
      // Something that cannot go so stood at the entry by then, a directory
      // say: it is given its name back.
      const int error = errno;
      renameat2(directory_, temporary_, directory_, entry_, RENAME_EXCHANGE);
      return error;
    }
    // Nothing to swap with any more, or no way to swap: a plain rename.
    const int error = errno;
    if (error != ENOENT && !noExchange(error)) return error;
  }
  if (!replacing_ && newNameOnly_) {
    if (renameat2(directory_, temporary_, directory_, entry_, RENAME_NOREPLACE) == 0) return 0;
    // Where the system cannot refuse a name that stands, a plain rename.
    if (!noExchange(errno)) return errno;
  }
  return renameat(directory_, temporary_, directory_, entry_) == 0 ? 0 : errno;
}

void FileReplacement::abandon() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (named_) unlinkat(directory_, temporary_, 0);
  named_ = false;
  releaseLock();
  releaseSignals();
}

}  // namespace tavik
