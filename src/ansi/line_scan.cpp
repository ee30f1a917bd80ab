#include "ansi/line_scan.h"

#include <cmath>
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

// Draws and stores glyphs from the start of `run`, which holds no control
// sequence, and returns how many. From a whole column of the grid, on a row the
// console takes, every glyph of the run goes in one console call and one model
// call: glyph i lands in column min(column + i, 79), which is where drawing one
// at a time puts it, as the column advances by one and then holds at 79; every
// one of those positions is one the console takes, since it takes any column
// 1-80 on a row it takes, so none of the checks can stop. The row does not
// change along the run, so it is rounded once. Any other glyph (at a fractional
// column, at column 80 or beyond, at a row the console may refuse) goes alone,
// through every check in turn.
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
      model.putGlyphs(row, column, run);
      const std::size_t room = static_cast<std::size_t>(kGridColumns - column);
      model.cursor.column = static_cast<float>(
          run.size() < room ? column + static_cast<int>(run.size()) : kGridColumns);
      return run.size();
    }
  }
  drawGlyph(run[0], model, console);
  return 1;
}

// Whether a control sequence starts at `at`: ESC followed by "[".
bool startsSequence(const char* at, const char* end) {
  return *at == kEscape && at + 1 < end && at[1] == '[';
}

// The first ESC "[" from `from` on, or `end`; an ESC on its own is a glyph.
// Runs are short, a few bytes between sequences: a plain loop does as well as
// memchr here.
const char* nextSequence(const char* from, const char* end) {
  for (; from < end; ++from) {
    if (startsSequence(from, end)) return from;
  }
  return end;
}

}  // namespace

void scanLine(std::string_view line, ScreenModel& model, Console& console) {
  const Console::StreamBatch batch(console);
  // Every character is examined, the last one included.
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* at = begin;
  while (at < end) {
    if (startsSequence(at, end)) {
      // The handler counts positions from 1.
      const auto position = static_cast<std::size_t>(at - begin) + 1;
      at = begin + (handleControlSequence(line, position, model, console) - 1);
      continue;
    }
    const char* runEnd = nextSequence(at + 1, end);
    std::string_view run(at, static_cast<std::size_t>(runEnd - at));
    while (!run.empty()) run.remove_prefix(drawGlyphs(run, model, console));
    at = runEnd;
  }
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
  // One line's memory serves every line.
  std::string line;
  for (std::size_t i = 0; i < lineCount; ++i) {
    files.readLine(kSourceFileNumber, line);
    scanLine(line, model, console);
  }
}

}  // namespace tavik
