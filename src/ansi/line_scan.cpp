#include "ansi/line_scan.h"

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

}  // namespace

void scanLine(std::string_view line, ScreenModel& model, Console& console) {
  const std::size_t length = line.size();
  // Positions count from 1; the last character is examined like every other.
  std::size_t position = 1;
  while (position <= length) {
    if (position < length && line[position - 1] == kEscape && line[position] == '[') {
      position = handleControlSequence(line, position, model, console);
    } else {
      drawGlyph(line[position - 1], model, console);
      ++position;
    }
  }
}

void interpretSourceFile(std::string_view commandText, ScreenModel& model, Console& console,
                         TextFiles& files) {
  files.openForReading(commandText, kSourceFileNumber);
  std::size_t lineCount = 0;
  while (!files.atEndOfFile(kSourceFileNumber)) {
    files.readLine(kSourceFileNumber);
    ++lineCount;
  }
  files.closeFile(kSourceFileNumber);

  // The second pass meets exactly the lines the first one counted, so it reads
  // without testing for the end; the file stays open for the writers' final close.
  files.openForReading(commandText, kSourceFileNumber);
  for (std::size_t i = 0; i < lineCount; ++i) {
    const std::string line = files.readLine(kSourceFileNumber);
    scanLine(line, model, console);
  }
}

}  // namespace tavik
