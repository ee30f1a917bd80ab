/*
 * Keeps the cells, cursor and text window in step with what the sink is told, or sends printed
 * bytes to a redirected stream instead. printText picks the path: streamText for the stream,
 * otherwise printCharacter for each byte, which obeys a control code or draws through writeGlyph.
 * Each path tracks a column of its own and breaks the line first when a text would not fit. Cells
 * change before the sink hears of it. Numbers take the same way once numberText has made them
 * text.
 */
#include "services/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik {

namespace {

// CR and LF, which the redirected stream writes as CR LF.
bool isLineEndByte(char c) { return c == '\r' || c == '\n'; }

// Column 81 is the pending line break after a write in column 80.
constexpr int kPendingColumn = kConsoleColumns + 1;

}  // namespace

Console::Console(ConsoleSink& sink) : sink_(sink) {}

Console::Console(ByteSink& redirected) : sink_(nowhere_), redirected_(&redirected) {}

void Console::clearConsole() {
  const ConsoleCell blank = blankCell();
  for (int row = windowTop_; row <= windowBottom_; ++row) cells_[rowIndex(row)].fill(blank);
  cells_[rowIndex(kConsoleRows)].fill(blank);
  if (windowBottom_ >= kConsoleRows - 1) {
    // Row 25 lies in the window or right below it: one block.
    sink_.rowsCleared(windowTop_, kConsoleRows, blank);
  } else {
    sink_.rowsCleared(windowTop_, windowBottom_, blank);
    sink_.rowsCleared(kConsoleRows, kConsoleRows, blank);
  }
  moveCursor(windowTop_, 1);
}

void Console::setTextWindow(int top, int bottom, CallSite site) {
  if (top < 1 || top > bottom || bottom > kConsoleRows) fatalStop(kIllegalFunctionCall, site);
  windowTop_ = top;
  windowBottom_ = bottom;
  moveCursor(top, 1);
}

void Console::printText(std::string_view text) {
  if (text.empty()) return;
  if (redirected_ != nullptr) {
    streamText(text);
    return;
  }
  // The fitting rule: from column 70, 11 bytes end in column 80 and stay on the row (69 + 11 =
  // 80), while 12 start a new one. In column 1 a break would gain no room, so a longer text wraps
  // in writeGlyph instead. Control bytes count too.
  if (cursorColumn_ != 1 &&
      static_cast<std::size_t>(cursorColumn_ - 1) + text.size() > kConsoleColumns) {
    lineBreak();
  }
  for (const char c : text) printCharacter(static_cast<unsigned char>(c));
}

void Console::printLine(std::string_view text) {
  printText(text);
  if (redirected_ != nullptr) {
    streamLineEnd();
  } else {
    lineBreak();
  }
}

void Console::printGlyphsInTurn(int row, int column, int lastColumn, PaddedText glyphs) {
  // Each placement leaves a column of 80 at most, so no byte needs the fitting
  // rule's line break.
  for (std::size_t index = 0; index < glyphs.size(); ++index) {
    moveCursor(row, columnAfter(column, index, lastColumn));
    printCharacter(static_cast<unsigned char>(glyphs.data()[index]));
  }
}

void Console::streamText(std::string_view text) {
  if (streamColumn_ != 1 && text.size() > streamRoom()) streamLineEnd();
  // Runs without CR or LF go out as they are; each CR or LF becomes CR LF.
  while (!text.empty()) {
    // A CR LF pair counts as two line ends: AB, CR, LF, C goes out as AB, CR LF, CR LF, C, with an
    // empty run between the two.
    std::size_t run = 0;
    while (run < text.size() && !isLineEndByte(text[run])) ++run;
    redirected_->write(text.substr(0, run));
    streamColumn_ += run;
    if (run == text.size()) return;
    streamLineEnd();
    text.remove_prefix(run + 1);
  }
}

void Console::streamLongGlyphs(PaddedText glyphs) {
  for (std::size_t done = 0; done < glyphs.size(); done += block::kSize) {
    streamBlockOfGlyphs(glyphs.part(done, std::min(block::kSize, glyphs.size() - done)));
  }
}

void Console::streamGlyphsInTurn(std::string_view glyphs) {
  // One byte at a time, the fitting check applies to each byte, so a long run splits where the
  // line is full instead of moving to a new line as a whole.
  for (std::size_t index = 0; index < glyphs.size(); ++index) streamText(glyphs.substr(index, 1));
}

void Console::streamLineEnd() {
  redirected_->write("\r\n");
  streamColumn_ = 1;
}

void Console::printNumberLine(double value) { printLine(numberText(value) + ' '); }

// There is no range check: row must be 1-25 and column 1-80, so a pending cursor column of 81 is
// not a valid argument.
const ConsoleCell& Console::cellAt(int row, int column) const {
  return cells_[rowIndex(row)][columnIndex(column)];
}

