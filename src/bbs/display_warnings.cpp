#include "bbs/display_warnings.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/ascii.h"
#include "common/board_codes.h"
#include "common/file_names.h"
#include "stops/fatal_stop.h"

namespace tavik {

namespace {

// The bytes a board sends to its callers as they stand in the display file,
// and that a caller's terminal then acts on instead of drawing, each with the
// name it is shown by. A terminal drops NUL, rings at BEL, moves back at BS,
// on to the next tab stop at TAB, down at LF and back to the first column at
// CR, and reads ESC as the start of a sequence, which takes the bytes after it
// too; boards also take CR and LF as the end of a display line. The other
// control bytes are left out: the DOS console and art viewers draw them as
// their glyphs, and so do the terminals that callers use for ANSI art (FF too,
// though some clear the screen at it); tavik-prepare writes them into its
// pages as glyphs for that reason.
struct ActedOnByte {
  unsigned char byte;
  std::string_view name;
};
constexpr ActedOnByte kActedOn[] = {
    {0x00, "NUL"}, {kBell, "BEL"}, {kBackspace, "BS"}, {'\t', "TAB"},
    {'\n', "LF"},  {'\r', "CR"},   {kEscape, "ESC"},
};

// How every line ends that tavik-prepare's pages would not need.
constexpr std::string_view kToPrepare = " convert after tavik-prepare";

// "tavik: PIC.ANS"
std::string pictureStart(std::string_view picture) {
  std::string line(kExplanationPrefix);
  appendShownName(line, picture);
  return line;
}

// "tavik: PIC.ANS, row 3: "
std::string lineStart(std::string_view picture, int row) {
  std::string line = pictureStart(picture);
  line += ", row ";
  line += std::to_string(row);
  line += ": ";
  return line;
}

// "ESC[...D (30), ESC[...K (8)": each final 0x40-0x7E that `count` gives a
// count for, in byte order.
template <class Count>
std::string finalsCounted(Count count) {
  std::string list;
  for (unsigned char final = 0x40; final <= 0x7E; ++final) {
    const std::int64_t times = count(final);
    if (times == 0) continue;
    if (!list.empty()) list += ", ";
    list += "ESC[...";
    list += static_cast<char>(final);
    list += " (" + std::to_string(times) + ")";
  }
  return list;
}

// The sequences tavik passed over, in one line; empty when there were none.
std::string passedOverLine(std::string_view picture, const PassedOverSequences& passed) {
  const std::string withoutEffect =
      finalsCounted([&](unsigned char final) { return passed.endedWithoutEffect(final); });
  const std::string unknown =
      finalsCounted([&](unsigned char final) { return passed.readOnPastUnknownFinal(final); });
  const std::int64_t withoutFinal = passed.withoutFinal();
  // Those that went on past where they would have ended.
  const bool readOn = !unknown.empty() || withoutFinal != 0;
  if (withoutEffect.empty() && !readOn) return {};
  std::string line = pictureStart(picture) + ": passed over control sequences: ";
  if (!withoutEffect.empty()) line += withoutEffect + ", which it does not act on";
  if (!withoutEffect.empty() && readOn) line += "; ";
  if (!unknown.empty()) line += unknown + ", whose final it does not know";
  if (!unknown.empty() && withoutFinal != 0) line += ", and ";
  if (withoutFinal != 0) line += "ESC[ with no final (" + std::to_string(withoutFinal) + ")";
  if (readOn) line += ", each with what followed it up to a final it knows or the end of its line";
  line += "; pictures that hold them";
  line += kToPrepare;
  return line;
}

// The index in kActedOn of each byte that is there, else kNotActedOn.
constexpr std::size_t kNotActedOn = std::size(kActedOn);
constexpr auto kActedOnIndex = [] {
  std::array<std::uint8_t, 256> index{};
  index.fill(static_cast<std::uint8_t>(kNotActedOn));
  for (std::size_t at = 0; at < std::size(kActedOn); ++at) {
    index[kActedOn[at].byte] = static_cast<std::uint8_t>(at);
  }
  return index;
}();

// The names of the bytes of `glyphs` that a terminal acts on, each once, in
// the order of kActedOn: "LF", "LF and ESC", "BEL, LF and ESC"; empty for none.
std::string actedOnNames(std::string_view glyphs) {
  std::array<bool, kNotActedOn + 1> held{};
  for (const char glyph : glyphs) held[kActedOnIndex[static_cast<unsigned char>(glyph)]] = true;
  std::size_t count = 0;
  for (std::size_t at = 0; at < kNotActedOn; ++at) count += held[at] ? 1 : 0;
  std::string names;
  std::size_t named = 0;
  for (std::size_t at = 0; at < kNotActedOn; ++at) {
    if (!held[at]) continue;
    if (named > 0) names += named + 1 == count ? " and " : ", ";
    names += kActedOn[at].name;
    ++named;
  }
  return names;
}

}  // namespace

std::vector<std::string> displayWarnings(std::string_view picture, const ScreenModel& model) {
  std::vector<std::string> lines;
  if (model.utf8Text) {
    std::string line(kExplanationPrefix);
    appendShownName(line, picture);
    line +=
        ": the picture is UTF-8 text, whose characters past ASCII tavik draws as two to four "
        "glyphs each; pictures in UTF-8";
    line += kToPrepare;
    lines.push_back(std::move(line));
  }
  if (const int row = model.lineEnds.firstRow(); row != 0) {
    std::string line = lineStart(picture, row);
    line +=
        "glyphs after a line end land on the row the line before drew on, with no cursor "
        "position between; pictures laid out by line ends";
    line += kToPrepare;
    lines.push_back(std::move(line));
  }
  if (std::string line = passedOverLine(picture, model.passedOver); !line.empty()) {
    lines.push_back(std::move(line));
  }
  // One line for the rows with bytes a terminal acts on, at the first of them.
  std::size_t actedOnLine = 0;
  int rowsActedOn = 0;
  for (int row = 1; row <= kGridRows; ++row) {
    const std::string_view glyphs = model.glyphsOf(row);
    if (const std::string names = actedOnNames(glyphs); !names.empty() && rowsActedOn++ == 0) {
      actedOnLine = lines.size();
      std::string line = lineStart(picture, row);
      line += "the row holds ";
      line += names;
      line += ", which a terminal acts on instead of drawing";
      lines.push_back(std::move(line));
    }
    if (const std::vector<std::string> codes = boardCodesIn(glyphs); !codes.empty()) {
      std::string line = lineStart(picture, row);
      line += "the row holds text that boards read as codes:";
      for (const std::string& code : codes) {
        line += ' ';
        appendShownName(line, code);
      }
      lines.push_back(std::move(line));
    }
  }
  if (rowsActedOn > 0) {
    std::string& line = lines[actedOnLine];
    if (rowsActedOn > 1) {
      line += ", and ";
      line += std::to_string(rowsActedOn - 1);
      line += rowsActedOn == 2 ? " more row holds" : " more rows hold";
      line += " such bytes";
    }
    line += "; pictures that hold them";
    line += kToPrepare;
  }
  return lines;
}

}  // namespace tavik
