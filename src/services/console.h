#pragma once
// The 80 by 25 text console as a model in memory: cells, cursor, colours and a
// scrolling text window, with the range checks and print rules the program
// relies on. It draws nothing itself: a ConsoleSink shows it, and with standard
// output redirected the print operations write their bytes to a ByteSink instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/byte_block.h"
#include "services/fatal_stop.h"

namespace tavik {

inline constexpr int kConsoleRows = 25;
inline constexpr int kConsoleColumns = 80;

// One character cell as the console shows it.
struct ConsoleCell {
  unsigned char byte = ' ';     // shown as its code page 437 glyph
  std::uint8_t foreground = 7;  // 0-31: colour foreground % 16, blinking from 16 on
  std::uint8_t background = 0;  // 0-15: shown as colour background % 8
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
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

// A destination for bytes, such as redirected standard output.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Every row, column and colour arrives as an integer that the caller rounded with
// roundToInt16 (which stops with "Overflow" first); a value outside the accepted
// range stops the run with "Illegal function call" before anything changes.
class Console {
 public:
  // `sink` is not owned and must outlive the console. With `redirected` not null,
  // print operations write their bytes there and leave cells and cursor alone.
  // The cursor starts at startRow, startColumn (where the shell left it), taken
  // to the nearest cell of the 80 by 25 console; on row 25 it moves to row 24 and
  // the window scrolls up by one row just before the first operation.
  explicit Console(ConsoleSink& sink, ByteSink* redirected = nullptr, int startRow = 1,
                   int startColumn = 1);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Accepts foreground 0-31 and background 0-15 (each first 0-255).
  void setConsoleColors(int foreground, int background, CallSite site = CallSite::here()) {
    comeUp();
    if (static_cast<unsigned>(foreground) > 31 || static_cast<unsigned>(background) > 15) {
      fatalStop(kIllegalFunctionCall, site);
    }
    foreground_ = foreground;
    background_ = background;
  }
  // Accepts a row of the text window or row 25, and a column 1-80 (each first 0-255).
  void placeConsoleCursor(int row, int column, CallSite site = CallSite::here());
  // Blanks the text window and row 25 in the current colours; cursor to the
  // window's top row, column 1.
  void clearConsole();
  // Accepts 1 <= top <= bottom <= 25; cursor to row top, column 1.
  void setTextWindow(int top, int bottom, CallSite site = CallSite::here());
  // Prints by the fitting rule and the print rules; the cursor stays after the text.
  // Redirected: the bytes go to the stream as they are, each CR or LF as CR LF,
  // after a CR LF of its own when the text would pass column 80 of the stream's line.
  void printText(std::string_view text);
  // printText, then one line break (CR LF when redirected).
  void printLine(std::string_view text);
  // The number text of `value`, one blank and a line break.
  void printNumberLine(double value);
  // A run of glyphs drawn along a row in one call: the same as, for each byte
  // of `glyphs` in turn, placeConsoleCursor(row, min(column + index, lastColumn))
  // and then printText of that one byte. The caller has had the row, with
  // `column` <= `lastColumn` <= 80, taken by acceptsCursorAt, which then takes
  // every one of these positions.
  void printGlyphsAt(int row, int column, int lastColumn, std::string_view glyphs) {
    // Redirected output that no sink shows, within a batch, as with standard
    // output on a file: of the placements only the last one stays, and nothing
    // is told about them.
    if (streamIsQuiet() && gatherPlainGlyphs(glyphs)) {
      cursorRow_ = row;
      const int last = column + static_cast<int>(glyphs.size()) - 1;
      cursorColumn_ = last < lastColumn ? last : lastColumn;
      return;
    }
    printGlyphsInTurn(row, column, lastColumn, glyphs);
  }
  // The redirected stream's gathering buffer, lent to a scanner that writes
  // runs of glyphs into it itself, the bytes printGlyphsAt would write for
  // them, and calls no operation of the console until it gives the buffer back.
  // Lent only for a quiet stream (redirected, shown nowhere) within a batch,
  // where nothing else watches those runs; false otherwise. `next` may advance
  // to `limit`, and a block store may write block::kSize bytes from any `next`
  // up to `limit`. `column` is the stream's column: that of the next byte, 1-81.
  struct LentStream {
    char* next;
    char* limit;
    std::size_t column;
  };
  bool lendStream(LentStream& stream) {
    if (!streamIsQuiet()) return false;
    // A nearly full buffer goes out first, so that a loan is worth taking.
    if (pendingSize_ > pending_.size() / 2) flushStream();
    stream = {pending_.data() + pendingSize_, pending_.data() + pending_.size() - block::kSize,
              streamColumn_};
    return true;
  }
  // Takes the buffer back with the bytes up to stream.next and its column.
  void takeStreamBack(const LentStream& stream) {
    pendingSize_ = static_cast<std::size_t>(stream.next - pending_.data());
    streamColumn_ = stream.column;
  }

