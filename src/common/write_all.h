#pragma once
// Writing a whole run of bytes to a file descriptor, as both programs do it.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tavik {

// Writes all `length` bytes at `bytes` to `fd`, writing again where a signal
// cut a write short; gives up at the first refusal (its errno stays) and
// returns false. Async-signal-safe.
inline bool writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace tavik
