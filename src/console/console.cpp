/*
 * Carries out the print rules on the cell model and tells the sink of each change once the model
 * holds it. With a stream, text goes there and leaves cells and cursor alone; otherwise it passes
 * the fitting rule and then, byte by byte, the control codes and the glyph writer, which may break
 * the line and scroll the window.
 */
#include "console/console.h"

#include <string>

#include "text/numbers.h"

namespace tavik {

namespace {

// Column 81 is the pending line break after a write in column 80.
constexpr int kPendingColumn = kConsoleColumns + 1;

}  // namespace

Console::Console(ConsoleSink& sink) : sink_(sink) {}

// The reference needs a sink even here; with nowhere_, clearConsole can report its changes without
// asking whether there is a stream.
Console::Console(ByteSink& redirected) : sink_(nowhere_), stream_(std::in_place, redirected) {}

void Console::clearConsole() {
  const ConsoleCell blank = blankCell();
  for (int row = windowTop_; row <= windowBottom_; ++row) cells_.fill(row, blank);
  // Where the window reaches row 25 the loop has filled it already, and this fill returns at once.
  cells_.fill(kConsoleRows, blank);
  if (windowBottom_ >= kConsoleRows - 1) {
    // Row 25 lies in the window or right below it: one block.
    sink_.rowsCleared(windowTop_, kConsoleRows, blank);
  } else {
    sink_.rowsCleared(windowTop_, windowBottom_, blank);
    sink_.rowsCleared(kConsoleRows, kConsoleRows, blank);
  }
  moveCursor(windowTop_, 1);
}

void Console::setTextWindow(int top, int bottom, StopSite site) {
  if (top < 1 || top > bottom || bottom > kConsoleRows) fatalStop(kIllegalFunctionCall, site);
  windowTop_ = top;
  windowBottom_ = bottom;
  moveCursor(top, 1);
}

void Console::printText(std::string_view text) {
  if (text.empty()) return;
  if (stream_) {
    stream_->text(text);
    return;
  }
  // From column 71, ten bytes stay (70 + 10 = 80) and eleven start on the next row. Control codes
  // count as one column each here.
  if (cursorColumn_ != 1 &&
      static_cast<std::size_t>(cursorColumn_ - 1) + text.size() > kConsoleColumns) {
    lineBreak();
  }
  for (const char c : text) printCharacter(static_cast<unsigned char>(c));
}

void Console::printLine(std::string_view text) {
  printText(text);
  if (stream_) {
    stream_->lineEnd();
  } else {
    lineBreak();
  }
}

void Console::printGlyphsInTurn(int row, int column, int lastColumn, PaddedText glyphs) {
  // Each placement leaves a column of 80 at most, so no byte needs the fitting
  // rule's line break.
  for (std::size_t index = 0; index < glyphs.size(); ++index) {
    // Placing anew for each byte keeps a CR or cursor code in the run from shifting the glyphs
    // after it. From column 78 held at 80 the places are 78, 79, 80, 80.
    moveCursor(row, columnAfter(column, index, lastColumn));
    printCharacter(static_cast<unsigned char>(glyphs.data()[index]));
  }
}

void Console::printNumberLine(double value) { printLine(numberText(value) + ' '); }

const ConsoleCell& Console::cellAt(int row, int column) const { return cells_.at(row, column); }

void Console::printCharacter(unsigned char c) {
  switch (c) {
    case 7:
      sink_.beep();
      break;
    case 9:
      // At least one blank is written. From column 80 the cursor reaches 81, where 80 % 8 is 0, so
      // the tab ends without wrapping.
      do {
        writeGlyph(' ');
      } while ((cursorColumn_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      lineBreak();
      break;
    case 11:
      moveCursor(windowTop_, 1);
      break;
    case 12:
      clearConsole();
      break;
    case 28:
      // From the pending column 81 this acts as from column 80.
      if (cursorColumn_ < kConsoleColumns) {
        moveCursor(cursorRow_, cursorColumn_ + 1);
      } else if (insideWindow() && cursorRow_ != windowBottom_) {
        moveCursor(cursorRow_ + 1, 1);
      }
      break;
    case 29:
      if (cursorColumn_ > 1) {
        moveCursor(cursorRow_, cursorColumn_ - 1);
      } else if (insideWindow() && cursorRow_ != windowTop_) {
        moveCursor(cursorRow_ - 1, kConsoleColumns);
      }
      break;
    case 30:
      if (insideWindow() && cursorRow_ != windowTop_) moveCursor(cursorRow_ - 1, cursorColumn_);
      break;
    case 31:
      if (insideWindow() && cursorRow_ != windowBottom_) {
        moveCursor(cursorRow_ + 1, cursorColumn_);
      }
      break;
    default:
      writeGlyph(c);
      break;
  }
}

void Console::writeGlyph(unsigned char byte) {
  // Without this the cell would be looked up at column 81, past the row's end.
  if (cursorColumn_ == kPendingColumn) lineBreak();
  const ConsoleCell cell{byte, static_cast<std::uint8_t>(foreground_),
                         static_cast<std::uint8_t>(background_)};
  cells_.set(cursorRow_, cursorColumn_, cell);
  sink_.cellChanged(cursorRow_, cursorColumn_, cell);
  // Column 80 leads to 81 and not to a new row, so a text that just fills the window's last row
  // does not scroll it.
  moveCursor(cursorRow_, cursorColumn_ + 1);
}

void Console::lineBreak() {
  // A break on row 25 scrolls the window even when that row lies below it, and the cursor lands on
  // the window's last row.
  if (cursorRow_ == windowBottom_ || cursorRow_ == kConsoleRows) {
    scrollWindow();
    moveCursor(windowBottom_, 1);
  } else {
    moveCursor(cursorRow_ + 1, 1);
  }
}

void Console::scrollWindow() {
  const ConsoleCell blank = blankCell();
  // Going from the top down reads each row before it is overwritten.
  for (int row = windowTop_; row < windowBottom_; ++row) cells_.copy(row, row + 1);
  cells_.fill(windowBottom_, blank);
  sink_.scrolled(windowTop_, windowBottom_, blank);
}

bool Console::insideWindow() const {
  return cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_;
}

ConsoleCell Console::blankCell() const {
  return ConsoleCell{' ', static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
}

}  // namespace tavik
