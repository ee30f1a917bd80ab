#include "services/text_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/byte_block.h"
#include "services/file_names.h"

namespace tavik {

namespace {

// Large enough that a multi-megabyte source costs a few hundred system calls,
// small enough that three open files stay cheap.
constexpr std::size_t kBufferSize = 64 * 1024;

// Text values hold at most 32767 bytes; a line that reaches this length is refused.
constexpr std::size_t kLineLimit = 32767;

constexpr char kEndOfData = '\x1A';

// How long a run waits for its turn at a file another process holds locked.
constexpr int kLockWaitSeconds = 10;

// Directories on the way to a file are held only to look names up in them, so
// search permission is all they need where the system allows that.
#if defined(O_PATH)
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A file descriptor closed when it goes out of scope (AT_FDCWD is never closed).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_;
};

bool isOneOf(int error, std::initializer_list<int> errors) {
  for (const int e : errors) {
    if (error == e) return true;
  }
  return false;
}

// Access refused because the file is busy or held by someone else: there is no
// share locking on this system, so these are the nearest the kernel reports.
bool isHeldElsewhere(int error) { return isOneOf(error, {ETXTBSY, EBUSY, EAGAIN, EWOULDBLOCK}); }

// The report for a failed open, from errno and where in the name it failed.
//
//   ENOENT        on a directory of the path: "Path not found";
//                 on the file itself: reading "File not found", writing (which
//                 creates a missing file) "Path not found"
//   ENOTDIR       a directory of the path is a file: "Path not found"
//   ELOOP         too many symbolic links on the way: "Path not found"
//   ENAMETOOLONG  "Bad file name"
//   EACCES, EPERM, EROFS, EISDIR, ENXIO
//                 "Path/File access error"
//   ETXTBSY, EBUSY, EAGAIN/EWOULDBLOCK
//                 "Permission denied"
//   EMFILE, ENFILE
//                 "Too many files": the file may well be there
//   on creating ENOSPC, EDQUOT
//                 writing "Too many files"
//   anything else reading "File not found", writing "Path/File access error"
std::string_view openFailure(int error, bool writing, bool inDirectoryPart) {
  if (error == ENOENT) return inDirectoryPart || writing ? kPathNotFound : kFileNotFound;
  if (isOneOf(error, {ENOTDIR, ELOOP})) return kPathNotFound;
  if (error == ENAMETOOLONG) return kBadFileName;
  if (isOneOf(error, {EACCES, EPERM, EROFS, EISDIR, ENXIO})) return kPathFileAccessError;
  if (isHeldElsewhere(error)) return kPermissionDenied;
  if (isOneOf(error, {EMFILE, ENFILE})) return kTooManyFiles;
  if (writing) {
    if (!inDirectoryPart && isOneOf(error, {ENOSPC, EDQUOT})) return kTooManyFiles;
    return kPathFileAccessError;
  }
  return kFileNotFound;
}

// The report for a read the system refuses.
std::string_view readFailure(int error) {
  return isHeldElsewhere(error) ? kPermissionDenied : kPathFileAccessError;
}

// The report for a write the system refuses; a short write is "Disk full" too.
std::string_view writeFailure(int error) {
  if (isOneOf(error, {ENOSPC, EFBIG, EDQUOT})) return kDiskFull;
  return isHeldElsewhere(error) ? kPermissionDenied : kPathFileAccessError;
}

// What a failed operation on a file tells: its report, and the system's error
// number (0 for a write the disk took only in part).
struct Failure {
  std::string_view message;  // empty: no failure
  int error = 0;
};

// The system's reason for `error`, in words.
std::string reasonOf(int error) {
  return error != 0 ? std::strerror(error) : "the disk took fewer bytes than were written";
}

// Stops the run with `message`, saying what it was doing with the file `name`
// and why that failed.
[[noreturn]] void fileStop(std::string_view message, std::string_view activity,
                           std::string_view name, std::string what, CallSite site) {
  fatalStop(message, StopContext{activity, std::string(name), 0, 0, std::move(what)}, site);
}

[[noreturn]] void openStop(int error, bool writing, bool inDirectoryPart, std::string_view name,
                           CallSite site) {
  fileStop(openFailure(error, writing, inDirectoryPart), writing ? "writing" : "reading", name,
           reasonOf(error), site);
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    auto x = static_cast<unsigned char>(a[index]);
    auto y = static_cast<unsigned char>(b[index]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 0x20);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 0x20);
    if (x != y) return false;
  }
  return true;
}

