#pragma once
// A plain interpreter of source files, written straight from the rules and kept
// free of every shortcut, to check the program's own interpreter against: bytes
// read one at a time, one glyph drawn at a time (cursor placed, colours set, one
// byte printed, one cell stored), every number read with numericValue. It drives
// a real Console and ScreenModel; interpretFrom gathers everything that either
// interpreter leaves behind, so that the two can be compared.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "recording_sink.h"  // beside this header, whatever the include path
#include "reference_line_reader.h"
#include "screen/screen_model.h"
#include "stops/fatal_stop.h"
#include "test_site.h"  // beside this header, whatever the include path
#include "text/numbers.h"

namespace tavik::reference {

inline int tableColor(double code, int base, bool bright) {
  constexpr int kNormal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int normal = kNormal[static_cast<int>(code) - base];
  return bright ? normal + 8 : normal;
}

inline bool isCode(double value, int first, int last) {
  for (int code = first; code <= last; ++code) {
    if (value == code) return true;
  }
  return false;
}

// One piece of a colour selection; `middle` when a ";" follows it.
inline void applyPiece(double value, bool middle, Pen& pen, Console& console) {
  if (value == 0) {
    pen.bold = false;
    pen.blink = false;
    if (middle) {
      pen.foreground = 15;
      pen.background = 0;
    }
  } else if (value == 1) {
    pen.bold = true;
  } else if (value == 5) {
    pen.blink = true;
  } else if (isCode(value, 30, 37)) {
    pen.foreground = tableColor(value, 30, pen.bold);
  } else if (isCode(value, 40, 47)) {
    pen.background = tableColor(value, 40, pen.blink);
  } else {
    console.printLine("UNKNOWN COLOR CODE!!!!");
    if (!middle) return;
    console.clearConsole();
    console.printNumberLine(value);
    fatalStop(kStopMessage, kTestSite);
  }
}

inline void applyColorSelection(std::string_view text, Pen& pen, Console& console) {
  if (text.size() < 3) {
    if (text == "1") {
      pen.bold = true;
      return;
    }
    for (int code = 30; code <= 47; ++code) {
      if (code > 37 && code < 40) continue;
      if (text != std::to_string(code)) continue;
      if (code < 40) {
        pen.foreground = tableColor(code, 30, pen.bold);
      } else {
        pen.background = tableColor(code, 40, pen.blink);
      }
      return;
    }
    // Any other short text is one last piece; 0 also means 7 on 0.
    const double value = numericValue(text, kTestSite);
    if (value == 0) {
      pen.foreground = 7;
      pen.background = 0;
    }
    applyPiece(value, false, pen, console);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = text.find(';', start);
    if (semicolon == std::string_view::npos) {
      applyPiece(numericValue(text.substr(start), kTestSite), false, pen, console);
      return;
    }
    applyPiece(numericValue(text.substr(start, semicolon - start), kTestSite), true, pen, console);
    start = semicolon + 1;
  }
}

// `position` (from 1) is that of an ESC followed by "["; returns the position
// after the sequence, or line.size() + 1 when the line holds no final for it.
inline std::size_t handleControlSequence(std::string_view line, std::size_t position,
                                         ScreenModel& model, Console& console) {
  const auto at = [&](std::size_t p) { return p <= line.size() ? line[p - 1] : '\0'; };
  // The probe starts on the "[", which is no final.
  for (std::size_t probe = position + 2; probe <= line.size(); ++probe) {
    const char c = at(probe);
    const std::string_view parameters = line.substr(position + 1, probe - position - 2);
    if (c == 'H') {
      std::string_view rowText = parameters;
      std::string_view columnText;
      const std::size_t semicolon = parameters.find(';');
      if (semicolon != std::string_view::npos) {
        rowText = parameters.substr(0, semicolon);
        columnText = parameters.substr(semicolon + 1);
      }
      const double row = rowText.empty() ? 1 : numericValue(rowText, kTestSite);
      const double column = columnText.empty() ? 1 : numericValue(columnText, kTestSite);
      model.cursor.row = narrowToSingle(row, kTestSite);
      model.cursor.column = narrowToSingle(column, kTestSite);
      const int consoleRow = roundToInt16(model.cursor.row, kTestSite);
      const int consoleColumn = roundToInt16(model.cursor.column, kTestSite);
      console.placeConsoleCursor(consoleRow, consoleColumn, kTestSite);
      return probe + 1;
    }
    if (c == 'f' || c == 's' || c == 'u' || c == 'h') return probe + 1;
    if (c == 'm') {
      reference::applyColorSelection(parameters, model.pen, console);
      return probe + 1;
    }
    if (c == 'A' || c == 'B') return probe + 1;
    if (c == 'C') {
      const double count = numericValue(parameters, kTestSite);
      model.cursor.column = narrowToSingle(
          static_cast<double>(model.cursor.column) + (count > 0 ? count : 1), kTestSite);
      return probe + 1;
    }
    if (c == 'D' || c == 'R') return probe + 1;
    if (c == '2' && at(probe + 1) == 'J') {
      model.cursor = Cursor{1, 1};
      model.pen.foreground = 7;
      model.pen.background = 0;
      console.setConsoleColors(7, 0, kTestSite);
      console.placeConsoleCursor(1, 1, kTestSite);
      return probe + 2;
    }
    if (c == 'K') return probe + 1;
  }
  return line.size() + 1;
}

inline void drawGlyph(char glyph, ScreenModel& model, Console& console) {
  const int row = roundToInt16(model.cursor.row, kTestSite);
  const int column = roundToInt16(model.cursor.column, kTestSite);
  console.placeConsoleCursor(row, column, kTestSite);
  console.setConsoleColors(roundToInt16(model.pen.foreground, kTestSite),
                           roundToInt16(model.pen.background, kTestSite), kTestSite);
  console.printText(std::string_view(&glyph, 1));
  model.putGlyph(static_cast<unsigned char>(glyph));
  model.cursor.column = narrowToSingle(static_cast<double>(model.cursor.column) + 1, kTestSite);
  if (model.cursor.column > kGridColumns) model.cursor.column = kGridColumns;
}

// Every character of the line is examined, the last one included.
inline void scanLine(std::string_view line, ScreenModel& model, Console& console) {
  std::size_t position = 1;
  while (position <= line.size()) {
    if (line[position - 1] == '\033' && position < line.size() && line[position] == '[') {
      position = handleControlSequence(line, position, model, console);
    } else {
      drawGlyph(line[position - 1], model, console);
      ++position;
    }
  }
}

// Both passes over the bytes of a source file: the lines are counted, then
// exactly that many are read again and scanned.
inline void interpret(std::string_view bytes, ScreenModel& model, Console& console) {
  LineReader counting(bytes);
  std::size_t count = 0;
  while (!counting.atEndOfFile()) {
    counting.readLine();
    ++count;
  }
  LineReader reading(bytes);
  for (std::size_t line = 0; line < count; ++line) {
    reference::scanLine(reading.readLine(), model, console);
  }
}

}  // namespace tavik::reference

