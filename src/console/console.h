#pragma once
// The 80 by 25 text console as a model in memory: cells, cursor, colours and a
// scrolling text window, with the range checks and print rules the program
// relies on. It draws nothing itself: a ConsoleSink shows it, or, with standard
// output redirected, the print operations write their bytes to a ConsoleStream
// instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/pc_text.h"
#include "console/column_after.h"
#include "console/console_size.h"
#include "console/console_stream.h"
#include "stops/fatal_stop.h"
#include "text/byte_sink.h"
#include "text/padded_text.h"

namespace tavik {

// A console foreground is a colour 0-15, with kBlinking added when it blinks:
// 0-31. A background is a colour 0-15, shown as its base colour.
inline constexpr int kBlinking = 16;
inline constexpr int kLastConsoleForeground = kWhite + kBlinking;
constexpr int colorOfForeground(int foreground) { return foreground % kBlinking; }
constexpr bool blinks(int foreground) { return foreground >= kBlinking; }

// One character cell as the console shows it.
struct ConsoleCell {
  unsigned char byte = ' ';                      // shown as its code page 437 glyph
  std::uint8_t foreground = kDefaultForeground;  // 0-31, with its blinking
  std::uint8_t background = kDefaultBackground;  // 0-15: shown as colour background % 8
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The cells of the 25 rows of 80 columns, with the rows known to hold one
// cell throughout: filling such a row with that cell again costs nothing, so
// that clearing a console that is clear already, as a run of form feeds
// does, costs a look at each row. Rows and columns count from 1.
class ConsoleRows {
 public:
  const ConsoleCell& at(int row, int column) const { return cells_[index(row)][index(column)]; }
  void set(int row, int column, const ConsoleCell& cell) {
    uniform_[index(row)] = false;
    cells_[index(row)][index(column)] = cell;
  }
  void fill(int row, const ConsoleCell& cell) {
    const std::size_t at = index(row);
    if (uniform_[at] && cells_[at][0] == cell) return;
    cells_[at].fill(cell);
    uniform_[at] = true;
  }
  void copy(int toRow, int fromRow) {
    cells_[index(toRow)] = cells_[index(fromRow)];
    uniform_[index(toRow)] = uniform_[index(fromRow)];
  }

