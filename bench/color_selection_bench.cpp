// Colour selection over the parameter texts pictures use most: long forms that
// reset and set several colours at once, and short single codes; as texts, and
// as the line scan meets them, digits and ";" up to the final "m".

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "ansi/color_selection.h"
#include "screen/screen_model.h"
#include "services/console.h"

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

// The same texts as the line scan meets them, read up to their final "m" in
// the pass that finds it.
void applyAllPlain(benchmark::State& state, const std::vector<std::string_view>& sequences) {
  NullConsoleSink sink;
  Console console{sink};
  Pen pen;
  for (auto _ : state) {
    for (const std::string_view rest : sequences) applyPlainColorSelection(rest, pen, console);
    benchmark::DoNotOptimize(pen);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sequences.size()));
}

void BM_ColorSelectionLong(benchmark::State& state) {
  applyAll(state, {"0;1;33;44", "0;37;44", "1;36;40", "0;1;37;41", "0;30;47", "1;32"});
}
BENCHMARK(BM_ColorSelectionLong);

void BM_ColorSelectionShort(benchmark::State& state) {
  applyAll(state, {"33", "44", "1", "37", "40", "", "0", "36"});
}
BENCHMARK(BM_ColorSelectionShort);

void BM_PlainColorSelectionLong(benchmark::State& state) {
  applyAllPlain(state, {"0;1;33;44m", "0;37;44m", "1;36;40m", "0;1;37;41m", "0;30;47m", "1;32m"});
}
BENCHMARK(BM_PlainColorSelectionLong);

void BM_PlainColorSelectionShort(benchmark::State& state) {
  applyAllPlain(state, {"33m", "44m", "1m", "37m", "40m", "m", "0m", "36m"});
}
BENCHMARK(BM_PlainColorSelectionShort);

}  // namespace
}  // namespace tavik
