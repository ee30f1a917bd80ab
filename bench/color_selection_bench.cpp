// Colour selection over the parameter texts pictures use most: long forms that
// reset and set several colours at once, and short single codes; applied as
// texts, and turned into the change the line scan remembers.

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "ansi/color_selection.h"
#include "ansi/line_scan.h"
#include "console/console.h"
#include "screen/screen_model.h"

namespace tavik {
namespace {

void applyAll(benchmark::State& state, const std::vector<std::string_view>& texts) {
  NullConsoleSink sink;
  Console console{sink};
  Pen pen;
  for (auto _ : state) {
    for (const std::string_view text : texts) applyColorSelection(text, pen, console);
    benchmark::DoNotOptimize(pen);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

// The same texts as the line scan meets them the first time: turned into the
// change they make to any pen, which the scan remembers and applies after.
void changeAll(benchmark::State& state, const std::vector<std::string_view>& texts) {
  for (auto _ : state) {
    for (const std::string_view text : texts) benchmark::DoNotOptimize(penChangeOf(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

void BM_ColorSelectionLong(benchmark::State& state) {
  applyAll(state, {"0;1;33;44", "0;37;44", "1;36;40", "0;1;37;41", "0;30;47", "1;32"});
}
BENCHMARK(BM_ColorSelectionLong);

void BM_ColorSelectionShort(benchmark::State& state) {
  applyAll(state, {"33", "44", "1", "37", "40", "", "0", "36"});
}
BENCHMARK(BM_ColorSelectionShort);

void BM_RememberedChangeLong(benchmark::State& state) {
  changeAll(state, {"0;1;33;44", "0;37;44", "1;36;40", "0;1;37;41", "0;30;47", "1;32"});
}
BENCHMARK(BM_RememberedChangeLong);

void BM_RememberedChangeShort(benchmark::State& state) {
  changeAll(state, {"33", "44", "1", "37", "40", "", "0", "36"});
}
BENCHMARK(BM_RememberedChangeShort);

}  // namespace
}  // namespace tavik
