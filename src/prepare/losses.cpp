/*
 * Turns the tallies of a Losses into one line of text. lossesText checks the tallies in a fixed
 * order and adds a clause for each kind of loss that occurred, while the helpers before it build
 * the lists and the counted nouns. The conditions match those of Losses::any(), so with counts
 * that are never negative the text is empty exactly when any() is false; a new kind of loss needs
 * both a condition there and a clause here.
 */
#include "prepare/losses.h"

#include <vector>

#include "common/ascii.h"
#include "common/grid_size.h"
#include "prepare/canvas.h"
#include "prepare/pages.h"

namespace tavik {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t at = 0; at < items.size(); ++at) {
    // The last item takes " and ", so of three items the second follows ", " and the third " and
    // "; of two, the second is already the last.
    if (at > 0) text += at + 1 == items.size() ? " and " : ", ";
    text += items[at];
  }
  return text;
}

// "wrote 3 glyphs of BEL and BS as their look-alikes 249 and 219": the glyphs
// drawn, named in the order of actedOnGlyphs. BEL and BS, the two that code
// page 437 art holds, are named together whenever either is there.
std::string lookAlikesText(const std::map<unsigned char, std::int64_t>& cells) {
  std::int64_t count = 0;
  // The sum takes in every entry of the map, but the names come from actedOnGlyphs, so a key
  // outside that list would be counted without being named.
  for (const auto& [glyph, cellsOfGlyph] : cells) count += cellsOfGlyph;
  const auto drawn = [&](unsigned char glyph) { return cells.contains(glyph); };
  const bool belOrBs = drawn(kBell) || drawn(kBackspace);
  std::vector<std::string> names, lookAlikes;
  for (const ActedOnGlyph& glyph : actedOnGlyphs()) {
    const bool pair = glyph.glyph == kBell || glyph.glyph == kBackspace;
    // Three cells of BEL and none of BS still give both names and both look-alikes, with the count
    // staying 3.
    if (!(pair ? belOrBs : drawn(glyph.glyph))) continue;
    names.emplace_back(glyph.name);
    lookAlikes.push_back(std::to_string(glyph.lookAlike));
  }
  return "wrote " + counted(count, "glyph") + " of " + listed(names) +
         (names.size() == 1 ? " as the look-alike " : " as their look-alikes ") +
         listed(lookAlikes);
}

}  // namespace

std::string counted(std::int64_t count, std::string_view noun) {
  std::string text = std::to_string(count) + ' ';
  text += noun;
  // Zero takes the plural too, and only an "s" is added, so the noun must be one with a regular
  // plural.
  if (count != 1) text += 's';
  return text;
}

std::string lossesText(const Losses& losses) {
  std::string text;
  // Puts "; " before each clause but the first, so a clause needs no knowledge of which others are
  // there.
  const auto part = [&](const std::string& more) { text += (text.empty() ? "" : "; ") + more; };
  std::string dropped;
  // Cells and rows share one "dropped" clause, joined by " and " when both were lost.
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
    // The map is ordered by key, so the kinds come out sorted by name, not by count or first
    // appearance.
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
  if (losses.lookAlikeCharacters != 0 || losses.unknownCharacters != 0) {
    // The noun goes with the first count that is not zero: 40 look-alikes and 2 unknown give "drew
    // 40 characters ... as look-alikes and 2 as ?", while 0 and 2 give "drew 2 characters ... as
    // ?".
    const std::int64_t first =
        losses.lookAlikeCharacters != 0 ? losses.lookAlikeCharacters : losses.unknownCharacters;
    std::string drawn = "drew " + counted(first, "character") + " that code page 437 lacks as ";
    if (losses.lookAlikeCharacters != 0) {
      drawn += losses.lookAlikeCharacters == 1 ? "a look-alike" : "look-alikes";
      if (losses.unknownCharacters != 0) {
        drawn += " and " + std::to_string(losses.unknownCharacters) + " as ?";
      }
    } else {
      drawn += "?";
    }
    part(drawn);
  }
  if (losses.zeroWidthCharacters != 0) {
    part("dropped " + counted(losses.zeroWidthCharacters, "character") +
         (losses.zeroWidthCharacters == 1 ? " that takes" : " that take") + " no cell");
  }
  if (losses.brokenCharacters != 0) {
    part("drew ? in " + counted(losses.brokenCharacters, "place") +
         " where the bytes are not UTF-8");
  }
  if (!losses.lookAlikes.empty()) part(lookAlikesText(losses.lookAlikes));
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
