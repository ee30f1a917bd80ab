// The line scan over one screen of typical picture rows: glyph runs between
// colour selections, each row placed with a cursor position.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ansi/line_scan.h"
#include "picture.h"
#include "screen/screen_model.h"
#include "services/console.h"

namespace tavik {
namespace {

// Redirected output that goes nowhere, as with standard output on /dev/null.
class NullByteSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

// One scanner for every line, as in a run, over lines read with their padding.
void scanScreen(benchmark::State& state, ByteSink* redirected) {
  std::vector<std::string> lines = bench::typicalLines();
  std::size_t bytes = 0;
  for (auto& line : lines) {
    bytes += line.size();
    line.append(LineScanner::kLinePadding, '\0');
  }
  NullConsoleSink sink;
  Console console{sink, redirected};
  ScreenModel model;
  LineScanner scanner;
  for (auto _ : state) {
    for (const auto& line : lines) {
      scanner.scanPaddedLine(std::string_view(line.data(), line.size() - LineScanner::kLinePadding),
                             model, console);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel(std::to_string(bytes) + " bytes a screen");
}

// Output redirected: each glyph's byte goes to the stream.
void BM_ScanLineRedirected(benchmark::State& state) {
  NullByteSink out;
  scanScreen(state, &out);
}
BENCHMARK(BM_ScanLineRedirected);

// Output on a terminal: each glyph updates the console model and its sink.
void BM_ScanLineConsole(benchmark::State& state) { scanScreen(state, nullptr); }
BENCHMARK(BM_ScanLineConsole);

}  // namespace
}  // namespace tavik
