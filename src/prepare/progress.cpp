#include "prepare/progress.h"

#include <algorithm>
#include <string>

#include "common/file_names.h"

namespace tavik {

ProgressLine::ProgressLine(std::ostream& terminal, int columns)
    : terminal_(terminal),
      columns_(static_cast<std::size_t>(std::max(columns, 20))),
      start_(std::chrono::steady_clock::now()) {}

void ProgressLine::show(std::size_t done, std::size_t all, long long pages,
                        std::string_view current) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_)
          .count();
  std::string line = std::to_string(done) + "/" + std::to_string(all) + " pictures, " +
                     std::to_string(pages) + " pages, " + std::to_string(seconds / 60) + ":" +
                     (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
  if (!current.empty()) {
    line += "  ";
    appendShownName(line, current);
  }
  // One column short of the width, so that the terminal never wraps it.
  if (line.size() >= columns_) line.resize(columns_ - 1);
  // CR, the line, then the rest of the row erased.
  terminal_ << '\r' << line << "\033[K" << std::flush;
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  terminal_ << kErase << std::flush;
  shown_ = false;
}

}  // namespace tavik
