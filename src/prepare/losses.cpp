#include "prepare/losses.h"

#include "common/grid_size.h"
#include "prepare/canvas.h"

namespace tavik {

std::string counted(std::int64_t count, std::string_view noun) {
  std::string text = std::to_string(count) + ' ';
  text += noun;
  if (count != 1) text += 's';
  return text;
}

std::string lossesText(const Losses& losses) {
  std::string text;
  const auto part = [&](const std::string& more) { text += (text.empty() ? "" : "; ") + more; };
  std::string dropped;
  if (losses.cellsPastColumn79 != 0) {
    dropped = counted(losses.cellsPastColumn79, "cell") + " with content past column " +
              std::to_string(kGridColumns);
  }
  if (losses.rowsPastLimit != 0) {
    dropped += (dropped.empty() ? "" : " and ") + counted(losses.rowsPastLimit, "row") +
               " past row " + std::to_string(kCanvasRows);
  }
  if (!dropped.empty()) part("dropped " + dropped);
  if (!losses.notActedOn.empty()) {
    std::string kinds;
    for (const auto& [kind, count] : losses.notActedOn) {
      kinds += (kinds.empty() ? "" : ", ") + kind + " (" + std::to_string(count) + ")";
    }
    part("did not act on " + kinds);
  }
  const std::int64_t approximated = losses.approximatedForegrounds + losses.approximatedBackgrounds;
  if (approximated != 0) {
    part("took " + counted(approximated, "extended colour") + " to the nearest PC colour (" +
         std::to_string(losses.approximatedForegrounds) + " foreground, " +
         std::to_string(losses.approximatedBackgrounds) + " background)");
  }
  if (losses.lookAlikes != 0) {
    part("wrote " + counted(losses.lookAlikes, "glyph") +
         " of BEL and BS as their look-alikes 249 and 219");
  }
  if (losses.screenOf24Rows) {
    part("a screen of " + std::to_string(kGridRows + 1) + " rows: its row " +
         std::to_string(kGridRows + 1) + " alone makes page 2");
  }
  if (losses.stoppedAfter != 0) {
    part("stopped reading after " + counted(losses.stoppedAfter, "byte") +
         (losses.unchangedAtStop != 0
              ? ", the last " + std::to_string(losses.unchangedAtStop) + " of which changed nothing"
              : ", the most that is read of a picture"));
  }
  return text;
}

}  // namespace tavik
