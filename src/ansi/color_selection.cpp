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

// Light grey on black, both flags off.
void resetPen(Pen& pen) {
  pen.bold = false;
  pen.blink = false;
  pen.foreground = 7;
  pen.background = 0;
}

// A short text outside the table is one last piece as a whole (never cut at
// ";"); its value 0 is the full reset to light grey on black, as ESC "[m"
// means elsewhere.
void applyShortValue(double value, Pen& pen, Console& console) {
  if (value == 0) {
    resetPen(pen);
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

// Applies a text of digits and ";" alone as applyColorSelection would when
// that shows no message: every piece of at most 9 digits and every code known.
// False, with the pen unchanged, for any other text.
bool applyPlainText(std::string_view text, Pen& pen) {
  constexpr std::size_t kMaxDigits = 9;  // values of up to 9 digits fit 32 bits
  for (const char c : text) {
    if (c != ';' && (c < '0' || c > '9')) return false;
  }
  if (text.size() < 3) {
    if (applyShortCode(text, pen)) return true;
    // Any other short text is one piece as a whole: its digits before any ";".
    std::uint32_t value = 0;
    for (const char c : text) {
      if (c == ';') break;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0) {
      resetPen(pen);
      return true;
    }
    return applyKnownCode(value, Piece::kLast, pen);
  }
  Pen next = pen;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = text.find(';', start);
    const std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
    if (end - start > kMaxDigits) return false;
    std::uint32_t value = 0;  // an empty piece is 0
    for (std::size_t index = start; index < end; ++index) {
      value = value * 10 + static_cast<std::uint32_t>(text[index] - '0');
    }
    const Piece piece = semicolon == std::string_view::npos ? Piece::kLast : Piece::kMiddle;
    if (!applyKnownCode(value, piece, next)) return false;
    if (piece == Piece::kLast) break;
    start = semicolon + 1;
  }
  pen = next;
  return true;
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

std::optional<PenChange> plainColorChange(std::string_view parameters) {
  // The rules, applied to pens with each pair of flags and with the lowest and
  // the highest colours, give the table: a colour that follows the pen's is kept.
  PenChange change{};
  for (int flags = 0; flags < 4; ++flags) {
    const bool bold = flags >= 2;
    const bool blink = flags % 2 == 1;
    Pen low{0, 0, bold, blink};
    Pen high{15, 15, bold, blink};
    if (!applyPlainText(parameters, low) || !applyPlainText(parameters, high)) return std::nullopt;
    const bool keepsForeground = low.foreground != high.foreground;
    const bool keepsBackground = low.background != high.background;
    change.kept = (keepsForeground ? 0x0Fu : 0u) | (keepsBackground ? 0xF0u : 0u);
    // The low pen's kept colours are 0: its packed form holds only what is set.
    change.outcomes[flags] = packPen(low);
  }
  return change;
}

}  // namespace tavik