namespace tavik {

// Where an interpretation starts: the console's kind and state, the model's
// cursor and pen. The model is reset first; the grid starts blank.
struct InterpretationSetup {
  bool redirected = false;  // print bytes go to a stream, and nothing shows the console
  bool recording = false;   // else a RecordingSink sees every change (else a NullConsoleSink)
  int windowBottom = kDefaultWindowBottom;  // the console's text window is rows 1 to this
  Cursor cursor;
  Pen pen;
};

// Everything an interpretation leaves behind, to compare two by.
struct InterpretationOutcome {
  std::string grid;  // glyph, foreground and background of every cell, row by row
  float cursorRow = 0, cursorColumn = 0;
  int penForeground = 0, penBackground = 0;
  bool bold = false, blink = false;
  std::string consoleCells;  // byte, foreground and background of every console cell
  int consoleRow = 0, consoleColumn = 0, consoleForeground = 0, consoleBackground = 0;
  int windowTop = 0, windowBottom = 0;
  std::vector<std::string> events;  // what a RecordingSink was told
  std::string bytes;                // the redirected stream
  std::string stop;                 // the stop's message; empty when the run went on
  friend bool operator==(const InterpretationOutcome&, const InterpretationOutcome&) = default;
};

// Runs `interpret(model, console)` from `setup` and gathers its outcome; a stop
// is part of the outcome.
template <class Interpret>
InterpretationOutcome interpretFrom(const InterpretationSetup& setup, Interpret&& interpret) {
  RecordingSink recordingSink;
  NullConsoleSink nullSink;
  ConsoleSink& sink = setup.recording ? static_cast<ConsoleSink&>(recordingSink) : nullSink;
  StringByteSink stream;
  Console shown{sink};
  Console redirected{stream};
  Console& console = setup.redirected ? redirected : shown;
  ScreenModel model;
  model.reset();
  model.cursor = setup.cursor;
  model.pen = setup.pen;
  InterpretationOutcome outcome;
  try {
    if (setup.windowBottom != kDefaultWindowBottom)
      console.setTextWindow(1, setup.windowBottom, kTestSite);
    interpret(model, console);
  } catch (const FatalStop& stop) {
    outcome.stop = stop.message;
  }
  for (int row = 1; row <= kGridRows; ++row) {
    for (int column = 1; column <= kGridColumns; ++column) {
      const Cell& cell = model.cellAt(row, column);
      outcome.grid += {static_cast<char>(cell.glyph), static_cast<char>(cell.foreground),
                       static_cast<char>(cell.background)};
    }
  }
  outcome.cursorRow = model.cursor.row;
  outcome.cursorColumn = model.cursor.column;
  outcome.penForeground = model.pen.foreground;
  outcome.penBackground = model.pen.background;
  outcome.bold = model.pen.bold;
  outcome.blink = model.pen.blink;
  for (int row = 1; row <= kConsoleRows; ++row) {
    for (int column = 1; column <= kConsoleColumns; ++column) {
      const ConsoleCell& cell = console.cellAt(row, column);
      outcome.consoleCells += {static_cast<char>(cell.byte), static_cast<char>(cell.foreground),
                               static_cast<char>(cell.background)};
    }
  }
  outcome.consoleRow = console.cursorRow();
  outcome.consoleColumn = console.cursorColumn();
  outcome.consoleForeground = console.foreground();
  outcome.consoleBackground = console.background();
  outcome.windowTop = console.windowTop();
  outcome.windowBottom = console.windowBottom();
  outcome.events = std::move(recordingSink.events);
  outcome.bytes = stream.take();
  return outcome;
}

}  // namespace tavik