// Whether `directory` holds an entry `name` (a link counts as itself).
bool hasEntry(int directory, const std::string& name) {
  struct stat status;
  return fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entries of `directory` that equal `component` with ASCII letters
// compared without case, in byte order; none when it cannot be listed.
std::vector<std::string> entriesLike(int directory, std::string_view component) {
  std::vector<std::string> entries;
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return entries;
  DIR* stream = fdopendir(listing);
  if (stream == nullptr) {
    close(listing);
    return entries;
  }
  while (const dirent* entry = readdir(stream)) {
    if (equalIgnoringAsciiCase(entry->d_name, component)) entries.emplace_back(entry->d_name);
  }
  closedir(stream);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The components of `name` that lead somewhere: empty ones and "." are passed over.
std::vector<std::string> pathComponents(std::string_view name) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (!component.empty() && component != ".") components.emplace_back(component);
    start = end + 1;
  }
  return components;
}

// Where a name leads: the directory that holds the file, the file's entry name
// in it, and the path by which it was found, each component as it stands in
// its directory.
struct Location {
  Descriptor directory;
  std::string entry;
  std::string path;
};

// The candidates a component is looked up by, in order: as typed, as the
// program spells it, then every entry of `directory` that equals it without
// ASCII case, in byte order. `accept` is called on each in turn until it
// takes one; returns whether one was taken.
template <class Accept>
bool tryCandidates(int directory, const std::string& typed, const std::string& spelled,
                   Accept&& accept) {
  if (accept(typed)) return true;
  if (spelled != typed && accept(spelled)) return true;
  for (const std::string& entry : entriesLike(directory, typed)) {
    if (entry != typed && entry != spelled && accept(entry)) return true;
  }
  return false;
}

// A search of the candidates of a name's components for the first whose rest
// resolves. Where a directory was found not to lead to the rest of the path,
// it is not searched again, so a tree of many like-named directories costs
// one search of each directory, not one of each way to it.
class NameSearch {
 public:
  NameSearch(const std::vector<std::string>& typed, const std::vector<std::string>& spelled)
      : typed_(typed), spelled_(spelled) {}

  // Whether the components from `index` on resolve below `directory`; if so,
  // `found` holds where the last one leads and `path` the components taken.
  bool resolve(Descriptor& directory, std::size_t index, Location& found,
               std::vector<std::string>& path) {
    const bool last = index + 1 == typed_.size();
    return tryCandidates(
        directory.get(), typed_[index], spelled_[index], [&](const std::string& name) {
          if (last) {
            if (!hasEntry(directory.get(), name)) return false;
            found.directory = std::move(directory);
            found.entry = name;
            path.push_back(name);
            return true;
          }
          Descriptor next(openat(directory.get(), name.c_str(), kDirectoryFlags));
          struct stat status;
          if (next.get() < 0 || fstat(next.get(), &status) != 0) return false;
          const DeadEnd deadEnd{status.st_dev, status.st_ino, index + 1};
          if (std::find(deadEnds_.begin(), deadEnds_.end(), deadEnd) != deadEnds_.end())
            return false;
          path.push_back(name);
          if (resolve(next, index + 1, found, path)) return true;
          path.pop_back();
          deadEnds_.push_back(deadEnd);
          return false;
        });
  }

 private:
  struct DeadEnd {
    dev_t device;
    ino_t inode;
    std::size_t index;
    friend bool operator==(const DeadEnd&, const DeadEnd&) = default;
  };
  const std::vector<std::string>& typed_;
  const std::vector<std::string>& spelled_;
  std::vector<DeadEnd> deadEnds_;
};