void Console::printCharacter(unsigned char c) {
  switch (c) {
    case 7:
      sink_.beep();
      break;
    case 9:
      // Writes at least one blank, then stops at column 9, 17 and so on: from column 9 it goes on
      // to 17, and from 73 to the pending 81, where 80 % 8 is 0.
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
        // On the window's last row, or outside the window, the cursor stays put: this code does
        // not scroll.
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
  // The break waits until a further glyph comes, so filling column 80 of the window's last row
  // does not scroll it by itself.
  if (cursorColumn_ == kPendingColumn) lineBreak();
  ConsoleCell& cell = cells_[rowIndex(cursorRow_)][columnIndex(cursorColumn_)];
  cell = ConsoleCell{byte, static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
  sink_.cellChanged(cursorRow_, cursorColumn_, cell);
  moveCursor(cursorRow_, cursorColumn_ + 1);
}

void Console::lineBreak() {
  // Row 25 counts as a bottom even when the window ends above it: with window 1-24, a break there
  // scrolls rows 1-24 and leaves the cursor on row 24.
  if (cursorRow_ == windowBottom_ || cursorRow_ == kConsoleRows) {
    scrollWindow();
    moveCursor(windowBottom_, 1);
  } else {
    moveCursor(cursorRow_ + 1, 1);
  }
}

void Console::scrollWindow() {
  const ConsoleCell blank = blankCell();
  // Going downwards, each row is read before it is overwritten. A window of one row skips the loop
  // and is only blanked.
  for (int row = windowTop_; row < windowBottom_; ++row) {
    cells_[rowIndex(row)] = cells_[rowIndex(row + 1)];
  }
  cells_[rowIndex(windowBottom_)].fill(blank);
  sink_.scrolled(windowTop_, windowBottom_, blank);
}

bool Console::insideWindow() const {
  return cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_;
}

ConsoleCell Console::blankCell() const {
  return ConsoleCell{' ', static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
}

namespace {

// The magnitude's decimal digits, rounded to 16 significant digits with halves
// away from zero, trailing zeros dropped; `exponent` is that of the first digit.
struct RoundedDigits {
  char digits[16];
  int count;
  int exponent;
};

RoundedDigits roundedDigits(double magnitude) {
  // A double's exact decimal expansion has at most 767 significant digits, so
  // this precision prints it exactly and the 17th digit alone decides the
  // rounding: printf's own rounding would send exact halves to even.
  constexpr int kExactPrecision = 780;
  char text[kExactPrecision + 16];
  std::snprintf(text, sizeof text, "%.*e", kExactPrecision, magnitude);
  // text: d "." d... "e" sign exponent
  RoundedDigits result{};
  result.digits[0] = text[0];
  for (int index = 1; index < 16; ++index) result.digits[index] = text[index + 1];
  // One digit, the point and 780 decimals put the "e" at index 782 and the exponent's sign at 783.
  result.exponent = std::atoi(text + kExactPrecision + 3);
  if (text[17] >= '5') {
    // Rounding up carries through trailing nines: ...1299 becomes ...1300. If all sixteen digits
    // are nines, index ends at -1 and the number becomes 1 with the next higher exponent.
    int index = 15;
    while (index >= 0 && result.digits[index] == '9') result.digits[index--] = '0';
    if (index >= 0) {
      ++result.digits[index];
    } else {
      result.digits[0] = '1';
      ++result.exponent;
    }
  }
  result.count = 16;
  while (result.count > 1 && result.digits[result.count - 1] == '0') --result.count;
  return result;
}

}  // namespace

std::string numberText(double value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  std::string text(1, value < 0 ? '-' : ' ');
  if (value == 0) return text + '0';
  const RoundedDigits rounded = roundedDigits(std::fabs(value));
  const std::string_view digits(rounded.digits, static_cast<std::size_t>(rounded.count));
  const int n = rounded.count;
  const int e = rounded.exponent - (n - 1);  // value = digits x 10^e
  // n + e is the number of places before the point. 1E15 prints in full, but 1E16 gives 17 and
  // takes the D form. Many digits reach that form sooner: .01 has e = -2 and stays fixed, while
  // sixteen digits starting at the same place have e = -17.
  if (std::abs(e) > 16 || n + e > 16) {
    text += digits[0];
    if (n > 1) {
      text += '.';
      text += digits.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "D%c%02d", rounded.exponent < 0 ? '-' : '+',
                  std::abs(rounded.exponent));
    text += exponent;
  } else if (n + e <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-(n + e)), '0');
    text += digits;
  } else {
    const auto whole = static_cast<std::size_t>(n + e);
    if (whole >= digits.size()) {
      text += digits;
      text.append(whole - digits.size(), '0');
    } else {
      text += digits.substr(0, whole);
      text += '.';
      text += digits.substr(whole);
    }
  }
  return text;
}

}  // namespace tavik
