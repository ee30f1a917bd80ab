// tavik-prepare PICTURE [DIRECTORY]: any ANSI art, laid out as positioned pages
// that tavik converts faithfully.

#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "prepare/prepare.h"

int main(int argc, char** argv) {
  // A write past the file-size limit then fails with EFBIG, reported as every
  // refused write is, instead of killing the run with a page cut short.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tavik::runPrepare(arguments, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // What the run held is given back by now; the line itself needs none.
    std::cerr << "tavik-prepare: the memory ran out\n";
    return tavik::kFailureExit;
  }
}
