#include "ansi/color_selection.h"

#include <cstdint>
#include <string>

#include "common/pc_text.h"
#include "console/console.h"
#include "stops/fatal_stop.h"
#include "stops/stop_sites.h"
#include "text/numbers.h"

namespace tavik {

namespace {

constexpr std::string_view kUnknownColorCode = "UNKNOWN COLOR CODE!!!!";

enum class Piece { kMiddle, kLast };

// A value as the console prints it, without the blank that stands for a
// plus: " 7" is "7".
std::string valueText(double value) {
  std::string text = numberText(value);
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

// An unknown code shows the message; inside a sequence it leaves the meaning of
// the rest in doubt, and the run ends with the value alone on a cleared console.
void showUnknownCode(double value, Piece piece, Console& console) {
  console.printLine(kUnknownColorCode);
  if (piece == Piece::kLast) return;
  console.clearConsole();
  console.printNumberLine(value);
  fatalStop(kStopMessage,
            StopContext{.what = "an unknown colour code " + valueText(value) + " before the last"},
            kAnUnknownColourCodeBeforeTheLast);
}

// The PC colour of ANSI colour 0-7, in its bright form when the flag is on:
// a plain sum, for the walk's speed.
int pcColorOf(int ansiColor, bool bright) {
  return pcColorOfAnsi(ansiColor) + (bright ? kBrightColors : 0);
}

// One piece of any value, compared exactly: 31.5 is no colour code. False,
// with the pen unchanged, for a value that is no code with a meaning. It and
// pieceAt are inlined by force: left to itself the compiler calls both for
// every piece, which takes a third of a walk's time.
[[gnu::always_inline]] inline bool applyPiece(double value, Piece piece, Pen& pen) {
  if (!(value >= 0 && value < 48) || value != static_cast<double>(static_cast<int>(value))) {
    return false;
  }
  const int code = static_cast<int>(value);
  switch (code) {
    case 0:
      pen.bold = false;
      pen.blink = false;
      // Before the last piece, 0 is bright white on black.
      if (piece == Piece::kMiddle) {
        pen.foreground = kWhite;
        pen.background = kBlack;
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
      pen.foreground = pcColorOf(code - 30, pen.bold);
      return true;
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
      pen.background = pcColorOf(code - 40, pen.blink);
      return true;
    default:
      return false;
  }
}

// The value of the piece of `parameters` that starts at `start`, and the
// position of the ";" after it (npos for the last piece).
struct PieceValue {
  double value;
  std::size_t end;
};

[[gnu::always_inline]] inline PieceValue pieceAt(std::string_view parameters, std::size_t start) {
  // A piece of a few plain digits (or none), as nearly every piece is, is the
  // whole number numericValue would read from it.
  const LeadingDigits digits = leadingDigits(parameters, start);
  const std::size_t index = digits.end;
  const auto whole = static_cast<double>(digits.value);
  if (index == parameters.size()) return {whole, std::string_view::npos};
  if (parameters[index] == ';') return {whole, index};
  // Any other piece reads as numericValue reads it.
  const std::size_t semicolon = parameters.find(';', index);
  const std::size_t end = semicolon == std::string_view::npos ? parameters.size() : semicolon;
  return {numericValue(parameters.substr(start, end - start), kReadingAColourCode), semicolon};
}

// The one walk over a parameter text, applying it to `pen` as it goes. A text
// of fewer than three characters is one last piece as a whole, never cut at
// ";", whose value 0 is the full reset to light grey on black, as ESC "[m"
// means elsewhere; a longer one is its ";"-pieces in turn. `unknown(value,
// piece)` is told of each code without a meaning and answers whether the walk
// goes on; the walk returns false when it does not.
template <class Unknown>
bool walkColorSelection(std::string_view parameters, Pen& pen, Unknown&& unknown) {
  if (parameters.size() < 3) {
    // Without a ";", the text is its one piece, whose value pieceAt reads fastest.
    const PieceValue whole = pieceAt(parameters, 0);
    const double value = whole.end == std::string_view::npos
                             ? whole.value
                             : numericValue(parameters, kReadingAColourSelectionOfOnePiece);
    if (value == 0) {
      pen = Pen{};
      return true;
    }
    return applyPiece(value, Piece::kLast, pen) || unknown(value, Piece::kLast);
  }
  for (std::size_t start = 0;;) {
    const PieceValue piece = pieceAt(parameters, start);
    const Piece kind = piece.end == std::string_view::npos ? Piece::kLast : Piece::kMiddle;
    if (!applyPiece(piece.value, kind, pen) && !unknown(piece.value, kind)) return false;
    if (kind == Piece::kLast) return true;
    start = piece.end + 1;
  }
}

}  // namespace

void applyColorSelection(std::string_view parameters, Pen& pen, Console& console) {
  walkColorSelection(parameters, pen, [&console](double value, Piece piece) {
    showUnknownCode(value, piece, console);
    return true;
  });
}

bool applyKnownColorSelection(std::string_view parameters, Pen& pen) {
  Pen next = pen;
  if (!walkColorSelection(parameters, next, [](double, Piece) { return false; })) return false;
  pen = next;
  return true;
}

}  // namespace tavik
