#pragma once
// The rows of the benchmark pictures: each placed with ESC "[r;1H", then colour
// selections in long forms such as "0;1;33;44" and in short forms, the
// occasional cursor forward and runs of shade and block characters, up to
// column 79, ended with CR LF. The same generator gives the same rows.

#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::bench {

constexpr int kRows = 23;
constexpr int kColumns = 79;

// Every selection is one the converter knows, so no run stops on a colour code.
constexpr std::string_view kSelections[] = {
    "0;1;33;44", "0;37;44", "1;36;40", "0;1;37;41", "0;30;47", "1;32", "0;36", "0;1;34;40",
    "33",        "37",      "34",      "1",         "44",      "40",   "31",   "0",
    "",          "1;35",    "36",      "47",        "0;33;40", "32",   "1;31", "46",
};
constexpr unsigned char kGlyphs[] = {176, 177, 178, 219, 219, 219, 220, 223, ' ',
                                     ' ', 'T', 'A', 'V', 'I', 'K', '*', '.', '-'};

// The colour codes with a meaning, of which distinctSelection builds its texts.
constexpr std::string_view kCodes[] = {"0",  "1",  "5",  "30", "31", "32", "33", "34", "35", "36",
                                       "37", "40", "41", "42", "43", "44", "45", "46", "47"};

// Selection text number `index`, different for every index below 19^4: its
// digits in base 19, lowest first, each naming one code.
inline std::string distinctSelection(std::uint32_t index) {
  std::string text(kCodes[index % std::size(kCodes)]);
  for (index /= std::size(kCodes); index > 0; index /= std::size(kCodes)) {
    text += ';';
    text += kCodes[index % std::size(kCodes)];
  }
  return text;
}

// A fixed generator, so that pictures are the same on every machine.
class Random {
 public:
  std::uint32_t below(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_ = 0x5441564B;
};

// With `distinct` above 0, the selections are drawn from that many different
// texts (distinctSelection) instead of the usual few.
inline void appendRow(int row, Random& random, std::string& out, std::uint32_t distinct = 0) {
  out += "\033[" + std::to_string(row) + ";1H";
  int column = 1;
  while (column <= kColumns) {
    if (random.below(12) == 0) {
      const int skip = 1 + static_cast<int>(random.below(4));
      out += "\033[" + std::to_string(skip) + "C";
      column += skip;
      continue;
    }
    out += "\033[";
    if (distinct > 0) {
      out += distinctSelection(random.below(distinct));
    } else {
      out += kSelections[random.below(std::size(kSelections))];
    }
    out += 'm';
    const int run = 1 + static_cast<int>(random.below(9));
    for (int i = 0; i < run && column <= kColumns; ++i, ++column) {
      out += static_cast<char>(kGlyphs[random.below(std::size(kGlyphs))]);
    }
  }
  out += "\r\n";
}

// The source lines of one screen, rows 1 to 23, without their line ends.
inline std::vector<std::string> typicalLines() {
  Random random;
  std::vector<std::string> lines;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    appendRow(row, random, line);
    line.resize(line.size() - 2);
    lines.push_back(line);
  }
  return lines;
}

// A screen whose rows are each one run of 79 glyphs in one colour, as the rows
// of a page of plain text or of a solid background are.
inline std::vector<std::string> wholeRowLines() {
  Random random;
  std::vector<std::string> lines;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = "\033[" + std::to_string(row) + ";1H\033[";
    line += kSelections[random.below(std::size(kSelections))];
    line += 'm';
    for (int column = 1; column <= kColumns; ++column) {
      line += static_cast<char>(kGlyphs[random.below(std::size(kGlyphs))]);
    }
    lines.push_back(line);
  }
  return lines;
}

// Writes all of `bytes` to standard output; false when it refuses them.
inline bool writeToOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(1, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace tavik::bench
