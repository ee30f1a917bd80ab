#include "ansi/line_scan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ansi/color_selection.h"
#include "ansi/control_sequence.h"
#include "common/ascii.h"
#include "stops/stop_sites.h"
#include "text/numbers.h"

namespace tavik {

namespace {

// One glyph through every check in turn, for a cursor anywhere.
void drawGlyph(char glyph, ScreenModel& model, Console& console) {
  // The row is rounded first, so that its failure is the one reported.
  const std::int16_t row = roundToInt16(model.cursor.row, kRoundingTheRowOfAGlyph);
  const std::int16_t column = roundToInt16(model.cursor.column, kRoundingTheColumnOfAGlyph);
  console.placeConsoleCursor(row, column, kAGlyphPastTheLastColumn);
  console.setConsoleColors(model.pen.foreground, model.pen.background, kColouringAGlyph);
  console.printText(std::string_view(&glyph, 1));
  model.putGlyph(static_cast<unsigned char>(glyph));
  model.cursor.column = cursorColumnAfterGlyph(model.cursor.column, kAdvancingPastAGlyph);
}

// One glyph as drawGlyph draws it, with the explanation of a stop: only a
// cursor forward sends the cursor past the console, or past 16 bits.
void drawGlyphExplained(char glyph, ScreenModel& model, Console& console) {
  try {
    drawGlyph(glyph, model, console);
  } catch (FatalStop& stop) {
    explain(stop, [&](StopContext& context) {
      const bool past16Bits = stop.message == kOverflow;
      context.what = past16Bits ? "a glyph after cursor forward past column 32767"
                                : "a glyph after cursor forward past column 80";
      if (!past16Bits) context.advice = kAdviceForLineEnds;
    });
    throw;
  }
}

constexpr char kEscapeChar = static_cast<char>(kEscape);

// A run of glyphs in the colours of `pen`, from a cell of the grid on a row
// that the console takes: what drawGlyph does for each glyph in
// turn, where none of the checks can stop, since the console takes every
// column 1-80 on a row it takes. Returns the column after the run.
int drawRun(int row, int column, PaddedText run, PackedPen pen, ScreenModel& model,
            Console& console) {
  const auto colors = static_cast<ColorByte>(pen);
  console.setConsoleColors(foregroundOf(colors), backgroundOf(colors), kColouringARunOfGlyphs);
  console.printGlyphsAt(row, column, kGridColumns, run);
  model.putGlyphs(row, column, run, colors);
  return columnAfter(column, run.size());
}

// The cursor's cell when it is a whole cell of the grid on a row the console
// takes, where runs of glyphs are drawn in one call.
std::optional<std::pair<int, int>> wholeCell(const Cursor& cursor, const Console& console) {
  if (!(cursor.row >= 1 && cursor.row <= static_cast<float>(kGridRows) && cursor.column >= 1 &&
        cursor.column <= static_cast<float>(kGridColumns))) {
    return std::nullopt;
  }
  const int row = static_cast<int>(cursor.row);
  const int column = static_cast<int>(cursor.column);
  if (static_cast<float>(row) != cursor.row || static_cast<float>(column) != cursor.column ||
      !console.acceptsCursorAt(row, column)) {
    return std::nullopt;
  }
  return std::pair{row, column};
}

// The first ESC "[" from `from` (before `end`) on, or `end`; an ESC on its own
// is a glyph. Reads blocks past `end` into the padding, where a match counts
// for nothing.
const char* nextSequence(const char* from, const char* end) {
  for (; from < end; from += block::kSize) {
    if (const std::uint32_t starts = block::pairMask(from, kEscapeChar, '[')) {
      const char* const found = from + block::lowestBit(starts);
      return found < end ? found : end;
    }
  }
  return end;
}

// The length of the digits and ";" that start the parameter text at `text`,
// up to 16 (all sixteen of the block). No digit and no ";" is a final ("2"
// only with a "J" after it), so the character after them is the first that
// may be one.
std::size_t digitsAndSemicolonsAt(const char* text) {
  return block::lowestBit(~block::digitOrSemicolonMask(text) | (std::uint32_t{1} << block::kSize));
}

// The value of 1 to 4 decimal digits from `from` to `to`; -1 for any other
// text (none, more digits, or a ";"), which the general way reads.
int fourDigitValue(const char* from, const char* to) {
  if (to <= from || to - from > 4) return -1;
  int value = 0;
  for (; from < to; ++from) {
    const unsigned digit = static_cast<unsigned char>(*from) - static_cast<unsigned>('0');
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

}  // namespace

const char* LineScanner::scanCommonCases(const char* at, PaddedText line, ScreenModel& model,
                                         Console& console) {
  const std::optional<std::pair<int, int>> cell = wholeCell(model.cursor, console);
  if (!cell) return at;
  // The cursor and the pen in locals, which the compiler can keep in
  // registers: the stores of the runs could otherwise alias them. They are
  // stored in the model before any other rule sees it.
  int row = cell->first;
  int column = cell->second;
  PackedPen pen = packPen(model.pen);
  const auto storeInModel = [&] {
    model.cursor.row = static_cast<float>(row);
    model.cursor.column = static_cast<float>(column);
    model.pen = unpackPen(pen);
  };

  const char* const end = line.end();
  // Whether a control sequence starts at `here`; after a run one always does.
  // The tests are joined without branches: each alone is well predicted, but
  // not their order.
  const auto startsAt = [end](const char* here) {
    return (here + 1 < end) & (here[0] == kEscapeChar) & (here[1] == '[');
  };
  bool atStart = startsAt(at);
  while (at < end) {
    if (!atStart) {
      const char* const runEnd = nextSequence(at + 1, end);
      column = drawRun(row, column, line.part(at, runEnd), pen, model, console);
      at = runEnd;
      atStart = true;
      continue;
    }
    // The first character that is no digit and no ";" is the final, when it
    // is "m", "H" or "C".
    const char* const text = at + 2;
    const std::size_t length = digitsAndSemicolonsAt(text);
    const char* const final = text + length;
    if ((length == block::kSize) | (final >= end)) break;
    if (*final == 'm') {
      const PackedPen changed = known_.apply(text, length, pen);
      if (changed == KnownSelections::kUnknownCode) break;
      pen = changed;
    } else if (*final == 'H') {
      const auto* semicolon = static_cast<const char*>(std::memchr(text, ';', length));
      if (semicolon == nullptr) break;
      const int newRow = fourDigitValue(text, semicolon);
      const int newColumn = fourDigitValue(semicolon + 1, final);
      if (newRow < 1 || newRow > kGridRows || newColumn < 1 || newColumn > kGridColumns ||
          !console.acceptsCursorAt(newRow, newColumn)) {
        break;
      }
      moveCursorTo(newRow, newColumn, model, console);
      row = newRow;
      column = newColumn;
    } else if (*final == 'C') {
      const int count = length == 0 ? 0 : fourDigitValue(text, final);
      if (count < 0) break;
      storeInModel();
      moveCursorForward(count, model);
      if (model.cursor.column > static_cast<float>(kGridColumns)) return final + 1;
      column = static_cast<int>(model.cursor.column);
    } else {
      break;
    }
    at = final + 1;
    atStart = startsAt(at);
  }
  storeInModel();
  return at;
}

void LineScanner::scanLine(PaddedText line, ScreenModel& model, Console& console) {
  // Every character is examined, the last one included.
  const char* const end = line.end();
  const char* at = line.data();
  try {
    while (at < end) {
      at = scanCommonCases(at, line, model, console);
      if (at >= end) break;
      if (*at == kEscapeChar && at + 1 < end && at[1] == '[') {
        // The handler counts positions from 1.
        const auto position = static_cast<std::size_t>(at - line.data()) + 1;
        at = line.data() + (handleControlSequence(line.view(), position, model, console) - 1);
      } else {
        drawGlyphExplained(*at, model, console);
        ++at;
      }
    }
  } catch (FatalStop& stop) {
    // The common cases never stop: the stop came from the sequence or glyph at `at`.
    explain(stop, [&](StopContext& context) {
      context.position = static_cast<std::size_t>(at - line.data()) + 1;
    });
    throw;
  }
}

}  // namespace tavik
