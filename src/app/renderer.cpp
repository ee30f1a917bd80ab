#include "app/renderer.h"

#include <algorithm>

#include "common/cp437.h"
#include "common/pc_text.h"

namespace tavik {

namespace {

constexpr std::string_view kCsi = "\033[";
constexpr std::string_view kWrapOff = "\033[?7l";
// Resetting the scroll region homes the cursor: it is saved and restored around.
constexpr std::string_view kResetRegion = "\0337\033[r\0338";

// The clock is read once per this many changes, and the output flushed when this
// much time has passed since the last flush: a large picture still builds up
// visibly, at no cost per glyph.
constexpr int kEventsPerClockCheck = 256;
constexpr auto kFlushInterval = std::chrono::milliseconds(20);

// The terminal's codes for PC colour `color` (0-15) as a foreground, the
// bright ones among the terminal's bright colours, and for `background` (0-7):
// the ANSI colour of a PC colour is its own mapping again.
int foregroundCode(int color) {
  return (isBright(color) ? 90 : 30) + pcColorOfAnsi(baseColor(color));
}
int backgroundCode(int background) { return 40 + pcColorOfAnsi(background); }

// Whether two cells look alike on the terminal: a blank shows only its
// background, and a background shows modulo 8.
bool looksAlike(const ConsoleCell& a, const ConsoleCell& b) {
  if (baseColor(a.background) != baseColor(b.background)) return false;
  if (isBlankGlyph(a.byte) && isBlankGlyph(b.byte)) return true;
  return a.byte == b.byte && a.foreground == b.foreground;
}

int visibleExtent(int terminalSize, int consoleSize) {
  return terminalSize <= 0 ? consoleSize : std::min(terminalSize, consoleSize);
}

}  // namespace

Renderer::Renderer(ByteSink& out, int terminalRows, int terminalColumns)
    : visibleRows_(visibleExtent(terminalRows, kConsoleRows)),
      visibleColumns_(visibleExtent(terminalColumns, kConsoleColumns)),
      terminalRows_(terminalRows <= 0 ? kConsoleRows : terminalRows),
      terminalColumns_(terminalColumns <= 0 ? kConsoleColumns : terminalColumns),
      out_(out),
      lastFlush_(std::chrono::steady_clock::now()) {}

void Renderer::cellChanged(int row, int column, const ConsoleCell& changed) {
  const ConsoleCell before = cells_.at(row, column);
  cells_.set(row, column, changed);
  if (inline_) {
    inlineMoveTo(row, column);
    pending_ += cp437Glyph(changed.byte);
    ++inlineColumn_;
  } else if (visible(row, column) && !looksAlike(before, changed)) {
    drawGlyph(row, column, changed);
  }
  afterEvent();
}

void Renderer::scrolled(int top, int bottom, const ConsoleCell& blank) {
  for (int row = top; row < bottom; ++row) cells_.copy(row, row + 1);
  cells_.fill(bottom, blank);
  if (inline_) {
    ++owedLineFeeds_;
  } else if (top <= visibleRows_) {
    const int shownBottom = std::min(bottom, visibleRows_);
    takeScreen();
    setAttributes(blank);
    if (shownBottom > top) {
      // The terminal scrolls the region itself; its last row comes in blank.
      setRegion(top, shownBottom);
      moveTo(shownBottom, 1);
      pending_ += '\n';
    } else {
      moveTo(top, 1);
      pending_ += "\033[2K";
    }
    // Where the window reaches below the terminal, or is a single row, the row
    // that came in blank must show what moved into it.
    drawRowOver(shownBottom, blank);
  }
  afterEvent();
}

void Renderer::rowsCleared(int top, int bottom, const ConsoleCell& blank) {
  for (int row = top; row <= bottom; ++row) cells_.fill(row, blank);
  if (inline_) {
    inline_ = false;
    drawWholeScreen(blank);
  } else if (top <= visibleRows_) {
    takeScreen();
    setAttributes(blank);
    if (bottom == kConsoleRows) {
      // The console's last row: erase to the end of the screen, so that no
      // terminal row below the console keeps anything.
      moveTo(top, 1);
      pending_ += "\033[J";
    } else {
      for (int row = top; row <= std::min(bottom, visibleRows_); ++row) {
        moveTo(row, 1);
        pending_ += "\033[2K";
      }
    }
  }
  afterEvent();
}

void Renderer::cursorMoved(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  placeCursor_ = true;
  afterEvent();
}

void Renderer::beep() {
  pending_ += '\a';
  afterEvent();
}

void Renderer::flush() {
  if (takenBack_ != nullptr && takenBack_() && !inline_ && wrapOff_) redrawWholeScreen();
  if (inline_) {
    inlineMoveTo(cursorRow_, cursorColumn_);
  } else if (placeCursor_) {
    // The pending column 81 shows on column 80.
    moveTo(std::min(cursorRow_, visibleRows_), std::min(cursorColumn_, visibleColumns_));
  }
  if (!pending_.empty()) {
    out_.write(pending_);
    pending_.clear();
  }
  eventsSinceClock_ = 0;
  lastFlush_ = std::chrono::steady_clock::now();
}

void Renderer::release() {
  flush();
  const std::string restore = restoreFromState();
  attributesKnown_ = false;
  regionTop_ = regionBottom_ = 0;
  wrapOff_ = false;
  terminalRow_ = terminalColumn_ = 0;
  placeCursor_ = false;
  if (!restore.empty()) out_.write(restore);
}

void Renderer::releaseBelowThePicture() {
  const bool held = !inline_;
  release();
  if (!held) return;
  // The last row with anything on it, counting the cursor's unless it stands
  // at the start of an empty one.
  int last = cursorColumn_ > 1 ? cursorRow_ : cursorRow_ - 1;
  for (int row = kConsoleRows; row > last; --row) {
    if (rowShowsSomething(row)) {
      last = row;
      break;
    }
  }
  std::string move(kCsi);
  move += std::to_string(std::min(last + 1, terminalRows_));
  move += 'H';
  if (last + 1 > terminalRows_) move += "\r\n";
  out_.write(move);
}

std::string Renderer::restoreSequence() const {
  if (inline_) return {};
  return std::string(kResetRegion) + "\033[0m\033[?7h";
}

std::string Renderer::restoreFromState() const {
  std::string restore;
  if (regionTop_ != 0) restore += kResetRegion;
  if (attributesKnown_) restore += "\033[0m";
  if (wrapOff_) restore += "\033[?7h";
  return restore;
}

bool Renderer::visible(int row, int column) const {
  return row <= visibleRows_ && column <= visibleColumns_;
}

bool Renderer::rowShowsSomething(int row) const {
  const ConsoleCell cleared{};
  for (int column = 1; column <= kConsoleColumns; ++column) {
    if (!looksAlike(cells_.at(row, column), cleared)) return true;
  }
  return false;
}

void Renderer::takeScreen() {
  if (wrapOff_) return;
  // Without line wrap a glyph in the terminal's last column, the bottom-right
  // cell included, never moves the cursor on or scrolls the screen.
  pending_ += kWrapOff;
  wrapOff_ = true;
}

void Renderer::drawWholeScreen(const ConsoleCell& blank) {
  takeScreen();
  setAttributes(blank);
  pending_ += "\033[H\033[2J";
  terminalRow_ = 1;
  terminalColumn_ = 1;
  for (int row = 1; row <= visibleRows_; ++row) drawRowOver(row, blank);
}

void Renderer::redrawWholeScreen() {
  // What is pending was worked out against a screen that is gone, and nothing
  // of the terminal's state is known: another program may have set any of it.
  pending_ = "\033[r";
  attributesKnown_ = false;
  regionTop_ = regionBottom_ = 0;
  wrapOff_ = false;
  drawWholeScreen(ConsoleCell{});
  placeCursor_ = true;
}

void Renderer::moveTo(int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  pending_ += kCsi;
  pending_ += std::to_string(row);
  if (column != 1) {
    pending_ += ';';
    pending_ += std::to_string(column);
  }
  pending_ += 'H';
  terminalRow_ = row;
  terminalColumn_ = column;
}

void Renderer::setAttributes(const ConsoleCell& shown) {
  const Attributes wanted{colorOfForeground(shown.foreground), baseColor(shown.background),
                          blinks(shown.foreground)};
  std::string parameters;
  const auto add = [&parameters](int value) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(value);
  };
  const bool blankOnly = isBlankGlyph(shown.byte);
  if (!attributesKnown_) {
    add(0);
    add(foregroundCode(wanted.color));
    add(backgroundCode(wanted.background));
    if (wanted.blink) add(5);
    attributes_ = wanted;
  } else if (blankOnly) {
    // A blank shows only its background; the other attributes may stay.
    if (wanted.background != attributes_.background) add(backgroundCode(wanted.background));
    attributes_.background = wanted.background;
  } else {
    if (wanted.color != attributes_.color) add(foregroundCode(wanted.color));
    if (wanted.background != attributes_.background) add(backgroundCode(wanted.background));
    if (wanted.blink != attributes_.blink) add(wanted.blink ? 5 : 25);
    attributes_ = wanted;
  }
  attributesKnown_ = true;
  if (parameters.empty()) return;
  pending_ += kCsi;
  pending_ += parameters;
  pending_ += 'm';
}

