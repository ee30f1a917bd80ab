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
      console.printGlyphsAt(row, column, kGridColumns, run);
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

// The length of the digits and ";" that start the parameter text at `text`,
// up to 16 (all sixteen of the block). No digit and no ";" is a final ("2"
// only with a "J" after it), so the character after them is the first that
// may be one. Reads a block, which the line's padding provides.
std::size_t plainParameterLength(const char* text) {
  return block::lowestBit(~block::digitOrSemicolonMask(text) | (std::uint32_t{1} << block::kSize));
}

// The slot of a text among `slots` remembered ones, a power of two.
std::size_t slotOf(const block::Words& text, std::size_t slots) {
  const std::uint64_t mixed = (text.low ^ (text.high * 0x9E3779B97F4A7C15u)) * 0xD6E8FEB86659FD93u;
  return static_cast<std::size_t>(mixed >> 32) & (slots - 1);
}

// The value of a parameter text of 1 to 4 digits; -1 for any other text (none,
// more digits, or a ";"), which the general way reads.
int smallNumber(const char* from, const char* to) {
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

LineScanner::LineScanner() {
  for (KnownSelection& known : known_) known = {kFree, {}};
}

bool LineScanner::applyKnownSelection(const char* text, std::size_t length, PackedPen& pen) {
  const block::Words key = block::firstBytesAsWords(text, length);
  const KnownSelection& known = known_[slotOf(key, kKnownSelections)];
  if (((known.text.low ^ key.low) | (known.text.high ^ key.high)) == 0) {
    pen = known.change.applyTo(pen);
    return true;
  }
  return learnSelection(key, std::string_view(text, length), pen);
}

bool LineScanner::learnSelection(const block::Words& key, std::string_view text, PackedPen& pen) {
  // Open addressing: a text sits in its own slot or in the first free one after
  // it. Once every slot is taken, further texts are worked out each time.
  std::size_t slot = slotOf(key, kKnownSelections);
  for (std::size_t probes = 0; probes < kKnownSelections; ++probes) {
    const KnownSelection& known = known_[slot];
    if (known.text == key) {
      pen = known.change.applyTo(pen);
      return true;
    }
    if (known.text == kFree) break;
    slot = (slot + 1) & (kKnownSelections - 1);
  }
  const std::optional<PenChange> change = plainColorChange(text);
  if (!change) return false;
  if (known_[slot].text == kFree) known_[slot] = {key, *change};
  pen = change->applyTo(pen);
  return true;
}

const char* LineScanner::handleSequence(const char* at, std::string_view line, ScreenModel& model,
                                        Console& console) {
  // Nearly every sequence is a colour selection of digits and ";", whose final
  // "m" is then the first other character.
  const char* const text = at + 2;
  const std::size_t length = plainParameterLength(text);
  const char* const end = line.data() + line.size();
  if (length < block::kSize && text + length < end && text[length] == 'm') {
    PackedPen pen = packPen(model.pen);
    if (applyKnownSelection(text, length, pen)) {
      model.pen = unpackPen(pen);
      return text + length + 1;
    }
  }
  // The handler counts positions from 1.
  const auto position = static_cast<std::size_t>(at - line.data()) + 1;
  return line.data() + (handleControlSequence(line, position, model, console) - 1);
}

const char* LineScanner::scanQuietly(const char* at, std::string_view line, ScreenModel& model,
                                     Console& console) {
  const Cursor cursor = model.cursor;
  if (!(cursor.row >= 1 && cursor.row <= static_cast<float>(kGridRows) && cursor.column >= 1 &&
        cursor.column <= static_cast<float>(kGridColumns))) {
    return at;
  }
  int row = static_cast<int>(cursor.row);
  int column = static_cast<int>(cursor.column);
  if (static_cast<float>(row) != cursor.row || static_cast<float>(column) != cursor.column ||
      !console.acceptsCursorAt(row, column)) {
    return at;
  }
  Console::LentStream stream;
  if (!console.lendStream(stream)) return at;
  // The loop's state in locals, which the compiler can keep in registers: the
  // stores into the grid and the stream could otherwise alias them.
  char* out = stream.next;
  char* const outLimit = stream.limit;
  std::size_t streamColumn = stream.column;
  PackedPen pen = packPen(model.pen);

  // What the console is told at the end: the last placement (row 0: none)
  // and the colours of the last run (kNoPen: none).
  int consoleRow = 0;
  int consoleColumn = 0;
  constexpr PackedPen kNoPen = ~PackedPen{0};
  PackedPen drawnPen = kNoPen;

  const char* const end = line.data() + line.size();
  // Whether a control sequence starts at `at`; after a run one always does.
  // The tests are joined without branches: each alone is well predicted, but
  // not their order.
  const auto startsAt = [end](const char* here) {
    return (here + 1 < end) & (here[0] == kEscape) & (here[1] == '[');
  };
  bool atStart = startsAt(at);
  while (at < end) {
    if (atStart) {
      // The first character that is no digit and no ";" is the final, when it
      // is "m", "H" or "C" (no digit and no ";" is a final; "2" only before "J").
      const char* const text = at + 2;
      const std::size_t length = plainParameterLength(text);
      const char* const final = text + length;
      if ((length == block::kSize) | (final >= end)) break;
      if (*final == 'm') {
        if (!applyKnownSelection(text, length, pen)) break;
      } else if (*final == 'H') {
        const char* const semicolon = static_cast<const char*>(std::memchr(text, ';', length));
        if (semicolon == nullptr) break;
        const int newRow = smallNumber(text, semicolon);
        const int newColumn = smallNumber(semicolon + 1, final);
        if (newRow < 1 || newRow > kGridRows || newColumn < 1 || newColumn > kGridColumns ||
            !console.acceptsCursorAt(newRow, newColumn)) {
          break;
        }
        row = newRow;
        column = newColumn;
        consoleRow = row;
        consoleColumn = column;
      } else if (*final == 'C') {
        const int count = length == 0 ? 0 : smallNumber(text, final);
        if (count < 0 || column + (count > 0 ? count : 1) > kGridColumns) break;
        column += count > 0 ? count : 1;
      } else {
        break;
      }
      at = final + 1;
      atStart = startsAt(at);
      continue;
    }

    const char* const runEnd = nextSequence(at + 1, end);
    const auto count = static_cast<std::size_t>(runEnd - at);
    // A run that reaches past column 79, one longer than a block, one with a
    // CR or LF (which the stream writes as CR LF), or one the buffer has no
    // room for goes the general way.
    if ((count > block::kSize) | (column + static_cast<int>(count) - 1 > kGridColumns) |
        (out + count + 2 > outLimit)) {
      break;
    }
    if ((block::anyOfMask(at, '\r', '\n') & ((std::uint32_t{1} << count) - 1)) != 0) break;
    // The stream's line holds 80 characters: a run that passes its end gets a
    // CR LF before the first byte that does not fit.
    const std::size_t room = kConsoleColumns + 1 - streamColumn;
    block::copyWhole(out, at);
    if (count <= room) {
      out += count;
      streamColumn += count;
    } else {
      out += room;
      *out++ = '\r';
      *out++ = '\n';
      block::copyWhole(out, at + room);
      out += count - room;
      streamColumn = 1 + count - room;
    }
    model.putShortRun(row, column, at, count, static_cast<unsigned char>(pen));
    consoleRow = row;
    consoleColumn = column + static_cast<int>(count) - 1;
    drawnPen = pen;
    column = consoleColumn < kGridColumns ? consoleColumn + 1 : kGridColumns;
    at = runEnd;
    atStart = true;
  }

  stream.next = out;
  stream.column = streamColumn;
  console.takeStreamBack(stream);
  model.pen = unpackPen(pen);
  model.cursor.row = static_cast<float>(row);
  model.cursor.column = static_cast<float>(column);
  if (drawnPen != kNoPen) {
    const Pen drawn = unpackPen(drawnPen);
    console.setConsoleColors(drawn.foreground, drawn.background);
  }
  if (consoleRow != 0) console.placeConsoleCursor(consoleRow, consoleColumn);
  return at;
}

void LineScanner::scanPaddedLine(std::string_view line, ScreenModel& model, Console& console) {
  const Console::StreamBatch batch(console);
  // Every character is examined, the last one included.
  const char* const end = line.data() + line.size();
  const char* at = line.data();
  while (at < end) {
    at = scanQuietly(at, line, model, console);
    if (at >= end) break;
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
  const std::size_t lineCount = files.countLines(kSourceFileNumber);
  files.closeFile(kSourceFileNumber);

  // The second pass meets exactly the lines the first one counted, so it reads
  // without testing for the end; the file stays open for the writers' final close.
  files.openForReading(commandText, kSourceFileNumber);
  // Redirected bytes gather across lines and go out a few kilobytes at a time.
  const Console::StreamBatch batch(console);
  LineScanner scanner;
  // Lines are scanned where they lie in the read buffer, or else in one
  // string whose memory serves every line.
  static_assert(TextFiles::kLinePadding >= LineScanner::kLinePadding);
  std::string spill;
  for (std::size_t i = 0; i < lineCount; ++i) {
    scanner.scanPaddedLine(files.readLineInPlace(kSourceFileNumber, spill), model, console);
  }
}

}  // namespace tavik
