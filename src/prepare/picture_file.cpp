#include "prepare/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/pc_text.h"
#include "files/file_replacement.h"

namespace tavik {

namespace {

constexpr std::size_t kBlockSize = 1 << 16;

[[noreturn]] void failWith(const std::string& path, int error) {
  throw FileFailure{path, std::strerror(error)};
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

PictureFile::PictureFile(const std::string& path, const std::optional<FileIdentity>& expected)
    : path_(path), left_(std::numeric_limits<std::uint64_t>::max()) {
  // Standard input is read through a descriptor of its own, so that closing
  // the picture leaves descriptor 0 taken.
  const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (expected ? O_NONBLOCK : 0);
  do {
    descriptor_ = path == kStandardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                         : open(path.c_str(), flags);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) fail();
  struct stat status {};
  const int error = fstat(descriptor_, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close(descriptor_);
    failWith(path_, error);
  }
  identity_ = identityOf(status);
  // A name in a folder changed since the folder was read (into a link that
  // leads elsewhere, say) is not read. The file found was regular: the open
  // that did not wait changes nothing of its reading.
  if (expected && identity_ != *expected) {
    close(descriptor_);
    throw FileFailure{path_, "is another file than when its folder was read: not read"};
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  regular_ = S_ISREG(status.st_mode);
  if (regular_) {
    size_ = size;
    mode_ = status.st_mode & 07777;
    // Standard input may stand past the start of its file.
    const off_t at = lseek(descriptor_, 0, SEEK_CUR);
    offset_ = at > 0 ? static_cast<std::uint64_t>(at) : 0;
  }
  if (!regular_ || size < kSauceSize) return;
  const std::uint64_t start = offset_;
  left_ = size > start ? size - start : 0;
  const std::string tail = readAt(descriptor_, size - kSauceSize, kSauceSize);
  if (!readSauce(tail, sauce_)) return;
  std::uint64_t end = size - kSauceSize;
  const std::uint64_t comments = sauceCommentsSize(sauce_.commentLines);
  if (sauce_.commentLines > 0 && end >= comments &&
      readAt(descriptor_, end - comments, kSauceCommentsId.size()) == kSauceCommentsId) {
    end -= comments;
  }
  left_ = end > start ? end - start : 0;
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

}  // namespace tavik