std::string joinedPath(bool absolute, const std::vector<std::string>& components) {
  std::string path = absolute ? "/" : "";
  for (std::size_t index = 0; index < components.size(); ++index) {
    if (index > 0) path += '/';
    path += components[index];
  }
  return path;
}

// Where `name` leads. Reading, the first candidates below which the rest of
// the path resolves are taken; where none does, and when writing, the walk
// along the first candidate of each component that exists, which stops the
// run where a directory cannot be opened and otherwise leads to an entry that
// the open then reports on.
Location locate(TypedName name, bool writing, CallSite site) {
  const std::vector<std::string> typed = pathComponents(name.typed);
  const std::vector<std::string> spelled = pathComponents(name.spelled);
  const bool absolute = name.spelled.front() == '/';
  Descriptor start(AT_FDCWD);
  if (absolute) {
    start = Descriptor(open("/", kDirectoryFlags));
    if (start.get() < 0) openStop(errno, writing, true, name.spelled, site);
  }
  if (spelled.empty()) return {std::move(start), ".", absolute ? "/" : "."};
  std::vector<std::string> path;
  if (!writing && typed.size() == spelled.size()) {
    Location found{Descriptor(AT_FDCWD), {}, {}};
    Descriptor directory(start.get() == AT_FDCWD ? AT_FDCWD : dup(start.get()));
    if (NameSearch(typed, spelled).resolve(directory, 0, found, path)) {
      found.path = joinedPath(absolute, path);
      return found;
    }
    path.clear();
  }
  const std::vector<std::string>& first = typed.size() == spelled.size() ? typed : spelled;
  Location location{std::move(start), {}, {}};
  for (std::size_t index = 0; index < spelled.size(); ++index) {
    // A candidate that cannot be looked at counts as there, so that the open
    // says why.
    std::string entry = first[index];
    tryCandidates(
        location.directory.get(), first[index], spelled[index], [&](const std::string& candidate) {
          struct stat status;
          if (fstatat(location.directory.get(), candidate.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
                  0 &&
              errno == ENOENT) {
            return false;
          }
          entry = candidate;
          return true;
        });
    path.push_back(entry);
    if (index + 1 == spelled.size()) {
      location.entry = entry;
      break;
    }
    Descriptor next(openat(location.directory.get(), entry.c_str(), kDirectoryFlags));
    if (next.get() < 0) openStop(errno, writing, true, name.spelled, site);
    location.directory = std::move(next);
  }
  location.path = joinedPath(absolute, path);
  return location;
}

// What stands under a name that is neither a regular file nor a directory,
// in words; empty for those two and for a link.
std::string_view otherKindOf(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode)) return {};
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string notRegular(std::string_view kind) {
  return "the name leads to " + std::string(kind) + ", which is not a regular file";
}

std::string_view activityOf(bool writing) { return writing ? "writing" : "reading"; }

// Stops the run where `location` holds something that is neither a regular
// file nor a directory, before anything opens it: a FIFO would hold the open
// until another process came, a device could be read or written for ever. A
// name that does not exist yet, a directory and, where `refuseLink`, a link
// go on to the open, which reports on them.
void refuseOtherKinds(const Location& location, bool writing, bool refuseLink,
                      std::string_view name, CallSite site) {
  struct stat status;
  const int flags = refuseLink ? AT_SYMLINK_NOFOLLOW : 0;
  if (fstatat(location.directory.get(), location.entry.c_str(), &status, flags) != 0) return;
  const std::string_view kind = otherKindOf(status.st_mode);
  if (!kind.empty())
    fileStop(kPathFileAccessError, activityOf(writing), name, notRegular(kind), site);
}