void Renderer::setRegion(int top, int bottom) {
  if (top == regionTop_ && bottom == regionBottom_) return;
  pending_ += kCsi;
  pending_ += std::to_string(top);
  pending_ += ';';
  pending_ += std::to_string(bottom);
  pending_ += 'r';
  regionTop_ = top;
  regionBottom_ = bottom;
  // Setting the region homes the cursor.
  terminalRow_ = 1;
  terminalColumn_ = 1;
}

void Renderer::drawGlyph(int row, int column, const ConsoleCell& shown) {
  takeScreen();
  moveTo(row, column);
  setAttributes(shown);
  pending_ += cp437Glyph(shown.byte);
  // In the terminal's last column the cursor stays put (line wrap is off).
  terminalColumn_ = column < terminalColumns_ ? column + 1 : 0;
}

void Renderer::drawRowOver(int row, const ConsoleCell& shown) {
  for (int column = 1; column <= visibleColumns_; ++column) {
    const ConsoleCell& wanted = cells_.at(row, column);
    if (!looksAlike(shown, wanted)) drawGlyph(row, column, wanted);
  }
}

void Renderer::inlineMoveTo(int row, int column) {
  const int down = row - inlineRow_ + owedLineFeeds_;
  owedLineFeeds_ = 0;
  if (down > 0) {
    for (int step = 0; step < down; ++step) pending_ += "\r\n";
    inlineColumn_ = 1;
  } else if (down < 0) {
    csi(-down, 'A');
  }
  if (column < inlineColumn_) {
    pending_ += '\r';
    inlineColumn_ = 1;
  }
  if (column > inlineColumn_) csi(column - inlineColumn_, 'C');
  inlineRow_ = row;
  inlineColumn_ = column;
}

void Renderer::csi(int value, char final) {
  pending_ += kCsi;
  pending_ += std::to_string(value);
  pending_ += final;
}

void Renderer::afterEvent() {
  if (++eventsSinceClock_ < kEventsPerClockCheck) return;
  eventsSinceClock_ = 0;
  if (std::chrono::steady_clock::now() - lastFlush_ >= kFlushInterval) flush();
}

}  // namespace tavik
