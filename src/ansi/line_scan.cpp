#include "ansi/line_scan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ansi/color_selection.h"
#include "ansi/control_sequence.h"
#include "services/numbers.h"

namespace tavik {

namespace {

using PackedPen = LineScanner::PackedPen;
using PenChange = LineScanner::PenChange;

// One glyph through every check in turn, for a cursor anywhere.
void drawGlyph(char glyph, ScreenModel& model, Console& console) {
  // The row is rounded first, so that its failure is the one reported.
  const std::int16_t row = roundToInt16(model.cursor.row);
  const std::int16_t column = roundToInt16(model.cursor.column);
  console.placeConsoleCursor(row, column);
  console.setConsoleColors(model.pen.foreground, model.pen.background);
  console.printText(std::string_view(&glyph, 1));
  model.putGlyph(static_cast<unsigned char>(glyph));
  model.cursor.column = columnAfter(model.cursor.column);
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
      context.laidOutByLineEnds = !past16Bits;
    });
    throw;
  }
}

constexpr char kEscape = '\033';

constexpr PackedPen packPen(const Pen& pen) {
  return attributeOf(pen.foreground, pen.background) |
         static_cast<PackedPen>((pen.bold ? 2 : 0) + (pen.blink ? 1 : 0)) << 8;
}

constexpr Pen unpackPen(PackedPen packed) {
  return Pen{static_cast<int>(packed & 0x0F), static_cast<int>(packed >> 4 & 0x0F),
             (packed >> 9 & 1) != 0, (packed >> 8 & 1) != 0};
}

