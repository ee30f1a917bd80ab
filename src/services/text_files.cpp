#include "services/text_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "services/byte_block.h"

namespace tavik {

namespace {

// Large enough that a multi-megabyte source costs a few hundred system calls,
// small enough that three open files stay cheap.
constexpr std::size_t kBufferSize = 64 * 1024;

// Text values hold at most 32767 bytes; a line that reaches this length is refused.
constexpr std::size_t kLineLimit = 32767;

constexpr char kEndOfData = '\x1A';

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
//   EACCES, EPERM, EROFS, EISDIR
//                 "Path/File access error"
//   ETXTBSY, EBUSY, EAGAIN/EWOULDBLOCK
//                 "Permission denied"
//   EMFILE, ENFILE, and on creating ENOSPC, EDQUOT
//                 writing "Too many files"
//   anything else reading "File not found", writing "Path/File access error"
std::string_view openFailure(int error, bool writing, bool inDirectoryPart) {
  if (error == ENOENT) return inDirectoryPart || writing ? kPathNotFound : kFileNotFound;
  if (isOneOf(error, {ENOTDIR, ELOOP})) return kPathNotFound;
  if (error == ENAMETOOLONG) return kBadFileName;
  if (isOneOf(error, {EACCES, EPERM, EROFS, EISDIR})) return kPathFileAccessError;
  if (isHeldElsewhere(error)) return kPermissionDenied;
  if (writing) {
    if (isOneOf(error, {EMFILE, ENFILE})) return kTooManyFiles;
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

// Refused bytes: controls, the characters with a meaning on the command line
// or in wildcards, and a colon except as the drive mark in "C:NAME".
bool isBadFileName(std::string_view name) {
  for (std::size_t index = 0; index < name.size(); ++index) {
    const auto byte = static_cast<unsigned char>(name[index]);
    if (byte < 0x20) return true;
    if (std::strchr("\"+,;<=>[]|*?", byte) != nullptr) return true;
    if (byte == ':') {
      const auto first = static_cast<unsigned char>(name[0]);
      const bool isLetter = (first | 0x20) >= 'a' && (first | 0x20) <= 'z';
      if (index != 1 || !isLetter) return true;
    }
  }
  return false;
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

// The entry of the directory `directory` that `component` names: its exact
// spelling when that exists (or cannot be looked at, so that the open reports
// why), else the first entry in byte order that equals it without ASCII case.
// Only entries of that one directory are considered.
std::string entryName(int directory, const std::string& component) {
  struct stat status;
  if (fstatat(directory, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    return component;
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return component;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return component;
  }
  std::string best;
  bool found = false;
  while (const dirent* entry = readdir(entries)) {
    const std::string_view candidate = entry->d_name;
    if (equalIgnoringAsciiCase(candidate, component) && (!found || candidate < best)) {
      best = candidate;
      found = true;
    }
  }
  closedir(entries);
  return found ? best : component;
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

// Where a name leads: the directory that holds the file and the file's entry
// name in it, both resolved as far as they exist.
struct Location {
  Descriptor directory;
  std::string entry;
};

Location locate(std::string_view name, bool writing, CallSite site) {
  std::vector<std::string> components = pathComponents(name);
  Location location{Descriptor(AT_FDCWD), "."};
  if (name.front() == '/') {
    location.directory = Descriptor(open("/", kDirectoryFlags));
    if (location.directory.get() < 0) fatalStop(openFailure(errno, writing, true), site);
  }
  if (components.empty()) return location;
  for (std::size_t index = 0; index + 1 < components.size(); ++index) {
    const std::string entry = entryName(location.directory.get(), components[index]);
    Descriptor next(openat(location.directory.get(), entry.c_str(), kDirectoryFlags));
    if (next.get() < 0) fatalStop(openFailure(errno, writing, true), site);
    location.directory = std::move(next);
  }
  location.entry = entryName(location.directory.get(), components.back());
  return location;
}

}  // namespace

struct TextFiles::OpenFile {
  OpenFile(int fd, bool writing, dev_t device, ino_t inode)
      : fd(fd),
        writing(writing),
        device(device),
        inode(inode),
        buffer(new char[kBufferSize + kLinePadding]) {}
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
    if (got < 0) fatalStop(readFailure(errno), site);
    start = 0;
    end = static_cast<std::size_t>(got);
    nextNul = kNotSought;
    nextMark = kNotSought;
    if (got == 0) physicalEnd = true;
    return got > 0;
  }

  // Reading, at the start of a line: passes over the whole lines at the
  // start of the buffer that need none of the finer rules, 64 bytes at a time,
  // and returns how many; passLine takes the rest. A line qualifies when it
  // ends in this buffer with the byte after its CR in it too, holds no NUL and
  // no end-of-data byte, and is far shorter than the limit, and its CR does
  // not follow a LF of the line: a CR right after a LF ends a line only when
  // that LF ended the line before, right after its CR.
  std::size_t passSimpleLines() {
    const std::size_t limit = std::min(end > start ? end - 1 : start, plainUntil());
    constexpr std::size_t kBlock = 64;
    // A block without a CR this far from the line's start goes to passLine,
    // which measures the line exactly.
    constexpr std::size_t kFarFromStart = kLineLimit - 2 * kBlock;
    std::size_t count = 0;
    std::size_t lineStart = start;  // of the line the next CR ends
    std::uint64_t lfCarry = 0;      // bit 0: the last byte of the block before is a LF
    std::uint64_t crCarry = 0;      // bits 0-1: CRs in its last two bytes
    for (std::size_t at = start; at + kBlock <= limit; at += kBlock) {
      std::uint64_t crs = 0;
      std::uint64_t lfs = 0;
      for (std::size_t part = 0; part < kBlock / block::kSize; ++part) {
        const char* const bytes = buffer.get() + at + part * block::kSize;
        crs |= std::uint64_t{block::equalMask(bytes, '\r')} << (part * block::kSize);
        lfs |= std::uint64_t{block::equalMask(bytes, '\n')} << (part * block::kSize);
      }
      const std::uint64_t afterLf = lfs << 1 | lfCarry;
      const std::uint64_t twoAfterCr = crs << 2 | crCarry;
      if ((crs & afterLf & ~twoAfterCr) != 0) break;
      // Without a branch on whether the block has a CR: most blocks of short
      // lines have one, but not all.
      if ((crs == 0) & (at + kBlock - lineStart >= kFarFromStart)) break;
      count += block::bitCount(crs);
      const std::size_t afterLastCr = at + static_cast<std::size_t>(64 - std::countl_zero(crs | 1));
      lineStart = crs != 0 ? afterLastCr : lineStart;
      lfCarry = lfs >> 63;
      crCarry = crs >> 62;
    }
    if (count > 0) {
      // The byte after the last CR is in the buffer; a LF there belongs to it.
      start = lineStart;
      if (buffer[start] == '\n') ++start;
    }
    return count;
  }

  // Reading: the index of the first NUL or end-of-data byte from `start` on,
  // or end: the bytes before it need none of their rules.
  std::size_t plainUntil() {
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

  // Writing: passes the buffered bytes to the system. Returns the report of a
  // failure, or an empty view.
  std::string_view flush() noexcept {
    const std::size_t pending = end;
    end = 0;
    if (pending == 0) return {};
    ssize_t written;
    do {
      written = write(fd, buffer.get(), pending);
    } while (written < 0 && errno == EINTR);
    if (written < 0) return writeFailure(errno);
    if (static_cast<std::size_t>(written) < pending) return kDiskFull;
    return {};
  }

  // Flushes a file being written and closes the descriptor. Returns the report
  // of a failure, or an empty view. A close that fails after writing means the
  // bytes may not have reached the disk.
  std::string_view finish() noexcept {
    std::string_view failure = writing ? flush() : std::string_view{};
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0 && writing && errno != EINTR && failure.empty()) failure = kDiskFull;
    return failure;
  }

  int fd;
  bool writing;
  dev_t device;
  ino_t inode;
  std::unique_ptr<char[]> buffer;
  // Reading: the unread bytes are buffer[start, end). Writing: buffer[0, end)
  // waits to be written.
  std::size_t start = 0;
  std::size_t end = 0;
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

void TextFiles::openForReading(std::string_view name, int fileNumber, CallSite site) {
  if (fileNumber < 1 || fileNumber > 255 || name.empty()) fatalStop(kBadFileNameOrNumber, site);
  if (isOpen(fileNumber)) fatalStop(kFileAlreadyOpen, site);
  if (isBadFileName(name)) fatalStop(kBadFileName, site);
  try {
    const Location location = locate(name, false, site);
    Descriptor fd(
        openat(location.directory.get(), location.entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) fatalStop(openFailure(errno, false, false), site);
    struct stat status;
    if (fstat(fd.get(), &status) != 0) fatalStop(openFailure(errno, false, false), site);
    if (S_ISDIR(status.st_mode)) fatalStop(kPathFileAccessError, site);
    files_[static_cast<std::size_t>(fileNumber)] =
        std::make_unique<OpenFile>(fd.get(), false, status.st_dev, status.st_ino);
    fd.release();
  } catch (const std::bad_alloc&) {
    fatalStop(kOutOfStringSpace, site);
  }
}

void TextFiles::openForWriting(std::string_view name, int fileNumber, LastLink lastLink,
                               CallSite site) {
  if (fileNumber < 1 || fileNumber > 255 || name.empty()) fatalStop(kBadFileNameOrNumber, site);
  if (isOpen(fileNumber)) fatalStop(kFileAlreadyOpen, site);
  if (isBadFileName(name)) fatalStop(kBadFileName, site);
  try {
    const Location location = locate(name, true, site);
    // Not truncated on opening: the file may be one that is open already, whose
    // content must survive the refusal.
    const int noFollow = lastLink == LastLink::kRefuse ? O_NOFOLLOW : 0;
    Descriptor fd(openat(location.directory.get(), location.entry.c_str(),
                         O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | noFollow, 0666));
    if (fd.get() < 0) {
      // The directories are open already: a loop here is the refused link.
      if (noFollow != 0 && errno == ELOOP) fatalStop(kPathFileAccessError, site);
      fatalStop(openFailure(errno, true, false), site);
    }
    struct stat status;
    if (fstat(fd.get(), &status) != 0) fatalStop(openFailure(errno, true, false), site);
    for (const auto& file : files_) {
      if (file && file->device == status.st_dev && file->inode == status.st_ino)
        fatalStop(kFileAlreadyOpen, site);
    }
    if (S_ISREG(status.st_mode)) {
      // Runs in one directory share the work file. Each writes it whole under an
      // exclusive lock that its close releases, so the file is always one run's
      // and never one run's bytes over the tail of another's. A file system
      // without locks is written all the same.
      while (flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
      }
      if (ftruncate(fd.get(), 0) != 0) fatalStop(openFailure(errno, true, false), site);
    }
    files_[static_cast<std::size_t>(fileNumber)] =
        std::make_unique<OpenFile>(fd.get(), true, status.st_dev, status.st_ino);
    fd.release();
  } catch (const std::bad_alloc&) {
    fatalStop(kOutOfStringSpace, site);
  }
}

bool TextFiles::atEndOfFile(int fileNumber, CallSite site) {
  if (!isOpen(fileNumber)) fatalStop(kBadFileNameOrNumber, site);
  OpenFile& file = *files_[static_cast<std::size_t>(fileNumber)];
  if (file.writing) fatalStop(kBadFileMode, site);
  return file.dataEnded(site);
}

std::string TextFiles::readLine(int fileNumber, CallSite site) {
  std::string line;
  readLine(fileNumber, line, site);
  return line;
}

template <class Consume>
void TextFiles::passLine(int fileNumber, CallSite site, Consume&& consume) {
  if (!isOpen(fileNumber)) fatalStop(kBadFileNameOrNumber, site);
  OpenFile& file = *files_[static_cast<std::size_t>(fileNumber)];
  if (file.writing || file.dataEnded(site)) fatalStop(kInputPastEndOfFile, site);

  // The line's length so far, NUL bytes left out; it must stay below the limit.
  std::size_t length = 0;
  // Hands bytes of the line on in pieces without NUL bytes, refusing the line
  // once it reaches the limit.
  const auto add = [&](const char* from, const char* to) {
    while (from < to) {
      const char* const bufferStart = file.buffer.get();
      const char* const nextNul =
          bufferStart +
          file.nextOf('\0', file.nextNul, static_cast<std::size_t>(from - bufferStart));
      const char* const nul = nextNul < to ? nextNul : nullptr;
      const char* pieceEnd = nul != nullptr ? nul : to;
      const auto pieceLength = static_cast<std::size_t>(pieceEnd - from);
      if (length + pieceLength >= kLineLimit) fatalStop(kIllegalFunctionCall, site);
      consume(from, pieceLength);
      length += pieceLength;
      from = nul != nullptr ? nul + 1 : to;
    }
  };

  // Whether the byte read just before, within this line, was a LF: a CR right
  // after it is part of the line. A NUL between them counts as a byte.
  bool afterLf = false;
  for (;;) {
    if (file.start == file.end && !file.fill(site)) return;
    const char* from = file.buffer.get() + file.start;
    const char* to = file.buffer.get() + file.end;
    const auto* cr =
        static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
    const char* stop = cr != nullptr ? cr : to;
    const char* const mark = file.buffer.get() + file.nextOf(kEndOfData, file.nextMark, file.start);
    if (mark < stop) stop = mark;
    if (stop > from) {
      add(from, stop);
      afterLf = stop[-1] == '\n';
      file.start += static_cast<std::size_t>(stop - from);
    }
    if (stop == to) continue;
    if (*stop == kEndOfData) {
      file.endOfData = true;
      return;
    }
    ++file.start;  // the CR
    if (afterLf) {
      add(stop, stop + 1);
      afterLf = false;
      continue;
    }
    if (file.start == file.end && !file.fill(site)) return;
    if (file.buffer[file.start] == '\n') ++file.start;
    return;
  }
}

void TextFiles::readLine(int fileNumber, std::string& line, CallSite site) {
  line.clear();
  try {
    passLine(fileNumber, site,
             [&line](const char* bytes, std::size_t length) { line.append(bytes, length); });
  } catch (const std::bad_alloc&) {
    fatalStop(kOutOfStringSpace, site);
  }
}

std::string_view TextFiles::readLineInPlace(int fileNumber, std::string& spill, CallSite site) {
  if (isOpen(fileNumber)) {
    OpenFile& file = *files_[static_cast<std::size_t>(fileNumber)];
    // A line that ends with a CR in the buffer, with the byte after the CR in
    // it too, that holds no NUL, no end-of-data byte and no LF right before
    // its CR, is the buffer's own bytes: nearly every line of a picture.
    if (!file.writing && !file.endOfData && file.start < file.end) {
      const char* const from = file.buffer.get() + file.start;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', file.end - file.start));
      if (cr != nullptr && cr + 1 < file.buffer.get() + file.end &&
          (cr == from || cr[-1] != '\n')) {
        const auto length = static_cast<std::size_t>(cr - from);
        const std::size_t crIndex = file.start + length;
        if (length < kLineLimit && file.plainUntil() > crIndex) {
          file.start = crIndex + (cr[1] == '\n' ? 2 : 1);
          return {from, length};
        }
      }
    }
  }
  readLine(fileNumber, spill, site);
  const std::size_t length = spill.size();
  try {
    spill.append(kLinePadding, '\0');
  } catch (const std::bad_alloc&) {
    fatalStop(kOutOfStringSpace, site);
  }
  return {spill.data(), length};
}

void TextFiles::skipLine(int fileNumber, CallSite site) {
  passLine(fileNumber, site, [](const char*, std::size_t) {});
}

std::size_t TextFiles::countLines(int fileNumber, CallSite site) {
  if (!isOpen(fileNumber)) fatalStop(kBadFileNameOrNumber, site);
  OpenFile& file = *files_[static_cast<std::size_t>(fileNumber)];
  if (file.writing) fatalStop(kBadFileMode, site);
  std::size_t count = 0;
  for (;;) {
    count += file.passSimpleLines();
    if (file.dataEnded(site)) return count;
    skipLine(fileNumber, site);
    ++count;
  }
}

void TextFiles::writeText(int fileNumber, std::string_view text, CallSite site) {
  if (!isOpen(fileNumber)) fatalStop(kBadFileNameOrNumber, site);
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  if (!slot->writing) fatalStop(kBadFileMode, site);
  while (!text.empty()) {
    const std::size_t room = kBufferSize - slot->end;
    const std::size_t length = text.size() < room ? text.size() : room;
    std::memcpy(slot->buffer.get() + slot->end, text.data(), length);
    slot->end += length;
    text.remove_prefix(length);
    if (slot->end == kBufferSize) {
      const std::string_view failure = slot->flush();
      if (!failure.empty()) {
        // The file leaves the table before the stop, so nothing retries the write.
        std::unique_ptr<OpenFile> failed = std::move(slot);
        failed->finish();
        fatalStop(failure, site);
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
  const std::string_view failure = file->finish();
  if (!failure.empty()) fatalStop(failure, site);
}

void TextFiles::closeAllFiles(CallSite site) {
  std::string_view firstFailure;
  for (auto& slot : files_) {
    if (!slot) continue;
    std::unique_ptr<OpenFile> file = std::move(slot);
    const std::string_view failure = file->finish();
    if (firstFailure.empty()) firstFailure = failure;
  }
  if (!firstFailure.empty()) fatalStop(firstFailure, site);
}

void TextFiles::closeAllFilesQuietly() noexcept {
  for (auto& slot : files_) {
    if (!slot) continue;
    std::unique_ptr<OpenFile> file = std::move(slot);
    file->finish();
  }
}

}  // namespace tavik
