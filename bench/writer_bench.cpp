// The writers over a painted screen: the work-file line of every row, and the
// display line of every row text; and the cost of a file on disk, written over
// in place or replaced whole in each of the ways a file system allows.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ansi/line_scan.h"
#include "bbs/display_file.h"
#include "bbs/work_file.h"
#include "console/console.h"
#include "files/file_replacement.h"
#include "files/file_writer.h"
#include "picture.h"
#include "screen/screen_model.h"
#include "stops/stop_sites.h"

namespace tavik {
namespace {

// A model painted with one screen of typical rows: many colour changes a row.
struct PaintedScreen {
  PaintedScreen() {
    model.reset();
    NullConsoleSink sink;
    Console console{sink};
    LineScanner scanner;
    PaddedBuffer padded;
    for (const auto& line : bench::typicalLines())
      scanner.scanLine(padded.hold(line), model, console);
  }
  ScreenModel model;
};

void BM_WorkFileLine(benchmark::State& state) {
  const PaintedScreen screen;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int row = 1; row <= kGridRows; ++row) {
      const std::string line = workFileLine(screen.model, row);
      bytes += line.size();
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kGridRows));
}
BENCHMARK(BM_WorkFileLine);

void BM_DisplayLine(benchmark::State& state) {
  const PaintedScreen screen;
  RowTexts rows;
  for (int row = 1; row <= kGridRows; ++row) {
    rows[static_cast<std::size_t>(row - 1)] = workFileLine(screen.model, row);
  }
  for (auto _ : state) {
    for (const auto& text : rows) {
      const std::string line = displayLine(text);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kGridRows));
}
BENCHMARK(BM_DisplayLine);

// Fifty display files of 5 KB in a directory of their own under TMPDIR (or
// /tmp), each written again in turn, as a batch converted again does.
class DisplayFiles {
 public:
  DisplayFiles() : bytes_(5000, 'x') {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tavik-bench-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
    for (int index = 0; index < 50; ++index) {
      names_.push_back(directory_ + "/F" + std::to_string(index) + ".BBS");
      writeOver(index);
    }
    sync();
  }
  ~DisplayFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  const std::string& name(std::size_t index) const { return names_[index % names_.size()]; }

  // As the work file is written: over from its start under its lock, cut at the end.
  void writeOver(std::size_t index) const {
    FileWriter writer(open(name(index).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), "");
    writer.start(kOpeningTheWorkFile);
    writer.write(bytes_);
    writer.finish();
  }
  // As the display file is written: whole, to a new file put in its place.
  void replace(std::size_t index, ReplacementFeatures features) const {
    struct stat status {};
    lstat(name(index).c_str(), &status);
    FileReplacement replacement;
    const std::string& path = name(index);
    const std::string entry = path.substr(path.rfind('/') + 1);
    const int directory = open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (replacement.begin(directory, entry.c_str(), &status, features) == 0 &&
        write(replacement.fd(), bytes_.data(), bytes_.size()) > 0) {
      replacement.commit();
    }
    replacement.abandon();
    close(directory);
  }

 private:
  std::string bytes_;
  std::string directory_;
  std::vector<std::string> names_;
};

void BM_DisplayFileWrittenOver(benchmark::State& state) {
  const DisplayFiles files;
  std::size_t index = 0;
  for (auto _ : state) files.writeOver(index++);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DisplayFileWrittenOver)->UseRealTime();

// Arguments: unnamed new files (1) or named ones (0); the old file swapped
// out by RENAME_EXCHANGE and removed (1) or renamed over (0).
void BM_DisplayFileReplaced(benchmark::State& state) {
  const DisplayFiles files;
  const ReplacementFeatures features{.unnamedFiles = state.range(0) != 0,
                                     .exchange = state.range(1) != 0};
  std::size_t index = 0;
  for (auto _ : state) files.replace(index++, features);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DisplayFileReplaced)
    ->ArgNames({"unnamed", "exchange"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->UseRealTime();

}  // namespace
}  // namespace tavik
