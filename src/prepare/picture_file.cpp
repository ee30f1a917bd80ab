#include "prepare/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/pc_text.h"
#include "common/write_all.h"
#include "services/descriptor.h"
#include "services/file_replacement.h"

namespace tavik {

namespace {

constexpr std::size_t kBlockSize = 1 << 16;
constexpr std::string_view kCommentId = "COMNT";

[[noreturn]] void failWith(const std::string& path, int error) {
  throw FileFailure{path, std::strerror(error)};
}

constexpr const char* kNotRegular = "Is not a regular file";
constexpr const char* kSymbolicLink = "Is a symbolic link, which is not followed";

// The reason a page cannot be opened at `entry` of `directory` for `error`:
// the system's, or what stands at the name when the opening refused to follow
// or to wait.
std::string refusalOf(int directory, const std::string& entry, int error) {
  struct stat status {};
  if ((error == ELOOP || error == ENXIO) &&
      fstatat(directory, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode)) return kSymbolicLink;
    if (!S_ISREG(status.st_mode)) return kNotRegular;
  }
  return std::strerror(error);
}

int littleEndian16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Reads up to `size` bytes at `offset`; fewer only at the file's end.
std::string readAt(int descriptor, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        pread(descriptor, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool readSauce(std::string_view tail, Sauce& sauce) {
  if (tail.size() != kSauceSize || tail.substr(0, 5) != "SAUCE") return false;
  const int dataType = static_cast<unsigned char>(tail[94]);
  const int fileType = static_cast<unsigned char>(tail[95]);
  sauce = Sauce{};
  // Character art: ASCII, ANSI, ANSImation, PCBoard, Avatar and TundraDraw
  // files give their width in columns.
  const bool characterArt =
      dataType == 1 && (fileType <= 2 || fileType == 4 || fileType == 5 || fileType == 8);
  if (characterArt) sauce.width = littleEndian16(tail, 96);
  sauce.commentLines = static_cast<unsigned char>(tail[104]);
  return true;
}

PictureFile::PictureFile(const std::string& path)
    : path_(path), left_(std::numeric_limits<std::uint64_t>::max()) {
  do {
    descriptor_ = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) fail();
  struct stat status {};
  const int error = fstat(descriptor_, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close(descriptor_);
    failWith(path_, error);
  }
  identity_ = identityOf(status);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  regular_ = S_ISREG(status.st_mode);
  if (!regular_ || size < kSauceSize) return;
  left_ = size;
  const std::string tail = readAt(descriptor_, size - kSauceSize, kSauceSize);
  if (!readSauce(tail, sauce_)) return;
  left_ = size - kSauceSize;
  const std::uint64_t comments =
      kCommentId.size() + 64 * static_cast<std::uint64_t>(sauce_.commentLines);
  if (sauce_.commentLines > 0 && left_ >= comments &&
      readAt(descriptor_, left_ - comments, kCommentId.size()) == kCommentId) {
    left_ -= comments;
  }
}

PictureFile::~PictureFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

void PictureFile::fail() const { failWith(path_, errno); }

std::string_view PictureFile::nextBlock() {
  if (left_ == 0) return {};
  buffer_.resize(kBlockSize);
  ssize_t got = 0;
  do {
    got = read(descriptor_, buffer_.data(), left_ < kBlockSize ? left_ : kBlockSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) fail();
  std::string_view block(buffer_.data(), static_cast<std::size_t>(got));
  left_ -= block.size();
  offset_ += block.size();
  if (block.empty()) left_ = 0;
  const std::size_t end = block.find(kEndOfData);
  if (end != std::string_view::npos) {
    left_ = 0;
    block = block.substr(0, end);
  }
  return block;
}

bool PictureFile::readAhead(std::uint64_t most, const std::function<bool(std::string_view)>& take) {
  if (!regular_) return false;
  std::string ahead;
  for (std::uint64_t at = offset_, left = std::min(most, left_); left > 0;) {
    ahead = readAt(descriptor_, at,
                   static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlockSize)));
    const std::size_t end = ahead.find(kEndOfData);
    if (!take(std::string_view(ahead).substr(0, end)) || ahead.empty() ||
        end != std::string::npos) {
      break;
    }
    at += ahead.size();
    left -= ahead.size();
  }
  return true;
}

void writeWholeFile(const std::string& path, std::string_view bytes, const FileIdentity* picture) {
  const std::size_t slash = path.rfind('/');
  Descriptor directory(AT_FDCWD);
  if (slash != std::string::npos) {
    const std::string directoryPath = slash == 0 ? "/" : path.substr(0, slash);
    directory = Descriptor(open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) failWith(path, errno);
  }
  const std::string entry = slash == std::string::npos ? path : path.substr(slash + 1);
  // Page names are predictable: a link at one, or a FIFO or a device, is
  // refused rather than written through or replaced, and left as it is.
  struct stat status {};
  const bool exists = fstatat(directory.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) failWith(path, errno);
  if (exists) {
    if (S_ISLNK(status.st_mode)) throw FileFailure{path, kSymbolicLink};
    if (S_ISDIR(status.st_mode)) failWith(path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw FileFailure{path, kNotRegular};
    if (picture != nullptr && identityOf(status) == *picture) {
      throw FileFailure{path, "Is the picture being read"};
    }
    // A page that may not be written is not replaced either. Opening it
    // neither follows a link nor waits for a FIFO that came meanwhile.
    int probe = -1;
    do {
      probe = openat(directory.get(), entry.c_str(),
                     O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (probe < 0 && errno == EINTR);
    if (probe < 0) throw FileFailure{path, refusalOf(directory.get(), entry, errno)};
    const bool regular = fstat(probe, &status) == 0 && S_ISREG(status.st_mode);
    close(probe);
    if (!regular) throw FileFailure{path, kNotRegular};
  }
  // Written to a new file beside the page, which then takes its place: a run
  // stopped or killed meanwhile, a full disk or a second run writing the same
  // page leaves the page as it was or as it is now, whole.
  FileReplacement replacement;
  int error = replacement.begin(directory.get(), entry.c_str(), exists ? &status : nullptr);
  if (error == 0) {
    errno = 0;
    if (!writeAll(replacement.fd(), bytes.data(), bytes.size())) error = errno != 0 ? errno : EIO;
  }
  error = error == 0 ? replacement.commit() : (replacement.abandon(), error);
  if (error != 0) failWith(path, error);
}

}  // namespace tavik
