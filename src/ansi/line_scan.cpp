#include "ansi/line_scan.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "ansi/control_sequence.h"
#include "services/byte_block.h"
#include "services/numbers.h"

namespace tavik {

namespace {

constexpr char kEscape = '\033';

void drawGlyph(char glyph, ScreenModel& model, Console& console) {
  // The row is rounded first, so that its failure is the one reported.
  const std::int16_t row = roundToInt16(model.cursor.row);
  const std::int16_t column = roundToInt16(model.cursor.column);
  console.placeConsoleCursor(row, column);
  console.setConsoleColors(model.pen.foreground, model.pen.background);
  console.printText(std::string_view(&glyph, 1));
  model.putGlyph(static_cast<unsigned char>(glyph));
  const float next = narrowToSingle(static_cast<double>(model.cursor.column) + 1.0);
  model.cursor.column = next > kGridColumns ? static_cast<float>(kGridColumns) : next;
}

// Draws and stores glyphs from the start of `run`, which holds no control
// sequence and is followed by a line's padding, and returns how many. From a
// whole column of the grid, on a row the console takes, every glyph of the run
// goes in one console call and one model call: glyph i lands in column
// min(column + i, 79), which is where drawing one at a time puts it, as the
// column advances by one and then holds at 79; every one of those positions is
// one the console takes, since it takes any column 1-80 on a row it takes, so
// none of the checks can stop. The row does not change along the run, so it is
// rounded once. Any other glyph (at a fractional column, at column 80 or
// beyond, at a row the console may refuse) goes alone, through every check in
// turn.
std::size_t drawGlyphs(std::string_view run, ScreenModel& model, Console& console) {
  const Cursor at = model.cursor;
  const bool wholeColumn = at.column >= 1 && at.column <= static_cast<float>(kGridColumns) &&
                           at.column == static_cast<float>(static_cast<int>(at.column));
  // A row of this size rounds without "Overflow".
  if (wholeColumn && std::fabs(at.row) < 32767.0f) {
    const int row = roundToInt16(at.row);
    const int column = static_cast<int>(at.column);
    if (console.acceptsCursorAt(row, column)) {
      // The pen's colours are always ones the console takes, so setting them
      // before the first placement changes nothing.
      console.setConsoleColors(model.pen.foreground, model.pen.background);
      console.printPaddedGlyphsAt(row, column, kGridColumns, run);
      model.putPaddedGlyphs(row, column, run);
      const std::size_t room = static_cast<std::size_t>(kGridColumns - column);
      model.cursor.column = static_cast<float>(
          run.size() < room ? column + static_cast<int>(run.size()) : kGridColumns);
      return run.size();
    }
  }
  drawGlyph(run[0], model, console);
  return 1;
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

// The first `length` (at most 16) bytes from `at`, the rest of sixteen zero, as
// two words.
struct TextKey {
  std::uint64_t low;
  std::uint64_t high;
};

TextKey keyOf(const char* at, std::size_t length) {
  // A window of sixteen 0xFF bytes and sixteen zeros gives the mask of the
  // first `length` bytes.
  static constexpr unsigned char kWindow[2 * block::kSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF};
  std::uint64_t low;
  std::uint64_t high;
  std::uint64_t lowMask;
  std::uint64_t highMask;
  std::memcpy(&low, at, 8);
  std::memcpy(&high, at + 8, 8);
  std::memcpy(&lowMask, kWindow + block::kSize - length, 8);
  std::memcpy(&highMask, kWindow + block::kSize + 8 - length, 8);
  return {low & lowMask, high & highMask};
}

// The slot of a text among the remembered ones.
std::size_t slotOf(const TextKey& key, std::size_t slots) {
  const std::uint64_t mixed = (key.low ^ (key.high * 0x9E3779B97F4A7C15u)) * 0xD6E8FEB86659FD93u;
  return static_cast<std::size_t>(mixed >> 56) % slots;
}

}  // namespace

LineScanner::LineScanner() {
  for (KnownSelection& known : known_) known = {kFree, kFree, {}};
}

bool LineScanner::applyKnownSelection(const char* text, std::size_t length, Pen& pen) {
  const TextKey key = keyOf(text, length);
  // Open addressing: a text sits in its own slot or in the first free one after
  // it. Once every slot is taken, further texts are worked out each time.
  std::size_t slot = slotOf(key, kKnownSelections);
  for (std::size_t probes = 0; probes < kKnownSelections; ++probes) {
    KnownSelection& known = known_[slot];
    if (known.low == key.low && known.high == key.high) {
      known.change.applyTo(pen);
      return true;
    }
    if (known.low == kFree && known.high == kFree) {
      const std::optional<PenChange> change = plainColorChange(std::string_view(text, length));
      if (!change) return false;
      known = {key.low, key.high, *change};
      change->applyTo(pen);
      return true;
    }
    slot = (slot + 1) % kKnownSelections;
  }
  const std::optional<PenChange> change = plainColorChange(std::string_view(text, length));
  if (!change) return false;
  change->applyTo(pen);
  return true;
}

const char* LineScanner::handleSequence(const char* at, std::string_view line, ScreenModel& model,
                                        Console& console) {
  // Nearly every sequence is a colour selection of digits and ";": no digit
  // and no ";" is a final ("2" only with a "J" after it), so when the first
  // other character is "m", that is the final. The line's padding holds the
  // rest of the block.
  const char* const text = at + 2;
  const std::size_t length =
      block::lowestBit(~block::digitOrSemicolonMask(text) | (std::uint32_t{1} << block::kSize));
  const char* const end = line.data() + line.size();
  if (length < block::kSize && text + length < end && text[length] == 'm' &&
      applyKnownSelection(text, length, model.pen)) {
    return text + length + 1;
  }
  // The handler counts positions from 1.
  const auto position = static_cast<std::size_t>(at - line.data()) + 1;
  return line.data() + (handleControlSequence(line, position, model, console) - 1);
}

void LineScanner::scanPaddedLine(std::string_view line, ScreenModel& model, Console& console) {
  const Console::StreamBatch batch(console);
  // Every character is examined, the last one included.
  const char* const end = line.data() + line.size();
  const char* at = line.data();
  while (at < end) {
    if (*at == kEscape && at + 1 < end && at[1] == '[') {
      at = handleSequence(at, line, model, console);
      continue;
    }
    const char* const runEnd = nextSequence(at + 1, end);
    std::string_view run(at, static_cast<std::size_t>(runEnd - at));
    while (!run.empty()) run.remove_prefix(drawGlyphs(run, model, console));
    at = runEnd;
  }
}

void LineScanner::scanLine(std::string_view line, ScreenModel& model, Console& console) {
  padded_.assign(line);
  padded_.append(kLinePadding, '\0');
  scanPaddedLine(std::string_view(padded_.data(), line.size()), model, console);
}

void scanLine(std::string_view line, ScreenModel& model, Console& console) {
  LineScanner().scanLine(line, model, console);
}

void interpretSourceFile(std::string_view commandText, ScreenModel& model, Console& console,
                         TextFiles& files) {
  files.openForReading(commandText, kSourceFileNumber);
  std::size_t lineCount = 0;
  while (!files.atEndOfFile(kSourceFileNumber)) {
    files.skipLine(kSourceFileNumber);
    ++lineCount;
  }
  files.closeFile(kSourceFileNumber);

  // The second pass meets exactly the lines the first one counted, so it reads
  // without testing for the end; the file stays open for the writers' final close.
  files.openForReading(commandText, kSourceFileNumber);
  LineScanner scanner;
  // One line's memory serves every line; the padding follows its bytes.
  std::string line;
  for (std::size_t i = 0; i < lineCount; ++i) {
    files.readLine(kSourceFileNumber, line);
    const std::size_t length = line.size();
    line.append(LineScanner::kLinePadding, '\0');
    scanner.scanPaddedLine(std::string_view(line.data(), length), model, console);
  }
}

}  // namespace tavik
