#include "ansi/control_sequence.h"

#include <array>
#include <optional>
#include <string>

#include "ansi/color_selection.h"
#include "common/ascii.h"
#include "stops/stop_sites.h"
#include "text/numbers.h"

namespace tavik {

namespace {

// What a character at the probe position means. The single-character finals
// are distinct and "2" is none of them, so one look-up decides.
enum class Final : unsigned char {
  kNone,
  kCursorPosition,  // "H"
  kColorSelection,  // "m"
  kCursorForward,   // "C"
  kWithoutEffect,   // "f", "s", "u", "h", "A", "B", "D", "R", "K"
  kFirstOfHome,     // "2": the final "2J" (home) when a "J" follows, else passed over
};

constexpr std::array<Final, 256> kFinals = [] {
  std::array<Final, 256> finals{};
  finals['H'] = Final::kCursorPosition;
  finals['m'] = Final::kColorSelection;
  finals['C'] = Final::kCursorForward;
  for (const char c : {'f', 's', 'u', 'h', 'A', 'B', 'D', 'R', 'K'}) {
    finals[static_cast<unsigned char>(c)] = Final::kWithoutEffect;
  }
  finals['2'] = Final::kFirstOfHome;
  return finals;
}();

// A row or column text of a cursor position; one with no characters means 1.
double coordinateValue(std::string_view text, StopSite site) {
  return text.empty() ? 1.0 : numericValue(text, site);
}

void cursorPosition(std::string_view parameters, ScreenModel& model, Console& console) {
  std::string_view rowText = parameters;
  std::string_view columnText;
  const std::size_t semicolon = parameters.find(';');
  if (semicolon != std::string_view::npos) {
    rowText = parameters.substr(0, semicolon);
    // A further ";" and what follows stay part of the column text.
    columnText = parameters.substr(semicolon + 1);
  }
  // Both texts are read before either value is narrowed, so a bad column text
  // is reported before a row too large for single precision.
  const double row = coordinateValue(rowText, kReadingTheRowOfACursorPosition);
  const double column = coordinateValue(columnText, kReadingTheColumnOfACursorPosition);
  moveCursorTo(row, column, model, console);
}

void home(ScreenModel& model, Console& console) {
  model.cursor = Cursor{};  // row 1, column 1
  model.lineEnds.cursorPlaced();
  model.pen.foreground = kDefaultForeground;
  model.pen.background = kDefaultBackground;
  console.setConsoleColors(kDefaultForeground, kDefaultBackground, kColouringTheConsoleAtHome);
  console.placeConsoleCursor(1, 1, kPlacingTheCursorAtHome);
}

// The bytes of a sequence as a reader can see them: ESC as "ESC", the
// other control bytes and those above 126 in hexadecimal, a long one cut short.
std::string readableSequence(std::string_view sequence) {
  constexpr std::size_t kLongest = 40;
  std::string text;
  for (std::size_t index = 0; index < sequence.size() && index < kLongest; ++index) {
    const auto byte = static_cast<unsigned char>(sequence[index]);
    if (byte == kEscape) {
      text += "ESC";
    } else if (byte < 0x20 || byte > 0x7E) {
      // A byte a terminal would act on, or one past ASCII: "\xHH".
      text += {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    } else {
      text += static_cast<char>(byte);
    }
  }
  if (sequence.size() > kLongest) text += "...";
  return text;
}

// What the sequence that stopped the run held, for the explanation of the stop.
void explainSequence(FatalStop& stop, std::string_view sequence, Final final,
                     const ScreenModel& model, const Console& console) {
  explain(stop, [&](StopContext& context) {
    if (context.what.empty()) {
      if (stop.message == kIllegalFunctionCall && final == Final::kCursorPosition) {
        const bool rowTaken =
            fitsInt16(model.cursor.row) &&
            console.acceptsCursorAt(
                roundToInt16(model.cursor.row, kRoundingTheRowOfARefusedCursorPosition), 1);
        context.what = rowTaken ? "a column outside 1-80" : "a row outside 1-25";
        context.advice = kAdviceForLineEnds;
      } else if (stop.message == kOverflow) {
        context.what = "a number too large";
      } else if (stop.message == kTypeMismatch) {
        context.what = "a number whose type mark does not suit it";
      }
    }
    if (!context.what.empty()) context.what += " in " + readableSequence(sequence);
  });
}

}  // namespace

std::size_t handleControlSequence(std::string_view line, std::size_t position, ScreenModel& model,
                                  Console& console) {
  // Positions count from 1: the ESC is line[position - 1] and the "[" line[position],
  // so the parameter text starts at index position + 1 and the search just after "[".
  const std::size_t parametersStart = position + 1;

  const auto parametersBefore = [&](std::size_t probe) {
    return line.substr(parametersStart, probe - 1 - parametersStart);
  };
  // Every character that is no recognised final (digits, ";", unknown letters, a
  // further ESC) is passed over; the first final ends the sequence. The first
  // byte passed over where a sequence would end, neither a parameter nor an
  // intermediate byte, says what the sequence was to its count: a final
  // that tavik does not know, or a byte that no sequence holds.
  int readOnPast = -1;
  const auto count = [&](std::optional<unsigned char> withoutEffect) {
    if (readOnPast >= 0 && isFinalByte(static_cast<unsigned char>(readOnPast))) {
      model.passedOver.readOnPastUnknownFinal(static_cast<unsigned char>(readOnPast));
    } else if (readOnPast >= 0) {
      model.passedOver.withoutFinal();
    } else if (withoutEffect) {
      model.passedOver.endedWithoutEffect(*withoutEffect);
    }
  };
  for (std::size_t probe = position + 2; probe <= line.size(); ++probe) {
    const auto byte = static_cast<unsigned char>(line[probe - 1]);
    const Final final = kFinals[byte];
    if (final == Final::kNone) {
      if (readOnPast < 0 && !isParameterByte(byte) && !isIntermediateByte(byte)) readOnPast = byte;
      continue;
    }
    try {
      switch (final) {
        case Final::kCursorPosition:
          cursorPosition(parametersBefore(probe), model, console);
          count(std::nullopt);
          return probe + 1;
        case Final::kColorSelection:
          applyColorSelection(parametersBefore(probe), model.pen, console);
          count(std::nullopt);
          return probe + 1;
        case Final::kCursorForward:
          moveCursorForward(numericValue(parametersBefore(probe), kReadingTheCountOfACursorForward),
                            model);
          count(std::nullopt);
          return probe + 1;
        case Final::kWithoutEffect:
          count(byte);
          return probe + 1;
        case Final::kFirstOfHome:
          if (probe < line.size() && line[probe] == 'J') {
            home(model, console);
            count(std::nullopt);
            return probe + 2;
          }
          break;
        case Final::kNone:
          break;
      }
    } catch (FatalStop& stop) {
      explainSequence(stop, line.substr(position - 1, probe - position + 1), final, model, console);
      throw;
    }
  }
  // No recognised final in the rest of the line: the rest is consumed unseen.
  if (readOnPast >= 0) {
    count(std::nullopt);
  } else {
    model.passedOver.withoutFinal();
  }
  return line.size() + 1;
}

}  // namespace tavik
