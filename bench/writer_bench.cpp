// The writers over a painted screen: the work-file line of every row, and the
// display line of every row text.

#include <benchmark/benchmark.h>

#include <string>

#include "ansi/line_scan.h"
#include "bbs/display_file.h"
#include "bbs/work_file.h"
#include "picture.h"
#include "screen/screen_model.h"
#include "services/console.h"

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

}  // namespace
}  // namespace tavik
