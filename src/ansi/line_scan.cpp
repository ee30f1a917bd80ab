#include "ansi/line_scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ansi/control_sequence.h"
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

// Whether `value` is a whole number from 1 to limit - 1.
bool isWholeBelow(float value, int limit) {
  return value >= 1 && value < static_cast<float>(limit) &&
         value == static_cast<float>(static_cast<int>(value));
}

// Draws and stores glyphs from the start of `run`, which holds no control
// sequence, and returns how many. From a whole position, the glyphs that go to
// columns of their own (up to column 78, after each of which the column simply
// grows by one) are drawn with one console call and stored with one model call,
// with the same effect as drawing each in turn; any other glyph goes alone.
std::size_t drawGlyphs(std::string_view run, ScreenModel& model, Console& console) {
  const Cursor at = model.cursor;
  if (isWholeBelow(at.column, kGridColumns) && isWholeBelow(at.row, 32768)) {
    const int row = static_cast<int>(at.row);
    const int column = static_cast<int>(at.column);
    const std::size_t count = std::min(run.size(), static_cast<std::size_t>(kGridColumns - column));
    const int lastColumn = column + static_cast<int>(count) - 1;
    // The console takes the row with any column from 1 to 80, so the first
    // position vouches for the rest of the run.
    if (console.acceptsCursorAt(row, column)) {
      const std::string_view glyphs = run.substr(0, count);
      // The pen's colours are always ones the console takes, so setting them
      // before the first placement changes nothing.
      console.setConsoleColors(model.pen.foreground, model.pen.background);
      console.printGlyphsAt(row, column, glyphs);
      model.putGlyphs(glyphs);
      model.cursor.column = static_cast<float>(lastColumn + 1);
      return count;
    }
  }
  drawGlyph(run[0], model, console);
  return 1;
}

}  // namespace

void scanLine(std::string_view line, ScreenModel& model, Console& console) {
  // Indexes count from 0 here; the last character is examined like every other.
  std::size_t index = 0;
  while (index < line.size()) {
    if (line[index] == kEscape && index + 1 < line.size() && line[index + 1] == '[') {
      index = handleControlSequence(line, index + 1, model, console) - 1;
      continue;
    }
    // The glyphs up to the next ESC "[", an ESC on its own among them.
    std::size_t end = index + 1;
    while (end < line.size() &&
           !(line[end] == kEscape && end + 1 < line.size() && line[end + 1] == '[')) {
      ++end;
    }
    const std::string_view run = line.substr(index, end - index);
    for (std::size_t drawn = 0; drawn < run.size();) {
      drawn += drawGlyphs(run.substr(drawn), model, console);
    }
    index = end;
  }
}

void interpretSourceFile(std::string_view commandText, ScreenModel& model, Console& console,
                         TextFiles& files) {
  files.openForReading(commandText, kSourceFileNumber);
  // One line's memory serves every line of both passes.
  std::string line;
  std::size_t lineCount = 0;
  while (!files.atEndOfFile(kSourceFileNumber)) {
    files.readLine(kSourceFileNumber, line);
    ++lineCount;
  }
  files.closeFile(kSourceFileNumber);

  // The second pass meets exactly the lines the first one counted, so it reads
  // without testing for the end; the file stays open for the writers' final close.
  files.openForReading(commandText, kSourceFileNumber);
  for (std::size_t i = 0; i < lineCount; ++i) {
    files.readLine(kSourceFileNumber, line);
    scanLine(line, model, console);
  }
}

}  // namespace tavik