  // While one exists, the bytes for the redirected stream gather in the console
  // and reach the ByteSink together when it ends, also when a stop unwinds
  // through it: the same bytes in the same order, in a few large writes rather
  // than one for each run of glyphs. Batches may nest.
  class StreamBatch {
   public:
    explicit StreamBatch(Console& console) : console_(console) { ++console_.batches_; }
    ~StreamBatch() {
      if (--console_.batches_ == 0) console_.flushStream();
    }
    StreamBatch(const StreamBatch&) = delete;
    StreamBatch& operator=(const StreamBatch&) = delete;

   private:
    Console& console_;
  };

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
  ConsoleSink& sink_;
  bool sinkShowsNothing_;  // a NullConsoleSink: no need to tell it every step
  bool quietStream_;       // redirected, and the sink shows nothing
  ByteSink* redirected_;
  std::array<std::array<ConsoleCell, kConsoleColumns>, kConsoleRows> cells_{};
  int cursorRow_;
  int cursorColumn_;
  int foreground_ = 7;
  int background_ = 0;
  int windowTop_ = 1;
  int windowBottom_ = 24;
  std::size_t streamColumn_ = 1;     // column of the next byte in the redirected stream
  bool startScrollPending_ = false;  // started on row 25: scroll before the first operation
  int batches_ = 0;                  // StreamBatch objects alive
  std::array<char, 4096> pending_;   // redirected bytes gathered within a batch
  std::size_t pendingSize_ = 0;

  static constexpr std::size_t rowIndex(int row) { return static_cast<std::size_t>(row - 1); }
  static constexpr std::size_t columnIndex(int column) {
    return static_cast<std::size_t>(column - 1);
  }
  // Before every operation: the scroll of a console that started on row 25.
  void comeUp() {
    if (startScrollPending_) scrollAtStart();
  }
  void scrollAtStart();
  // Redirected, shown nowhere, within a batch, with the start's scroll done:
  // runs of glyphs may then go to the stream without the steps of printing.
  bool streamIsQuiet() const { return quietStream_ && batches_ > 0 && !startScrollPending_; }
  void printGlyphsInTurn(int row, int column, int lastColumn, std::string_view glyphs);
  // Gathers, within a batch, glyphs that fit the rest of the stream's line and
  // hold no CR or LF: printed one at a time they go out unchanged. False, with
  // nothing gathered, for any others.
  bool gatherPlainGlyphs(std::string_view glyphs) {
    if (glyphs.empty() || streamColumn_ - 1 + glyphs.size() > kConsoleColumns ||
        glyphs.size() > pending_.size() - pendingSize_) {
      return false;
    }
    char* const out = pending_.data() + pendingSize_;
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
      const char c = glyphs[index];
      if (c == '\r' || c == '\n') return false;
      out[index] = c;
    }
    pendingSize_ += glyphs.size();
    streamColumn_ += glyphs.size();
    return true;
  }
  void printCharacter(unsigned char c);
  void writeGlyph(unsigned char byte);
  void lineBreak();
  void scrollWindow();
  void moveCursor(int row, int column);
  bool insideWindow() const;
  ConsoleCell blankCell() const;
  void streamText(std::string_view text);
  void streamGlyphs(std::string_view glyphs);
  // Bytes for the redirected stream: to the ByteSink, or gathered in a batch.
  void emit(std::string_view bytes);
  void flushStream();
};

// The text printNumberLine shows for `value`, without its trailing blank:
// " 4", "-12", " 3.25", " .05", " 1.5D+20".
std::string numberText(double value);

}  // namespace tavik
