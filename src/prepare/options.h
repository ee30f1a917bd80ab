#pragma once
// The command line of tavik-prepare: its options and operands, and the
// usage errors it can make.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/rendering.h"

namespace tavik {

struct Options {
  WrapChoice wrap = WrapChoice::kAuto;
  EncodingChoice encoding = EncodingChoice::kAuto;
  bool displayFiles = false;  // --bbs
  bool quiet = false;
  bool deleteLeftovers = false;  // --delete
  bool help = false;
  bool version = false;
  int jobs = 0;                         // pictures at once; 0: one for each processor
  std::vector<std::string> extensions;  // of the pictures in a folder, lower case, with the dot
  std::vector<std::string> sources;
  std::string directory;  // where the pages go; empty for the current directory
  // What the pages of the one source, a pipe or standard input, are named
  // after (--name), as a file name.
  std::optional<std::string> name;
};

// What --help shows.
extern const std::string_view kHelp;

// Reads `arguments` (without the program's name) into `options`; returns the
// usage error they make, if any: with --name, the one source is looked at, as
// it must be "-" or a pipe. With --help or --version the operands are not
// looked at.
std::optional<std::string> readOptions(const std::vector<std::string>& arguments, Options& options);

}  // namespace tavik
