// tavik-prepare [OPTION]... SOURCE [DIRECTORY], or -t DIRECTORY SOURCE...: any
// ANSI art, laid out as positioned pages that tavik converts faithfully.

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "common/standard_descriptors.h"
#include "prepare/prepare.h"

int main(int argc, char** argv) {
  // Before any thread opens a file: a page must not take the number of
  // standard output while the list is written to it.
  tavik::openClosedStandardDescriptors();
  // A write past the file-size limit then fails with EFBIG, reported as every
  // refused write is, instead of killing the run with a page cut short; and a
  // reader of the list that goes away fails the run with a message, once the
  // pages being written are whole.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // The line of progress is drawn only where a user watches it.
  tavik::StandardStreams streams;
  if (isatty(STDERR_FILENO)) {
    winsize size{};
    streams.progressColumns =
        ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  }
  struct stat output {};
  if (fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode)) {
    streams.output = tavik::identityOf(output);
  }
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tavik::runPrepare(arguments, std::cout, std::cerr, streams);
  } catch (const std::bad_alloc&) {
    // What the run held is given back by now; the line itself needs none.
    std::cerr << tavik::kMessagePrefix << "the memory ran out\n";
    return tavik::kExitFailed;
  }
}
