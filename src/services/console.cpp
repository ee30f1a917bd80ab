#include "services/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// CR and LF, which the redirected stream writes as CR LF.
bool isLineEndByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= '\r' && (byte == '\r' || byte == '\n');
}

// Column 81 is the pending line break after a write in column 80.
constexpr int kPendingColumn = kConsoleColumns + 1;

}  // namespace

Console::Console(ConsoleSink& sink, ByteSink* redirected, int startRow, int startColumn)
    : sink_(sink),
      sinkShowsNothing_(dynamic_cast<NullConsoleSink*>(&sink) != nullptr),
      quietStream_(redirected != nullptr && sinkShowsNothing_),
      redirected_(redirected),
      cursorRow_(std::clamp(startRow, 1, kConsoleRows)),
      cursorColumn_(std::clamp(startColumn, 1, kConsoleColumns)) {
  if (cursorRow_ == kConsoleRows) {
    cursorRow_ = kConsoleRows - 1;
    startScrollPending_ = true;
  }
}

void Console::scrollAtStart() {
  startScrollPending_ = false;
  scrollWindow();
  sink_.cursorMoved(cursorRow_, cursorColumn_);
}

void Console::placeConsoleCursor(int row, int column, CallSite site) {
  comeUp();
  if (!acceptsCursorAt(row, column)) fatalStop(kIllegalFunctionCall, site);
  moveCursor(row, column);
}

void Console::clearConsole() {
  comeUp();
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
  comeUp();
  if (top < 1 || top > bottom || bottom > kConsoleRows) fatalStop(kIllegalFunctionCall, site);
  windowTop_ = top;
  windowBottom_ = bottom;
  moveCursor(top, 1);
}

void Console::printText(std::string_view text) {
  comeUp();
  if (text.empty()) return;
  if (redirected_ != nullptr) {
    streamText(text);
    return;
  }
  if (cursorColumn_ != 1 &&
      static_cast<std::size_t>(cursorColumn_ - 1) + text.size() > kConsoleColumns) {
    lineBreak();
  }
  for (const char c : text) printCharacter(static_cast<unsigned char>(c));
}

void Console::printLine(std::string_view text) {
  printText(text);
  if (redirected_ != nullptr) {
    emit(kLineEnd);
    streamColumn_ = 1;
  } else {
    lineBreak();
  }
}

void Console::printGlyphsInTurn(int row, int column, int lastColumn, std::string_view glyphs) {
  comeUp();
  const auto placement = [&](std::size_t index) {
    return index < static_cast<std::size_t>(lastColumn - column) ? column + static_cast<int>(index)
                                                                 : lastColumn;
  };
  if (redirected_ == nullptr) {
    // Each placement leaves a column of 80 at most, so no byte needs the
    // fitting rule's line break.
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
      moveCursor(row, placement(index));
      printCharacter(static_cast<unsigned char>(glyphs[index]));
    }
    return;
  }
  // Placement alone moves the cursor here: to each position in turn, of which
  // only the last stays.
  if (glyphs.empty()) return;
  const int finalColumn = placement(glyphs.size() - 1);
  if (sinkShowsNothing_) {
    moveCursor(row, finalColumn);
  } else {
    for (int next = column; next <= finalColumn; ++next) moveCursor(row, next);
  }
  streamGlyphs(glyphs);
}

void Console::streamGlyphs(std::string_view glyphs) {
  // Printed one at a time, a byte gets a line break before it only once the
  // stream's line holds 80 characters. So the bytes go out in pieces: up to the
  // line's 80th character or up to a CR or LF, which becomes CR LF.
  while (!glyphs.empty()) {
    if (streamColumn_ > kConsoleColumns) {
      emit(kLineEnd);
      streamColumn_ = 1;
    }
    const std::size_t room = std::min(glyphs.size(), kConsoleColumns + 1 - streamColumn_);
    std::size_t plain = 0;
    while (plain < room && !isLineEndByte(glyphs[plain])) ++plain;
    if (plain == 0) {
      emit(kLineEnd);
      streamColumn_ = 1;
      glyphs.remove_prefix(1);
      continue;
    }
    emit(glyphs.substr(0, plain));
    streamColumn_ += plain;
    glyphs.remove_prefix(plain);
  }
}

void Console::emit(std::string_view bytes) {
  if (batches_ == 0) {
    redirected_->write(bytes);
    return;
  }
  if (bytes.size() > pending_.size() - pendingSize_) {
    flushStream();
    if (bytes.size() > pending_.size()) {
      redirected_->write(bytes);
      return;
    }
  }
  std::memcpy(pending_.data() + pendingSize_, bytes.data(), bytes.size());
  pendingSize_ += bytes.size();
}

void Console::flushStream() {
  if (pendingSize_ == 0) return;
  redirected_->write(std::string_view(pending_.data(), pendingSize_));
  pendingSize_ = 0;
}

void Console::printNumberLine(double value) { printLine(numberText(value) + ' '); }

const ConsoleCell& Console::cellAt(int row, int column) const {
  return cells_[rowIndex(row)][columnIndex(column)];
}

void Console::printCharacter(unsigned char c) {
  switch (c) {
    case 7:
      sink_.beep();
      break;
    case 9:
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
  if (cursorColumn_ == kPendingColumn) lineBreak();
  ConsoleCell& cell = cells_[rowIndex(cursorRow_)][columnIndex(cursorColumn_)];
  cell = ConsoleCell{byte, static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
  sink_.cellChanged(cursorRow_, cursorColumn_, cell);
  moveCursor(cursorRow_, cursorColumn_ + 1);
}

void Console::lineBreak() {
  if (cursorRow_ == windowBottom_ || cursorRow_ == kConsoleRows) {
    scrollWindow();
    moveCursor(windowBottom_, 1);
  } else {
    moveCursor(cursorRow_ + 1, 1);
  }
}

void Console::scrollWindow() {
  const ConsoleCell blank = blankCell();
  for (int row = windowTop_; row < windowBottom_; ++row) {
    cells_[rowIndex(row)] = cells_[rowIndex(row + 1)];
  }
  cells_[rowIndex(windowBottom_)].fill(blank);
  sink_.scrolled(windowTop_, windowBottom_, blank);
}

void Console::moveCursor(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
  sink_.cursorMoved(row, column);
}

bool Console::insideWindow() const {
  return cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_;
}

ConsoleCell Console::blankCell() const {
  return ConsoleCell{' ', static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
}

void Console::streamText(std::string_view text) {
  if (streamColumn_ != 1 && (streamColumn_ - 1) + text.size() > kConsoleColumns) {
    emit(kLineEnd);
    streamColumn_ = 1;
  }
  // Plain runs go out as they are; each CR or LF becomes CR LF.
  std::size_t runStart = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '\r' && text[index] != '\n') continue;
    if (index > runStart) emit(text.substr(runStart, index - runStart));
    emit(kLineEnd);
    streamColumn_ = 1;
    runStart = index + 1;
  }
  if (runStart < text.size()) {
    emit(text.substr(runStart));
    streamColumn_ += text.size() - runStart;
  }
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
  result.exponent = std::atoi(text + kExactPrecision + 3);
  if (text[17] >= '5') {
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
