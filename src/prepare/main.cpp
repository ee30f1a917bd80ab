// tavik-prepare PICTURE [DIRECTORY]: any ANSI art, laid out as positioned pages
// that tavik converts faithfully.

#include <iostream>
#include <string>
#include <vector>

#include "prepare/prepare.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tavik::runPrepare(arguments, std::cout, std::cerr);
}