 private:
  static constexpr std::size_t index(int rowOrColumn) {
    return static_cast<std::size_t>(rowOrColumn - 1);
  }
  std::array<std::array<ConsoleCell, kConsoleColumns>, kConsoleRows> cells_{};
  std::array<bool, kConsoleRows> uniform_ = [] {
    std::array<bool, kConsoleRows> all{};
    all.fill(true);
    return all;
  }();
};

// Receives every change of the model, in order, so that it can be shown. Rows and
// columns count from 1. The sink must not call back into the console.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void cellChanged(int row, int column, const ConsoleCell& cell) = 0;
  // Rows top..bottom moved up by one: row top is lost, row bottom is now `blank`.
  virtual void scrolled(int top, int bottom, const ConsoleCell& blank) = 0;
  // Every cell of rows top..bottom is now `blank`.
  virtual void rowsCleared(int top, int bottom, const ConsoleCell& blank) = 0;
  // Column 81 is the pending line break after a write in column 80; the visible
  // cursor then stays on column 80.
  virtual void cursorMoved(int row, int column) = 0;
  virtual void beep() = 0;
};

// A sink that shows nothing.
class NullConsoleSink final : public ConsoleSink {
 public:
  void cellChanged(int, int, const ConsoleCell&) override {}
  void scrolled(int, int, const ConsoleCell&) override {}
  void rowsCleared(int, int, const ConsoleCell&) override {}
  void cursorMoved(int, int) override {}
  void beep() override {}
};

// Every row, column and colour arrives as an integer that the caller rounded with
// roundToInt16 (which stops with "Overflow" first); a value outside the accepted
// range stops the run with "Illegal function call" before anything changes.
// The cursor starts at row 1, column 1.
class Console {
 public:
  // A console shown on `sink`, which is not owned and must outlive it.
  explicit Console(ConsoleSink& sink);
  // A console whose print operations write their bytes to `redirected` (not
  // owned) instead, and leave cells and cursor alone; it is shown nowhere.
  explicit Console(ByteSink& redirected);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Accepts foreground 0-31 and background 0-15.
  void setConsoleColors(int foreground, int background, StopSite site) {
    if (static_cast<unsigned>(foreground) > kLastConsoleForeground ||
        static_cast<unsigned>(background) > kWhite) {
      fatalStop(kIllegalFunctionCall, site);
    }
    foreground_ = foreground;
    background_ = background;
  }
  // Accepts a row of the text window or row 25, and a column 1-80.
  void placeConsoleCursor(int row, int column, StopSite site) {
    if (!acceptsCursorAt(row, column)) fatalStop(kIllegalFunctionCall, site);
    moveCursor(row, column);
  }
  // Blanks the text window and row 25 in the current colours; cursor to the
  // window's top row, column 1.
  void clearConsole();
  // Accepts 1 <= top <= bottom <= 25; cursor to row top, column 1.
  void setTextWindow(int top, int bottom, StopSite site);
  // Prints by the fitting rule and the print rules; the cursor stays after the text.
  // Redirected: the bytes go to the stream as they are, each CR or LF as CR LF,
  // after a CR LF of its own when the text would pass column 80 of the stream's line.
  void printText(std::string_view text);
  // printText, then one line break (CR LF when redirected).
  void printLine(std::string_view text);
  // The number text of `value`, one blank and a line break.
  void printNumberLine(double value);
  // A run of glyphs, at least one, drawn along a row in one call: the same as,
  // for each byte i of `glyphs` in turn, placeConsoleCursor(row,
  // columnAfter(column, i, lastColumn)) and then printText of that one byte.
  // The caller has had the row, with `column` <= `lastColumn` <= 80, taken by
  // acceptsCursorAt, which then takes every one of these positions.
  void printGlyphsAt(int row, int column, int lastColumn, PaddedText glyphs) {
    if (!stream_) {
      printGlyphsInTurn(row, column, lastColumn, glyphs);
      return;
    }
    // Placement alone moves the cursor of a redirected console, and only the
    // last one stays; nothing shows the ones before.
    cursorRow_ = row;
    cursorColumn_ = columnAfter(column, glyphs.size() - 1, lastColumn);
    stream_->glyphs(glyphs);
  }

  // Whether placeConsoleCursor would take this position now.
  bool acceptsCursorAt(int row, int column) const {
    // Bitwise, without branches: callers ask for every line.
    const bool rowAccepted = ((row >= windowTop_) & (row <= windowBottom_)) | (row == kConsoleRows);
    return rowAccepted & (column >= 1) & (column <= kConsoleColumns);
  }

  const ConsoleCell& cellAt(int row, int column) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }

 private:
  NullConsoleSink nowhere_;  // what a redirected console is shown on
  ConsoleSink& sink_;
  std::optional<ConsoleStream> stream_;  // where print operations go, redirected
  ConsoleRows cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = kDefaultForeground;
  int background_ = kDefaultBackground;
  int windowTop_ = 1;
  int windowBottom_ = kDefaultWindowBottom;

  void printGlyphsInTurn(int row, int column, int lastColumn, PaddedText glyphs);
  void printCharacter(unsigned char c);
  void writeGlyph(unsigned char byte);
  void lineBreak();
  void scrollWindow();
  void moveCursor(int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    cursorRow_ = row;
    cursorColumn_ = column;
    if (!stream_) sink_.cursorMoved(row, column);
  }
  bool insideWindow() const;
  ConsoleCell blankCell() const;
};

}  // namespace tavik
