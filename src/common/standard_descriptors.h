#pragma once
// Standard input, output and error held open, so that no file a program
// opens takes one of their numbers while something still writes to it as
// the standard stream.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tavik {

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, for
// reading and writing (or, where there is no /dev/null, on the root
// directory, which no read or write reaches). Call it first in main, before
// any file is opened.
inline void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, and those below this one are open by
    // now: the descriptor opened is this one.
    if (open("/dev/null", O_RDWR | O_NOCTTY) < 0) open("/", O_PATH);
  }
}

}  // namespace tavik
