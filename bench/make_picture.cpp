// Writes a benchmark picture to standard output: the rows of bench/picture.h,
// r cycling 1 to 23, then a line that selects the default colours. The same
// size gives the same bytes.
//
//   make_picture BYTES [DISTINCT]
//     rows are added until the picture holds at least BYTES; with DISTINCT,
//     the colour selections are drawn from that many different texts

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "picture.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_picture BYTES [DISTINCT]\n");
    return 2;
  }
  const unsigned long long target = std::strtoull(argv[1], nullptr, 10);
  const auto distinct =
      static_cast<std::uint32_t>(argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0);
  tavik::bench::Random random;
  std::string chunk;
  unsigned long long total = 0;
  for (int index = 0; total + chunk.size() < target; ++index) {
    tavik::bench::appendRow(index % tavik::bench::kRows + 1, random, chunk, distinct);
    if (chunk.size() >= 1 << 16) {
      total += chunk.size();
      if (!tavik::bench::writeToOutput(chunk)) return 1;
      chunk.clear();
    }
  }
  // Back to the default colours, on a line of its own.
  chunk += "\033[0m\r\n";
  return tavik::bench::writeToOutput(chunk) ? 0 : 1;
}