// A run of glyphs in the colours of `pen`, from a cell of the grid on a row
// that the console takes: what drawGlyph does for each glyph in
// turn, where none of the checks can stop, since the console takes every
// column 1-80 on a row it takes. Returns the column after the run.
int drawRun(int row, int column, PaddedText run, PackedPen pen, ScreenModel& model,
            Console& console) {
  console.setConsoleColors(static_cast<int>(pen & 0x0F), static_cast<int>(pen >> 4 & 0x0F));
  console.printGlyphsAt(row, column, kGridColumns, run);
  model.putGlyphs(row, column, run, static_cast<unsigned char>(pen));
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
    if (const std::uint32_t starts = block::pairMask(from, kEscape, '[')) {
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

// The slot of a text among 2 to the `slotBits` remembered ones: the top bits
// of a product, since a bit of a product depends only on the factor's
// bits at and below it. The fold first brings the last bytes of a text into
// the low half, where the digits and ";" of texts such as "45;35;31" and
// "45;35;32" differ.
std::size_t slotOf(const block::Words& text, int slotBits) {
  std::uint64_t mixed = text.low ^ (text.high * 0x9E3779B97F4A7C15u);
  mixed ^= mixed >> 32;
  mixed *= 0xD6E8FEB86659FD93u;
  return static_cast<std::size_t>(mixed >> (64 - slotBits));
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

// What the colour selection `text` does to any pen, worked out by applying it
// to a pen with each pair of flags: a colour it leaves unset is one it keeps.
// Empty for a text with a code that has no meaning.
std::optional<PenChange> changeOf(std::string_view text) {
  constexpr int kUnset = -1;
  PenChange change{};
  for (int flags = 0; flags < 4; ++flags) {
    Pen probe{kUnset, kUnset, flags >= 2, flags % 2 == 1};
    if (!applyKnownColorSelection(text, probe)) return std::nullopt;
    const bool keepsForeground = probe.foreground == kUnset;
    const bool keepsBackground = probe.background == kUnset;
    // Which colours a selection sets depends on its codes alone, not on the flags.
    change.kept = (keepsForeground ? 0x0Fu : 0u) | (keepsBackground ? 0xF0u : 0u);
    change.outcomes[flags] =
        packPen(Pen{keepsForeground ? 0 : probe.foreground, keepsBackground ? 0 : probe.background,
                    probe.bold, probe.blink});
  }
  return change;
}

}  // namespace

LineScanner::LineScanner()
    : known_(static_cast<KnownSelection*>(std::calloc(kKnownSelections, sizeof(KnownSelection)))) {
  if (!known_) throw std::bad_alloc();
}

std::optional<LineScanner::PenChange> LineScanner::changeOf(std::string_view text) {
  return tavik::changeOf(text);
}

LineScanner::PackedPen LineScanner::applySelection(const char* text, std::size_t length,
                                                   PackedPen pen) {
  const block::Words key = keyOf(text, length);
  const KnownSelection& known = known_[slotOf(key, kKnownSelectionBits)];
  if (((known.text.low ^ key.low) | (known.text.high ^ key.high)) == 0) {
    return known.change.applyTo(pen);
  }
  return learnSelection(key, std::string_view(text, length), pen);
}

LineScanner::PackedPen LineScanner::learnSelection(const block::Words& key, std::string_view text,
                                                   PackedPen pen) {
  // Open addressing over a few slots: a text sits in its own slot or in one of
  // the next ones. A text that finds them all taken is applied without being
  // remembered.
  std::size_t slot = slotOf(key, kKnownSelectionBits);
  for (std::size_t probe = 0; probe < kSlotsPerText; ++probe) {
    KnownSelection& known = known_[slot];
    if (known.text == key) return known.change.applyTo(pen);
    if (known.text == kFree) {
      const std::optional<PenChange> change = changeOf(text);
      if (!change) return kUnknownCode;
      known = {key, *change};
      return change->applyTo(pen);
    }
    slot = (slot + 1) & (kKnownSelections - 1);
  }
  Pen unpacked = unpackPen(pen);
  if (!applyKnownColorSelection(text, unpacked)) return kUnknownCode;
  return packPen(unpacked);
}

const char* LineScanner::scanCommonCases(const char* at, PaddedText line, ScreenModel& model,
                                         Console& console) {
  const std::optional<std::pair<int, int>> cell = wholeCell(model.cursor, console);
  if (!cell) return at;
  // The cursor and the pen in locals, which the compiler can keep in
  // registers: the stores of the runs could otherwise alias them. The model
  // has them back before any other rule sees it.
  int row = cell->first;
  int column = cell->second;
  PackedPen pen = packPen(model.pen);
  const auto handBack = [&] {
    model.cursor.row = static_cast<float>(row);
    model.cursor.column = static_cast<float>(column);
    model.pen = unpackPen(pen);
  };

  const char* const end = line.end();
  // Whether a control sequence starts at `here`; after a run one always does.
  // The tests are joined without branches: each alone is well predicted, but
  // not their order.
  const auto startsAt = [end](const char* here) {
    return (here + 1 < end) & (here[0] == kEscape) & (here[1] == '[');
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
      const PackedPen changed = applySelection(text, length, pen);
      if (changed == kUnknownCode) break;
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
      handBack();
      moveCursorForward(count, model);
      if (model.cursor.column > static_cast<float>(kGridColumns)) return final + 1;
      column = static_cast<int>(model.cursor.column);
    } else {
      break;
    }
    at = final + 1;
    atStart = startsAt(at);
  }
  handBack();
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
      if (*at == kEscape && at + 1 < end && at[1] == '[') {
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

void interpretSourceFile(TypedName name, ScreenModel& model, Console& console, TextFiles& files) {
  files.openForReading(name, kSourceFileNumber);
  const std::size_t lineCount = files.countLines(kSourceFileNumber);
  files.closeFile(kSourceFileNumber);

  // The second pass meets exactly the lines the first one counted, so it reads
  // without testing for the end; the file stays open for the writers' final close.
  files.openForReading(name, kSourceFileNumber);
  LineScanner scanner;
  PaddedBuffer spill;  // lines that do not lie whole in the read buffer
  std::size_t line = 0;
  try {
    for (; line < lineCount; ++line) {
      scanner.scanLine(files.readLine(kSourceFileNumber, spill), model, console);
    }
  } catch (FatalStop& stop) {
    explain(stop, [&](StopContext& context) {
      if (context.activity.empty()) context.activity = "interpreting";
      if (context.file.empty()) context.file = name.spelled;
      context.line = line + 1;
    });
    throw;
  }
}

}  // namespace tavik
