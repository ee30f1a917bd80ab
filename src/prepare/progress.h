#pragma once
// The line of progress that a run over many pictures redraws in place on
// standard error while it is a terminal.

#include <chrono>
#include <ostream>
#include <string_view>

namespace tavik {

class ProgressLine {
 public:
  // Draws on `terminal`, `columns` wide (at least 20 are used).
  ProgressLine(std::ostream& terminal, int columns);

  // Redraws the line: pictures done of `all`, pages written, the picture at
  // work, the time since the line was made.
  void show(std::size_t done, std::size_t all, long long pages, std::string_view current);
  // Takes the line away, so that other lines can be written; the next show
  // draws it again.
  void clear();
  // The bytes that take the line away, for a run that ends where it stands.
  static constexpr std::string_view kErase = "\r\033[K";

 private:
  std::ostream& terminal_;
  std::size_t columns_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
};

}  // namespace tavik
