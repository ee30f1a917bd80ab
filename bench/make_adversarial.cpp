// Writes the inputs of bench/adversarial.sh to standard output: shapes of
// input that are costly for a reader of ANSI art, each a fixed start and a
// unit repeated until the input holds at least BYTES. The same shape and size
// give the same bytes.
//
//   make_adversarial PROGRAM SHAPE BYTES  one shape for PROGRAM, prepare or tavik
//   make_adversarial --list               the shapes: program, name, what it is
//   make_adversarial --data FILE...       the data of each file run together:
//                                         its bytes before the first 0x1A, or
//                                         before its SAUCE record and comments

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/sauce.h"
#include "picture.h"

namespace {

constexpr std::string_view kEsc = "\033";

struct Shape {
  std::string_view program;  // "prepare" or "tavik": the program it is made for
  std::string_view name;
  std::string_view description;
  std::string start;
  // Appends unit number `index` (0, 1, ...) to `out`.
  std::function<void(std::size_t index, std::string& out)> unit;
};

std::string csi(std::string_view text) { return std::string(kEsc) + "[" + std::string(text); }

// A unit that is always the same bytes.
std::function<void(std::size_t, std::string&)> repeated(std::string bytes) {
  return [bytes = std::move(bytes)](std::size_t, std::string& out) { out += bytes; };
}

std::string times(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

// The rows of the typical benchmark picture, placed at rows `firstRow` to
// `firstRow` + `rowCount` - 1 in turn. With `nulBlanks`, the blanks are NUL
// bytes, as some editors save them: each blank glyph and each cursor forward
// of n columns becomes as many NUL bytes.
std::function<void(std::size_t, std::string&)> pictureRows(int firstRow, int rowCount,
                                                           bool nulBlanks) {
  auto random = std::make_shared<tavik::bench::Random>();
  return [random, firstRow, rowCount, nulBlanks](std::size_t index, std::string& out) {
    std::string row;
    const int cycle = static_cast<int>(index % static_cast<std::size_t>(rowCount));
    tavik::bench::appendRow(cycle + firstRow, *random, row);
    const std::size_t body = row.find('H') + 1;  // after the row's position
    out.append(row, 0, body);
    for (std::size_t at = body; at < row.size(); ++at) {
      const std::size_t final = row.find_first_not_of("0123456789", at + 2);
      if (nulBlanks && row[at] == ' ') {
        out += '\0';
      } else if (nulBlanks && row.compare(at, 2, "\033[") == 0 && row[final] == 'C') {
        out.append(std::stoul(row.substr(at + 2, final - at - 2)), '\0');
        at = final;
      } else {
        out += row[at];
      }
    }
  };
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> kShapes = {
      // tavik-prepare: its canvas is up to 9,999 rows tall.
      {"prepare", "erase-above", "ESC[9990;1H, then x ESC[1J repeated", csi("9990;1H"),
       repeated("x" + csi("1J"))},
      {"prepare", "erase-below", "ESC[1;1Hx ESC[0J ESC[9990;1Hx repeated", "",
       repeated(csi("1;1Hx") + csi("0J") + csi("9990;1Hx"))},
      {"prepare", "erase-all", "ESC[9990;1Hx ESC[2J repeated", "",
       repeated(csi("9990;1Hx") + csi("2J"))},
      {"prepare", "erase-line-far", "ESC[9990;1H ESC[44m ESC[K ESC[0m ESC[2J repeated", "",
       repeated(csi("9990;1H") + csi("44m") + csi("K") + csi("0m") + csi("2J"))},
      {"prepare", "erase-above-low", "rows 51-9,999 drawn, then ESC[50;1Hx ESC[1J repeated",
       csi("51;1H") + times("x", 80 * 9949), repeated(csi("50;1Hx") + csi("1J"))},
      {"prepare", "far-rows", "ESC[9999;1Hx ESC[1;1Hx repeated", "",
       repeated(csi("9999;1Hx") + csi("1;1Hx"))},
      {"prepare", "move-down-erase", "ESC[9998Bx ESC[2J repeated", "",
       repeated(csi("9998Bx") + csi("2J"))},
      {"prepare", "move-huge", "ESC[2147483647Bx ESC[2147483647Ax repeated", "",
       repeated(csi("2147483647Bx") + csi("2147483647Ax"))},
      {"prepare", "huge-counts", "cursor moves of 300-digit counts", "",
       repeated(csi(times("9", 300) + "B") + "x" + csi(times("9", 300) + "A") + "x" +
                csi(times("9", 300) + "C") + csi(times("9", 300) + "D"))},
      {"prepare", "save-restore", "ESC[9990;1H ESC[s ESC[2J ESC[u x repeated", "",
       repeated(csi("9990;1H") + csi("s") + csi("2J") + csi("u") + "x")},
      {"prepare", "save-restore-storm", "ESC[s ESC[u repeated", "", repeated(csi("s") + csi("u"))},
      {"prepare", "past-limit", "ESC[9999;1H, then x CR LF repeated: rows past the limit",
       csi("9999;1H"), repeated("x\r\n")},
      {"prepare", "past-limit-erase", "ESC[10000;1H ESC[44m, then ESC[K LF repeated",
       csi("10000;1H") + csi("44m"), repeated(csi("K") + "\n")},
      {"prepare", "near-limit", "typical rows placed at rows 9,977-9,999", "",
       pictureRows(9977, 23, false)},
      {"prepare", "many-parameters", "SGR and cursor positions of 4,000 parameters, x", "",
       repeated(csi(times("1;", 4000) + "m") + csi(times("5;", 4000) + "H") + "x")},
      {"prepare", "extended-colours", "ESC[38;2;12;34;56;48;5;200mx repeated", "",
       repeated(csi("38;2;12;34;56;48;5;200mx"))},
      {"prepare", "unknown-sequences", "ESC[5n ESC[?25h ESC(B ESC[4m repeated", "",
       repeated(csi("5n") + csi("?25h") + std::string(kEsc) + "(B" + csi("4m"))},
      {"prepare", "osc-strings", "ESC] of 1,000 bytes, BEL, repeated", "",
       repeated(std::string(kEsc) + "]" + times("0;title", 142) + "\a")},
      {"prepare", "long-line", "glyphs without a line end", "", repeated("x")},
      {"prepare", "nul-run", "NUL bytes alone", "", repeated(std::string(1, '\0'))},
      {"prepare", "cr-run", "CR bytes alone", "", repeated("\r")},
      {"prepare", "lf-run", "LF bytes alone", "", repeated("\n")},
      {"prepare", "tabs", "TAB bytes, a CR LF every 100", "", repeated(times("\t", 100) + "\r\n")},
      // UTF-8 art, read ahead to its end to decide, then read as UTF-8.
      {"prepare", "utf8-blocks", "half blocks of UTF-8 without a line end", "",
       repeated("\xe2\x96\x80\xe2\x96\x84")},
      {"prepare", "utf8-rows", "rows of UTF-8 half blocks in 16 colours, LF", "",
       [](std::size_t index, std::string& out) {
         for (int column = 0; column < 79; column += 3) {
           out += csi(std::to_string(30 + (index + column) % 8) + ";" +
                      std::to_string(100 + column % 8) + "m") +
                  "\xe2\x96\x80\xe2\x96\x84\xe2\x96\x8c";
         }
         out += csi("0m") + "\n";
       }},
      {"prepare", "utf8-look-alikes", "sextants, braille and box drawing that need look-alikes", "",
       repeated("\xf0\x9f\xac\x82\xe2\xa0\x81\xe2\x94\x8f\xf0\x9f\xad\x81")},

      // tavik: its grid is 23 by 79, and a line at most 32,767 bytes.
      {"tavik", "nul-rows", "the typical rows, their blanks NUL bytes", "",
       pictureRows(1, tavik::bench::kRows, true)},
      {"tavik", "nul-text-rows", "rows of a selection and 79 glyphs, every other one NUL", "",
       [](std::size_t index, std::string& out) {
         out += csi(std::to_string(index % tavik::bench::kRows + 1) + ";1H") + csi("0;1;37;44m");
         for (int column = 1; column <= tavik::bench::kColumns; ++column) {
           out += column % 2 == 0 ? '\0' : static_cast<char>('A' + column % 26);
         }
         out += "\r\n";
       }},
      {"tavik", "rows-below-grid", "typical rows placed at rows 24 and 25", "",
       pictureRows(24, 2, false)},
      {"tavik", "nul-run", "a NUL run of 3,000 bytes a line", "",
       repeated(csi("1;1H") + std::string(3000, '\0') + "\r\n")},
      {"tavik", "cr-run", "CR bytes alone", "", repeated("\r")},
      {"tavik", "short-lines", "lines of one glyph, x CR repeated", "", repeated("x\r")},
      {"tavik", "form-feeds", "form feeds, a CR LF every 100", "",
       repeated(std::string(98, '\f') + "\r\n")},
      {"tavik", "lf-run", "LF bytes, a CR every 30,000", "",
       repeated(csi("1;1H") + std::string(30000, '\n') + "x\r")},
      {"tavik", "long-lines", "lines of 30,000 glyphs", "",
       repeated(csi("1;1H") + times("x", 30000) + "\r\n")},
      {"tavik", "many-parameters", "colour selections of 4,000 codes", "",
       repeated(csi("1;1H") + csi(times("0;1;33;44;", 1000) + "m") + "x\r\n")},
      {"tavik", "huge-counts", "positions of 250-digit numbers, forwards of 32,767", "",
       repeated(csi(times("0", 250) + "9;" + times("0", 250) + "9H") + "x" + csi("32767C") +
                csi("1;1H") + "x\r\n")},
      {"tavik", "save-restore", "ESC[s ESC[u repeated, a CR LF every 1,000", "",
       repeated(times(csi("s") + csi("u"), 1000) + "\r\n")},
      {"tavik", "unknown-finals", "a sequence of 1,000 bytes without a known final", "",
       repeated(csi(times("0J", 500) + "h") + "x\r\n")},
  };
  return kShapes;
}

// The data of the file at `path`, as tavik-prepare reads it.
std::string dataOf(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string data = bytes.str();
  const std::size_t end = data.find('\x1a');
  if (end != std::string::npos) return data.substr(0, end);
  tavik::Sauce sauce;
  if (data.size() < tavik::kSauceSize ||
      !tavik::readSauce(std::string_view(data).substr(data.size() - tavik::kSauceSize), sauce)) {
    return data;
  }
  std::size_t cut = data.size() - tavik::kSauceSize;
  const std::uint64_t comments = tavik::sauceCommentsSize(sauce.commentLines);
  if (sauce.commentLines > 0 && cut >= comments &&
      data.compare(cut - comments, tavik::kSauceCommentsId.size(), tavik::kSauceCommentsId) == 0) {
    cut -= comments;
  }
  return data.substr(0, cut);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const Shape& shape : shapes()) {
      std::printf("%.*s\t%.*s\t%.*s\n", static_cast<int>(shape.program.size()),
                  shape.program.data(), static_cast<int>(shape.name.size()), shape.name.data(),
                  static_cast<int>(shape.description.size()), shape.description.data());
    }
    return 0;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--data") {
    for (int i = 2; i < argc; ++i) {
      if (!tavik::bench::writeToOutput(dataOf(argv[i]))) return 1;
    }
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_adversarial PROGRAM SHAPE BYTES | --list | --data FILE...\n");
    return 2;
  }
  const unsigned long long target = std::strtoull(argv[3], nullptr, 10);
  for (const Shape& shape : shapes()) {
    if (shape.program != argv[1] || shape.name != argv[2]) continue;
    std::string chunk = shape.start;
    unsigned long long total = 0;
    for (std::size_t index = 0; total + chunk.size() < target; ++index) {
      shape.unit(index, chunk);
      if (chunk.size() >= 1 << 16) {
        total += chunk.size();
        if (!tavik::bench::writeToOutput(chunk)) return 1;
        chunk.clear();
      }
    }
    return tavik::bench::writeToOutput(chunk) ? 0 : 1;
  }
  std::fprintf(stderr, "make_adversarial: no shape %s for %s\n", argv[2], argv[1]);
  return 2;
}
