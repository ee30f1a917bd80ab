#include "ansi/color_selection.h"

#include <cmath>
#include <cstdint>

#include "services/fatal_stop.h"
#include "services/numbers.h"

namespace tavik {

namespace {

constexpr std::string_view kUnknownColorCode = "UNKNOWN COLOR CODE!!!!";

// The console colour of each ANSI colour 0-7, flag off and flag on.
struct ColorPair {
  int normal;
  int bright;
};
constexpr ColorPair kColorTable[8] = {{0, 8}, {4, 12}, {2, 10}, {6, 14},
                                      {1, 9}, {5, 13}, {3, 11}, {7, 15}};

int tableColor(int ansiColor, bool bright) {
  const ColorPair& pair = kColorTable[ansiColor];
  return bright ? pair.bright : pair.normal;
}

// The ANSI colour 0-7 of a code `base`..`base`+7, or -1 when `value` is none of
// them. Values are compared exactly: 31.5 is no colour code.
int colorIndex(double value, int base) {
  if (value < base || value > base + 7 || value != std::floor(value)) return -1;
  return static_cast<int>(value) - base;
}

enum class Piece { kMiddle, kLast };

void applyPiece(double value, Piece piece, Pen& pen, Console& console) {
  if (value == 0) {
    pen.bold = false;
    pen.blink = false;
    if (piece == Piece::kMiddle) {
      pen.foreground = 15;
      pen.background = 0;
    }
    return;
  }
  if (value == 1) {
    pen.bold = true;
    return;
  }
  if (value == 5) {
    pen.blink = true;
    return;
  }
  if (const int color = colorIndex(value, 30); color >= 0) {
    pen.foreground = tableColor(color, pen.bold);
    return;
  }
  if (const int color = colorIndex(value, 40); color >= 0) {
    pen.background = tableColor(color, pen.blink);
    return;
  }
  console.printLine(kUnknownColorCode);
  if (piece == Piece::kLast) return;
  // An unknown code inside a sequence leaves its meaning in doubt: the run ends,
  // with the value shown alone on a cleared console.
  console.clearConsole();
  console.printNumberLine(value);
  fatalStop(kStopMessage);
}

// The short texts "1", "30".."37" and "40".."47". Returns false for any other text.
bool applyShortCode(std::string_view text, Pen& pen) {
  if (text == "1") {
    pen.bold = true;
    return true;
  }
  if (text.size() != 2 || text[1] < '0' || text[1] > '7') return false;
  const int color = text[1] - '0';
  if (text[0] == '3') {
    pen.foreground = tableColor(color, pen.bold);
    return true;
  }
  if (text[0] == '4') {
    pen.background = tableColor(color, pen.blink);
    return true;
  }
  return false;
}

// The value of the piece of `parameters` that starts at `start`, and the
// position of the ";" after it (npos for the last piece).
struct PieceValue {
  double value;
  std::size_t end;
};

PieceValue pieceAt(std::string_view parameters, std::size_t start) {
  // A piece of a few plain digits (or none), as nearly every piece is, is the
  // whole number numericValue would read from it.
  constexpr std::size_t kPlainDigits = 15;
  std::uint64_t whole = 0;
  std::size_t index = start;
  while (index < parameters.size() && index - start < kPlainDigits && parameters[index] >= '0' &&
         parameters[index] <= '9') {
    whole = whole * 10 + static_cast<std::uint64_t>(parameters[index] - '0');
    ++index;
  }
  if (index == parameters.size()) return {static_cast<double>(whole), std::string_view::npos};
  if (parameters[index] == ';') return {static_cast<double>(whole), index};
  const std::size_t semicolon = parameters.find(';', index);
  const std::size_t end = semicolon == std::string_view::npos ? parameters.size() : semicolon;
  return {numericValue(parameters.substr(start, end - start)), semicolon};
}

}  // namespace

void applyColorSelection(std::string_view parameters, Pen& pen, Console& console) {
  if (parameters.size() < 3) {
    if (applyShortCode(parameters, pen)) return;
    // Any other short text is one piece as a whole (never cut at ";"); its value
    // 0 is the full reset to light grey on black, as ESC "[m" means elsewhere.
    const double value = numericValue(parameters);
    if (value == 0) {
      pen.bold = false;
      pen.blink = false;
      pen.foreground = 7;
      pen.background = 0;
      return;
    }
    applyPiece(value, Piece::kLast, pen, console);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const PieceValue piece = pieceAt(parameters, start);
    if (piece.end == std::string_view::npos) {
      applyPiece(piece.value, Piece::kLast, pen, console);
      return;
    }
    applyPiece(piece.value, Piece::kMiddle, pen, console);
    start = piece.end + 1;
  }
}

}  // namespace tavik
