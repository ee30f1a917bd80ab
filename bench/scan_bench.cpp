// The line scan over one screen of typical picture rows: glyph runs between
// colour selections, each row placed with a cursor position.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ansi/line_scan.h"
#include "console/console.h"
#include "picture.h"
#include "screen/screen_model.h"

namespace tavik {
namespace {

// Redirected output that goes nowhere, as with standard output on /dev/null.
class NullByteSink final : public ByteSink {
 public:
  NullByteSink() : ByteSink(buffer_, sizeof buffer_) {}
  ~NullByteSink() override { flush(); }

 private:
  void writeOut(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  char buffer_[64 * 1024];
};

// One scanner for every line, as in a run, over lines held with their padding.
void scanScreen(benchmark::State& state, Console& console,
                const std::vector<std::string>& lines = bench::typicalLines()) {
  std::vector<PaddedBuffer> held(lines.size());
  std::vector<PaddedText> padded;
  std::size_t bytes = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    bytes += lines[index].size();
    padded.push_back(held[index].hold(lines[index]));
  }
  ScreenModel model;
  LineScanner scanner;
  for (auto _ : state) {
    for (const PaddedText line : padded) scanner.scanLine(line, model, console);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel(std::to_string(bytes) + " bytes a screen");
}

// Output redirected: each glyph's byte goes to the stream.
void BM_ScanLineRedirected(benchmark::State& state) {
  NullByteSink out;
  Console console{out};
  scanScreen(state, console);
}
BENCHMARK(BM_ScanLineRedirected);

// The same with rows that are each one run of 79 glyphs.
void BM_ScanLineRedirectedWholeRows(benchmark::State& state) {
  NullByteSink out;
  Console console{out};
  scanScreen(state, console, bench::wholeRowLines());
}
BENCHMARK(BM_ScanLineRedirectedWholeRows);

// Output on a terminal: each glyph updates the console model and its sink.
void BM_ScanLineConsole(benchmark::State& state) {
  NullConsoleSink sink;
  Console console{sink};
  scanScreen(state, console);
}
BENCHMARK(BM_ScanLineConsole);

}  // namespace
}  // namespace tavik