// The status of the file just opened as `fd`, which must be a regular file;
// it is made blocking again, as files are read and written. Stops with
// "Path/File access error" for anything else, which came under the name
// after refuseOtherKinds looked.
struct stat regularFileStatus(int fd, bool writing, std::string_view name, CallSite site) {
  struct stat status;
  if (fstat(fd, &status) != 0) openStop(errno, writing, false, name, site);
  if (S_ISDIR(status.st_mode)) {
    fileStop(kPathFileAccessError, activityOf(writing), name, reasonOf(EISDIR), site);
  }
  if (!S_ISREG(status.st_mode)) {
    fileStop(kPathFileAccessError, activityOf(writing), name,
             notRegular(otherKindOf(status.st_mode)), site);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    openStop(errno, writing, false, name, site);
  }
  return status;
}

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

struct TextFiles::OpenFile {
  OpenFile(int fd, bool writing, dev_t device, ino_t inode, std::string_view name, std::string path)
      : fd(fd),
        writing(writing),
        name(name),
        path(std::move(path)),
        device(device),
        inode(inode),
        buffer(new char[kBufferSize + PaddedText::kPadding]) {
    // The padding after the buffer makes each line in it a PaddedText.
    std::memset(buffer.get() + kBufferSize, 0, PaddedText::kPadding);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }

  // Reading: makes the next bytes available. False at the physical end.
  bool fill(CallSite site) {
    if (physicalEnd) return false;
    ssize_t got;
    do {
      got = read(fd, buffer.get(), kBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) fileStop(readFailure(errno), "reading", name, reasonOf(errno), site);
    start = 0;
    end = static_cast<std::size_t>(got);
    nextNul = kNotSought;
    nextMark = kNotSought;
    if (got == 0) physicalEnd = true;
    return got > 0;
  }

  // Reading: frames the next line, the data not having ended. A line that lies
  // whole in the buffer, with the byte after its CR there too, holding no NUL,
  // no end-of-data byte and no LF right before its CR, and far below the
  // limit, as nearly every line does, is returned as a view into the buffer.
  // Any other line goes to consume(bytes, length) in pieces, NUL bytes left
  // out, and the view returned has no data.
  template <class Consume>
  std::string_view frameLine(CallSite site, Consume&& consume) {
    if (start < end) {
      const char* const from = buffer.get() + start;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', end - start));
      if (cr != nullptr && cr + 1 < buffer.get() + end && (cr == from || cr[-1] != '\n')) {
        const auto length = static_cast<std::size_t>(cr - from);
        if (length < kLineLimit && firstNulOrEndMark() > start + length) {
          start += length + (cr[1] == '\n' ? 2 : 1);
          return {from, length};
        }
      }
    }
    frameInPieces(site, consume);
    return {};
  }

  // Reading: the general case of frameLine.
  template <class Consume>
  void frameInPieces(CallSite site, Consume&& consume) {
    // The line's length so far, NUL bytes left out; it must stay below the limit.
    std::size_t length = 0;
    // Hands bytes of the line on in pieces without NUL bytes, refusing the line
    // once it reaches the limit.
    const auto add = [&](const char* from, const char* to) {
      while (from < to) {
        const char* const bufferStart = buffer.get();
        const char* const nul =
            bufferStart + nextOf('\0', nextNul, static_cast<std::size_t>(from - bufferStart));
        const char* const pieceEnd = nul < to ? nul : to;
        const auto pieceLength = static_cast<std::size_t>(pieceEnd - from);
        if (length + pieceLength >= kLineLimit) {
          fileStop(kIllegalFunctionCall, "reading", name, "a line of 32767 bytes or more", site);
        }
        consume(from, pieceLength);
        length += pieceLength;
        from = nul < to ? nul + 1 : to;
      }
    };

    // Whether the byte read just before, within this line, was a LF: a CR right
    // after it is part of the line. A NUL between them counts as a byte.
    bool afterLf = false;
    for (;;) {
      if (start == end && !fill(site)) return;
      const char* from = buffer.get() + start;
      const char* to = buffer.get() + end;
      const auto* cr =
          static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
      const char* stop = cr != nullptr ? cr : to;
      const char* const mark = buffer.get() + nextOf(kEndOfData, nextMark, start);
      if (mark < stop) stop = mark;
      if (stop > from) {
        add(from, stop);
        afterLf = stop[-1] == '\n';
        start += static_cast<std::size_t>(stop - from);
      }
      if (stop == to) continue;
      if (*stop == kEndOfData) {
        endOfData = true;
        return;
      }
      ++start;  // the CR
      if (afterLf) {
        add(stop, stop + 1);
        afterLf = false;
        continue;
      }
      if (start == end && !fill(site)) return;
      if (buffer[start] == '\n') ++start;
      return;
    }
  }

  // Reading: the index of the first NUL or end-of-data byte from `start` on,
  // or end.
  std::size_t firstNulOrEndMark() {
    return std::min(nextOf('\0', nextNul, start), nextOf(kEndOfData, nextMark, start));
  }

  // Reading: the index of the first `byte` in buffer[from, end), or end.
  // `next` keeps the answer for the buffer, so that a buffer of many lines is
  // searched once for each byte, not once for each line.
  std::size_t nextOf(char byte, std::size_t& next, std::size_t from) {
    if (next == kNotSought || next < from) {
      const auto* found =
          static_cast<const char*>(std::memchr(buffer.get() + from, byte, end - from));
      next = found != nullptr ? static_cast<std::size_t>(found - buffer.get()) : end;
    }
    return next;
  }

  // Reading: the end of the data has been met. Consumes nothing.
  bool dataEnded(CallSite site) {
    if (endOfData) return true;
    if (start == end && !fill(site)) {
      endOfData = true;
    } else if (buffer[start] == kEndOfData) {
      endOfData = true;
    }
    return endOfData;
  }

  // Writing: passes the buffered bytes to the system.
  Failure flush() noexcept {
    const std::size_t pending = end;
    end = 0;
    if (pending == 0) return {};
    ssize_t written;
    do {
      written = write(fd, buffer.get(), pending);
    } while (written < 0 && errno == EINTR);
    if (written < 0) return {writeFailure(errno), errno};
    length += written;
    if (static_cast<std::size_t>(written) < pending) return {kDiskFull, 0};
    return {};
  }

  // Flushes a file being written and closes the descriptor. A close that fails
  // after writing means the bytes may not have reached the disk.
  Failure finish() noexcept {
    Failure failure = writing ? flush() : Failure{};
    // What was there before and lies past the new bytes goes; a stop while
    // writing leaves the bytes written so far, as an emptied file would.
    if (writing && lengthBefore > length && ftruncate(fd, length) != 0 && failure.message.empty()) {
      failure = {writeFailure(errno), errno};
    }
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0 && writing && errno != EINTR && failure.message.empty()) {
      failure = {kDiskFull, errno};
    }
    return failure;
  }

