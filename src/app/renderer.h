#pragma once
// Shows the console model on a terminal with standard control sequences: cursor
// placement, SGR colours, a scroll region and erasing. It keeps a copy of what
// the terminal shows, sends only what differs, and buffers its bytes.

#include <array>
#include <chrono>
#include <string>

#include "console/console.h"

namespace tavik {

// A ConsoleSink that draws on a terminal of the given size, from its top-left
// corner. Cells outside the terminal are kept but not drawn, and nothing wraps or
// scrolls because of them.
//
// Until the console is first cleared the renderer writes inline: printed glyphs
// and line breaks go out as plain text and CR LF from wherever the terminal's
// cursor stands, so that text printed before any clear (the usage text) appears
// after the shell's prompt and nothing is erased. The first clear takes over the
// screen: line wrap off, the whole screen erased, absolute placement from then on.
class Renderer final : public ConsoleSink {
 public:
  // `out` receives the bytes, one write per flush; it is not owned and must
  // outlive the renderer. A terminal size of 0 or less counts as 80 by 25.
  Renderer(ByteSink& out, int terminalRows, int terminalColumns);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Each change is turned into bytes at once; the bytes go out on flush, which
  // the renderer also does by itself every few hundredths of a second.
  void cellChanged(int row, int column, const ConsoleCell& cell) override;
  void scrolled(int top, int bottom, const ConsoleCell& blank) override;
  void rowsCleared(int top, int bottom, const ConsoleCell& blank) override;
  void cursorMoved(int row, int column) override;
  void beep() override;

  // From now on each flush first asks `takenBack` whether the terminal was
  // given away for a while (a stop of the process) and taken back since it was
  // last asked: what the terminal shows is then unknown, and while the renderer
  // holds the screen the flush draws the whole console again.
  void redrawWhenTakenBack(bool (*takenBack)()) { takenBack_ = takenBack; }
  // Sends everything pending, the terminal's cursor placed at the console's.
  void flush();
  // Flushes, then gives the terminal back for plain output from where its cursor
  // stands: default attributes, line wrap on, no scroll region. A later change
  // takes the screen again.
  void release();
  // Gives the terminal back as release does, then, where the renderer holds
  // the screen, puts its cursor at the start of the line below every row
  // that shows anything and below the console's cursor: on the terminal's
  // last row when that line is past it, with a line feed that scrolls it
  // into view. So lines written after it stand below the picture.
  void releaseBelowThePicture();
  // Bytes that bring the terminal to its normal state (default attributes, line
  // wrap on, no scroll region) without moving its cursor, from any state this
  // renderer's output can leave it in, even cut short in the middle of a flush:
  // what a signal handler sends. Empty while inline, which changes nothing.
  std::string restoreSequence() const;

 private:
  struct Attributes {
    int color = kDefaultForeground;       // 0-15
    int background = kDefaultBackground;  // 0-7
    bool blink = false;
  };

  // Layout of the console on the terminal.
  int visibleRows_;
  int visibleColumns_;
  int terminalRows_;
  int terminalColumns_;

  ByteSink& out_;
  bool (*takenBack_)() = nullptr;
  std::string pending_;
  ConsoleRows cells_;  // what the terminal shows, as far as it is known
  int cursorRow_ = 1;
  int cursorColumn_ = 1;

  // Inline mode: the console position at which the terminal's cursor stands,
  // and the line feeds owed for scrolls since.
  bool inline_ = true;
  int inlineRow_ = 1;
  int inlineColumn_ = 1;
  int owedLineFeeds_ = 0;

  // Full-screen mode: what is known of the terminal's state; 0 is unknown.
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  bool attributesKnown_ = false;
  Attributes attributes_;
  int regionTop_ = 0;
  int regionBottom_ = 0;
  bool wrapOff_ = false;      // also: the renderer holds the screen
  bool placeCursor_ = false;  // flush puts the terminal's cursor at the console's

  int eventsSinceClock_ = 0;
  std::chrono::steady_clock::time_point lastFlush_;

  bool visible(int row, int column) const;
  bool rowShowsSomething(int row) const;
  void takeScreen();
  void drawWholeScreen(const ConsoleCell& blank);
  void redrawWholeScreen();
  void moveTo(int row, int column);
  void setAttributes(const ConsoleCell& cell);
  void setRegion(int top, int bottom);
  void drawGlyph(int row, int column, const ConsoleCell& cell);
  void drawRowOver(int row, const ConsoleCell& shown);
  void inlineMoveTo(int row, int column);
  void csi(int value, char final);
  std::string restoreFromState() const;
  void afterEvent();
};

}  // namespace tavik
