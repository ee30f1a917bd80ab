#include "ansi/color_selection.h"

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

enum class Piece { kMiddle, kLast };

// An unknown code shows the message; inside a sequence it leaves the meaning
// of the rest in doubt, and the run ends with the value shown alone on a
// cleared console.
void unknownCode(double value, Piece piece, Console& console) {
  console.printLine(kUnknownColorCode);
  if (piece == Piece::kLast) return;
  console.clearConsole();
  console.printNumberLine(value);
  fatalStop(kStopMessage);
}

// One piece whose value is the whole number `code`, if that is a code with a
// meaning; false, with the pen unchanged, for any other.
bool applyKnownCode(std::uint32_t code, Piece piece, Pen& pen) {
  switch (code) {
    case 0:
      pen.bold = false;
      pen.blink = false;
      if (piece == Piece::kMiddle) {
        pen.foreground = 15;
        pen.background = 0;
      }
      return true;
    case 1:
      pen.bold = true;
      return true;
    case 5:
      pen.blink = true;
      return true;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
      pen.foreground = tableColor(static_cast<int>(code) - 30, pen.bold);
      return true;
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
      pen.background = tableColor(static_cast<int>(code) - 40, pen.blink);
      return true;
    default:
      return false;
  }
}

// One piece of any value, compared exactly: 31.5 is no colour code.
void applyPiece(double value, Piece piece, Pen& pen, Console& console) {
  const bool whole =
      value >= 0 && value < 48 && value == static_cast<double>(static_cast<int>(value));
  if (!whole || !applyKnownCode(static_cast<std::uint32_t>(value), piece, pen)) {
    unknownCode(value, piece, console);
  }
}

// A short text outside the table is one last piece as a whole (never cut at
// ";"); its value 0 is the full reset to light grey on black, as ESC "[m"
// means elsewhere.
void applyShortValue(double value, Pen& pen, Console& console) {
  if (value == 0) {
    pen.bold = false;
    pen.blink = false;
    pen.foreground = 7;
    pen.background = 0;
    return;
  }
  applyPiece(value, Piece::kLast, pen, console);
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
    applyShortValue(numericValue(parameters), pen, console);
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

std::size_t applyPlainColorSelection(std::string_view rest, Pen& pen, Console& console) {
  // Each piece is applied as it ends, to a copy of the pen that replaces the
  // pen once the whole text has been read and every code in it was known; an
  // unknown code or any other text leaves the pen alone and the work to
  // applyColorSelection, from the start.
  constexpr std::ptrdiff_t kMaxDigits = 9;  // values of up to 9 digits fit 32 bits
  const char* const begin = rest.data();
  const char* const end = begin + rest.size();
  const char* at = begin;
  Pen next = pen;
  for (;;) {
    const char* const pieceStart = at;
    std::uint32_t value = 0;  // an empty piece is 0
    for (; at < end; ++at) {
      const unsigned digit = static_cast<unsigned char>(*at) - static_cast<unsigned>('0');
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    if (at == end || at - pieceStart > kMaxDigits) return 0;
    if (*at == ';') {
      if (!applyKnownCode(value, Piece::kMiddle, next)) return 0;
      ++at;
      continue;
    }
    if (*at != 'm') return 0;
    const auto length = static_cast<std::size_t>(at - begin);
    if (length < 3) {
      if (applyShortCode(std::string_view(begin, length), pen)) return length + 1;
      // Any other short text is one piece as a whole: its digits before any ";".
      std::uint32_t shortValue = 0;
      for (const char* c = begin; c < at && *c != ';'; ++c) {
        shortValue = shortValue * 10 + static_cast<std::uint32_t>(*c - '0');
      }
      applyShortValue(shortValue, pen, console);
    } else {
      if (!applyKnownCode(value, Piece::kLast, next)) return 0;
      pen = next;
    }
    return length + 1;
  }
}

}  // namespace tavik