  // Stops the run with a failure of writing this file.
  [[noreturn]] void writeStop(const Failure& failure, CallSite site) const {
    fileStop(failure.message, "writing", name, reasonOf(failure.error), site);
  }

  int fd;
  bool writing;
  std::string name;  // as the program opened it, for the explanation of a stop
  std::string path;  // as it was found: each component as its directory holds it
  dev_t device;
  ino_t inode;
  std::unique_ptr<char[]> buffer;
  // Reading: the unread bytes are buffer[start, end). Writing: buffer[0, end)
  // waits to be written.
  std::size_t start = 0;
  std::size_t end = 0;
  // Writing: the file's length when it was opened (0 for one that is not a
  // regular file), and the bytes written to it since.
  off_t lengthBefore = 0;
  off_t length = 0;
  bool physicalEnd = false;
  bool endOfData = false;
  // Reading: where the next NUL and the next end-of-data byte lie (nextOf).
  static constexpr std::size_t kNotSought = ~std::size_t{0};
  std::size_t nextNul = kNotSought;
  std::size_t nextMark = kNotSought;
};

TextFiles::TextFiles() = default;

TextFiles::~TextFiles() { closeAllFilesQuietly(); }

bool TextFiles::isOpen(int fileNumber) const {
  return fileNumber >= 1 && fileNumber <= 255 && files_[static_cast<std::size_t>(fileNumber)];
}

void TextFiles::openForReading(TypedName name, int fileNumber, CallSite site) {
  checkOpening(name.spelled, fileNumber, "reading", site);
  const Location location = locate(name, false, site);
  refuseOtherKinds(location, false, false, name.spelled, site);
  // Not blocking, so that a FIFO that came under the name after the check
  // cannot hold the open until someone writes to it.
  Descriptor fd(openat(location.directory.get(), location.entry.c_str(),
                       O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) openStop(errno, false, false, name.spelled, site);
  const struct stat status = regularFileStatus(fd.get(), false, name.spelled, site);
  files_[static_cast<std::size_t>(fileNumber)] = std::make_unique<OpenFile>(
      fd.get(), false, status.st_dev, status.st_ino, name.spelled, location.path);
  fd.release();
}

void TextFiles::openForWriting(std::string_view name, int fileNumber, LastLink lastLink,
                               CallSite site) {
  checkOpening(name, fileNumber, "writing", site);
  const Location location = locate(TypedName{name, name}, true, site);
  refuseOtherKinds(location, true, lastLink == LastLink::kRefuse, name, site);
  // Not truncated on opening: the file may be one that is open already, whose
  // content must survive the refusal. Not blocking, so that a FIFO that came
  // under the name after the check is refused at once instead of waiting for
  // a reader.
  const int noFollow = lastLink == LastLink::kRefuse ? O_NOFOLLOW : 0;
  Descriptor fd(openat(location.directory.get(), location.entry.c_str(),
                       O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow, 0666));
  if (fd.get() < 0) {
    // The directories are open already: a loop here is the refused link.
    if (noFollow != 0 && errno == ELOOP) {
      fileStop(kPathFileAccessError, "writing", name,
               "a symbolic link stands under its name, and it is not followed", site);
    }
    if (errno == ENXIO) fileStop(kPathFileAccessError, "writing", name, notRegular("a FIFO"), site);
    openStop(errno, true, false, name, site);
  }
  struct stat status = regularFileStatus(fd.get(), true, name, site);
  for (const auto& file : files_) {
    if (file && file->device == status.st_dev && file->inode == status.st_ino) {
      fileStop(kFileAlreadyOpen, "writing", name, "the same file is open as " + file->name, site);
    }
  }
  auto file =
      std::make_unique<OpenFile>(fd.get(), true, status.st_dev, status.st_ino, name, location.path);
  fd.release();
  // Runs in one directory share the work file. Each writes it whole under an
  // exclusive lock that its close releases, so the file is always one run's
  // and never one run's bytes over the tail of another's. A file system
  // without locks is written all the same.
  if (!lockedInTime(file->fd)) {
    fileStop(kPermissionDenied, "writing", name,
             "another process holds the file locked and did not let it go within " +
                 std::to_string(kLockWaitSeconds) + " seconds",
             site);
  }
  // Written over from the start and cut to its new length when it is closed,
  // not emptied now: a file system may write a file that was emptied and
  // filled again to the disk when it is closed, and wait for that at the next
  // emptying, which would cost a run on a small picture more than its
  // conversion. The length is the one the lock's last holder left.
  if (fstat(file->fd, &status) != 0) openStop(errno, true, false, name, site);
  file->lengthBefore = status.st_size;
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

std::string TextFiles::pathFound(int fileNumber) const {
  return isOpen(fileNumber) ? files_[static_cast<std::size_t>(fileNumber)]->path : std::string();
}

void TextFiles::checkOpening(std::string_view name, int fileNumber, std::string_view activity,
                             CallSite site) const {
  const auto stop = [&](std::string_view message, std::string what) {
    fileStop(message, activity, name, std::move(what), site);
  };
  if (fileNumber < 1 || fileNumber > 255) stop(kBadFileNameOrNumber, "no such file number");
  if (name.empty()) stop(kBadFileNameOrNumber, "an empty name");
  if (isOpen(fileNumber)) {
    stop(kFileAlreadyOpen,
         "its file number is taken by " + files_[static_cast<std::size_t>(fileNumber)]->name);
  }
  if (isBadFileName(name)) {
    stop(kBadFileName,
         "a name may hold no control character, none of \"+,;<=>[]|*?, and a colon only after "
         "a drive letter");
  }
}

TextFiles::OpenFile& TextFiles::openFile(int fileNumber, CallSite site) {
  if (!isOpen(fileNumber)) {
    fatalStop(kBadFileNameOrNumber, StopContext{{}, {}, 0, 0, "no file is open as that number"},
              site);
  }
  return *files_[static_cast<std::size_t>(fileNumber)];
}

PaddedText TextFiles::readLine(int fileNumber, PaddedBuffer& spill, CallSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (file.writing || file.dataEnded(site)) {
    fileStop(kInputPastEndOfFile, "reading", file.name,
             file.writing ? "the file is open for writing"
                          : "its data ended before the lines counted in it: the file changed",
             site);
  }
  spill.clear();
  const std::string_view whole = file.frameLine(
      site, [&spill](const char* bytes, std::size_t length) { spill.append(bytes, length); });
  // The read buffer's spare bytes after its end pad a line that lies in it.
  if (whole.data() != nullptr) return {whole.data(), whole.size()};
  return spill.pad();
}

std::size_t TextFiles::countLines(int fileNumber, CallSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (file.writing) fileStop(kBadFileMode, "reading", file.name, "it is open for writing", site);
  std::size_t count = 0;
  try {
    for (; !file.dataEnded(site); ++count) file.frameLine(site, [](const char*, std::size_t) {});
  } catch (FatalStop& stop) {
    explain(stop, [count](StopContext& context) { context.line = count + 1; });
    throw;
  }
  return count;
}

void TextFiles::writeText(int fileNumber, std::string_view text, CallSite site) {
  openFile(fileNumber, site);
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  if (!slot->writing) {
    fileStop(kBadFileMode, "writing", slot->name, "it is open for reading", site);
  }
  while (!text.empty()) {
    const std::size_t room = kBufferSize - slot->end;
    const std::size_t length = text.size() < room ? text.size() : room;
    std::memcpy(slot->buffer.get() + slot->end, text.data(), length);
    slot->end += length;
    text.remove_prefix(length);
    if (slot->end == kBufferSize) {
      const Failure failure = slot->flush();
      if (!failure.message.empty()) {
        // The file leaves the table before the stop, so nothing retries the write.
        std::unique_ptr<OpenFile> failed = std::move(slot);
        failed->finish();
        failed->writeStop(failure, site);
      }
    }
  }
}

void TextFiles::writeLine(int fileNumber, std::string_view text, CallSite site) {
  writeText(fileNumber, text, site);
  writeText(fileNumber, "\r\n", site);
}

void TextFiles::closeFile(int fileNumber, CallSite site) {
  if (!isOpen(fileNumber)) return;
  std::unique_ptr<OpenFile> file = std::move(files_[static_cast<std::size_t>(fileNumber)]);
  const Failure failure = file->finish();
  if (!failure.message.empty()) file->writeStop(failure, site);
}

void TextFiles::closeAllFiles(CallSite site) {
  std::unique_ptr<OpenFile> firstFailed;
  Failure firstFailure;
  for (auto& slot : files_) {
    if (!slot) continue;
    std::unique_ptr<OpenFile> file = std::move(slot);
    const Failure failure = file->finish();
    if (firstFailure.message.empty() && !failure.message.empty()) {
      firstFailure = failure;
      firstFailed = std::move(file);
    }
  }
  if (firstFailed) firstFailed->writeStop(firstFailure, site);
}

void TextFiles::closeAllFilesQuietly() noexcept {
  for (auto& slot : files_) {
    if (!slot) continue;
    std::unique_ptr<OpenFile> file = std::move(slot);
    file->finish();
  }
}

}  // namespace tavik
