#include "app/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/recording_sink.h"

namespace tavik {
namespace {

using namespace std::string_literals;

constexpr ConsoleCell kBlank{' ', 7, 0};

// A renderer whose screen a clear of the whole console has taken, its cursor at
// the top-left cell and its output so far dropped.
struct Screen {
  explicit Screen(int rows = 25, int columns = 80) : renderer(out, rows, columns) {
    renderer.rowsCleared(1, kConsoleRows, kBlank);
    renderer.cursorMoved(1, 1);
    renderer.flush();
    out.take();
  }
  // Draws like the console does: the cell, then the cursor after it.
  void print(int row, int column, std::string_view text, int foreground = 7, int background = 0) {
    for (const char c : text) {
      renderer.cellChanged(row, column,
                           {static_cast<unsigned char>(c), static_cast<std::uint8_t>(foreground),
                            static_cast<std::uint8_t>(background)});
      renderer.cursorMoved(row, ++column);
    }
  }
  std::string flushed() {
    renderer.flush();
    return out.take();
  }

  StringByteSink out;
  Renderer renderer;
};

TEST(Renderer, TextBeforeTheFirstClearGoesInlineAsPlainText) {
  StringByteSink out;
  Renderer renderer(out, 25, 80);
  Console console(renderer);
  console.printLine("");
  console.printLine("Usage:");
  console.printText("\x01");
  renderer.flush();
  EXPECT_EQ(out.bytes(), "\r\nUsage:\r\n\xe2\x98\xba");
  EXPECT_EQ(renderer.restoreSequence(), "");
}

TEST(Renderer, FirstClearTakesOverTheWholeScreen) {
  StringByteSink out;
  Renderer renderer(out, 25, 80);
  renderer.rowsCleared(1, kConsoleRows, {' ', 7, 1});
  renderer.cursorMoved(1, 1);
  renderer.flush();
  EXPECT_EQ(out.bytes(), "\033[?7l\033[0;37;44m\033[H\033[2J");
  EXPECT_EQ(renderer.restoreSequence(), "\0337\033[r\0338\033[0m\033[?7h");
}

TEST(Renderer, RunOfGlyphsInOneColourSendsOnePlacementAndOneColour) {
  Screen screen;
  screen.print(2, 1, "AB\xdb\xb0", 14);
  EXPECT_EQ(screen.flushed(), "\033[2H\033[93mAB\xe2\x96\x88\xe2\x96\x91");
  screen.print(2, 5, "C", 14);
  EXPECT_EQ(screen.flushed(), "C");
}

TEST(Renderer, MapsColoursToTerminalAttributes) {
  const struct {
    int foreground;
    int background;
    std::string_view attributes;
  } cases[] = {
      {7, 0, ""},
      {1, 0, "\033[34m"},
      {4, 0, "\033[31m"},
      {6, 0, "\033[33m"},
      {8, 0, "\033[90m"},
      {9, 0, "\033[94m"},
      {11, 0, "\033[96m"},
      {15, 0, "\033[97m"},
      {7, 1, "\033[44m"},
      {7, 12, "\033[41m"},
      {7, 15, "\033[47m"},
      {7, 8, ""},
      {20, 0, "\033[31;5m"},
      {31, 3, "\033[97;46;5m"},
      {16, 0, "\033[30;5m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
    Screen screen;
    screen.print(1, 1, "X", c.foreground, c.background);
    EXPECT_EQ(screen.flushed(), std::string(c.attributes) + "X");
  }
}

TEST(Renderer, ChangesOnlyTheAttributesThatDiffer) {
  Screen screen;
  screen.print(1, 1, "A", 20, 1);
  screen.print(1, 2, "B", 4, 1);
  screen.print(1, 3, "C", 4, 2);
  // A blank shows only its background: its foreground and blink are left alone.
  screen.print(1, 4, " ", 30, 2);
  screen.print(1, 5, " ", 30, 4);
  EXPECT_EQ(screen.flushed(), "\033[31;44;5mA\033[25mB\033[42mC \033[41m ");
}

TEST(Renderer, UnchangedCellsSendNothing) {
  Screen screen;
  screen.print(3, 3, "Hi", 10);
  screen.flushed();
  screen.print(3, 3, "Hi", 10);
  // Blanks that differ only in foreground look the same; so do backgrounds 8 apart.
  screen.print(3, 5, " ", 12, 8);
  screen.print(3, 6, "\0"s, 9, 0);
  screen.renderer.cursorMoved(3, 5);
  EXPECT_EQ(screen.flushed(), "");
}

TEST(Renderer, FlushPlacesTheCursorAtTheConsoleCursor) {
  Screen screen;
  screen.renderer.cursorMoved(7, 12);
  EXPECT_EQ(screen.flushed(), "\033[7;12H");
  // The pending line break after column 80 shows on column 80.
  screen.renderer.cursorMoved(7, 81);
  EXPECT_EQ(screen.flushed(), "\033[7;80H");
  EXPECT_EQ(screen.flushed(), "");
}

TEST(Renderer, ScrollsTheWindowWithAScrollRegion) {
  Screen screen;
  screen.print(24, 1, "Z");
  screen.flushed();
  screen.renderer.scrolled(1, 24, {' ', 7, 1});
  screen.renderer.cursorMoved(24, 1);
  EXPECT_EQ(screen.flushed(), "\033[44m\033[1;24r\033[24H\n");
  screen.renderer.scrolled(1, 24, {' ', 7, 1});
  EXPECT_EQ(screen.flushed(), "\n");
  // The kept copy moved with the screen: "Z" is on row 22 now.
  screen.print(22, 1, "Z");
  EXPECT_EQ(screen.flushed(), "\033[22;2H");
}

TEST(Renderer, ScrollOfOneRowErasesIt) {
  Screen screen;
  screen.renderer.scrolled(5, 5, {' ', 7, 2});
  EXPECT_EQ(screen.flushed(), "\033[42m\033[5H\033[2K\033[1H");
}

TEST(Renderer, ClearErasesItsRowsAndBelowTheLastRow) {
  Screen screen;
  screen.renderer.rowsCleared(3, 5, {' ', 7, 4});
  EXPECT_EQ(screen.flushed(), "\033[41m\033[3H\033[2K\033[4H\033[2K\033[5H\033[2K\033[1H");
  screen.renderer.rowsCleared(1, kConsoleRows, kBlank);
  EXPECT_EQ(screen.flushed(), "\033[40m\033[J");
}

TEST(Renderer, BeepIsBel) {
  Screen screen;
  screen.renderer.beep();
  EXPECT_EQ(screen.flushed(), "\a");
}

TEST(Renderer, DrawsNothingOutsideASmallerTerminal) {
  Screen screen(10, 20);
  screen.print(11, 1, "Z");
  screen.print(1, 21, "Q");
  EXPECT_EQ(screen.flushed(), "\033[1;20H");
  // The bottom-right cell is written like any other: line wrap is off.
  screen.print(10, 20, "R");
  screen.renderer.cursorMoved(24, 1);
  EXPECT_EQ(screen.flushed(), "\033[10;20HR\033[10H");
  // The scroll stays inside the visible rows; row 10 then shows what was row 11.
  screen.renderer.scrolled(1, 24, kBlank);
  EXPECT_EQ(screen.flushed(), "\033[1;10r\033[10H\nZ\033[10H");
}

TEST(Renderer, ReleaseRestoresTheTerminalWithoutMovingItsCursor) {
  Screen screen;
  screen.renderer.scrolled(1, 24, kBlank);
  screen.renderer.cursorMoved(3, 4);
  screen.renderer.release();
  EXPECT_EQ(screen.out.bytes(), "\033[1;24r\033[24H\n\033[3;4H\0337\033[r\0338\033[0m\033[?7h");
  // Restored already: only what a later change alters is restored again.
  screen.out.take();
  screen.renderer.release();
  EXPECT_EQ(screen.out.bytes(), "");
  // The next change takes the screen again.
  screen.print(1, 1, "A");
  EXPECT_EQ(screen.flushed(), "\033[?7l\033[1H\033[0;37;40mA");
  screen.renderer.release();
  EXPECT_EQ(screen.out.bytes(), "\033[0m\033[?7h");
}

TEST(Renderer, ReleaseBelowThePictureStartsTheLineAfterWhatItShows) {
  const struct {
    const char* what;
    int terminalRows;
    int contentRow;  // of a blank on blue, which shows
    int cursorRow, cursorColumn;
    std::string_view move;  // the last bytes sent
  } cases[] = {
      {"below the lowest row shown", 30, 23, 5, 6, "\033[24H"},
      {"at the cursor, on an empty row below", 30, 3, 10, 1, "\033[10H"},
      {"below the cursor's row", 30, 3, 10, 4, "\033[11H"},
      {"past the terminal's last row", 25, 25, 1, 1, "\033[25H\r\n"},
      {"past a smaller terminal's last row", 20, 23, 1, 1, "\033[20H\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen(c.terminalRows);
    screen.print(c.contentRow, 40, " ", 7, 1);
    screen.renderer.cursorMoved(c.cursorRow, c.cursorColumn);
    screen.flushed();
    screen.renderer.releaseBelowThePicture();
    EXPECT_EQ(screen.out.take(), "\033[0m\033[?7h" + std::string(c.move));
  }
  // Inline, nothing was taken: the lines follow the text where it ends.
  StringByteSink out;
  Renderer renderer(out, 25, 80);
  renderer.releaseBelowThePicture();
  EXPECT_EQ(out.bytes(), "");
}

TEST(Renderer, TerminalTakenBackIsDrawnWholeAgain) {
  static bool takenBack = false;
  StringByteSink out;
  Renderer renderer(out, 25, 80);
  renderer.redrawWhenTakenBack([] { return std::exchange(takenBack, false); });
  renderer.rowsCleared(1, kConsoleRows, kBlank);
  renderer.cellChanged(2, 3, {'A', 14, 1});
  renderer.scrolled(1, 24, kBlank);
  renderer.cursorMoved(5, 6);
  renderer.flush();
  out.take();
  // What was pending is dropped; nothing of the terminal's state is assumed.
  renderer.cellChanged(3, 3, {'B', 7, 0});
  takenBack = true;
  renderer.flush();
  EXPECT_EQ(out.take(),
            "\033[r\033[?7l\033[0;37;40m\033[H\033[2J\033[1;3H\033[93;44mA\033[3;3H\033[37;40mB"
            "\033[5;6H");
  EXPECT_FALSE(takenBack);
  // The scroll region is set again.
  renderer.scrolled(1, 24, kBlank);
  renderer.flush();
  EXPECT_EQ(out.take(), "\033[1;24r\033[24H\n\033[5;6H");
  // A terminal given back for plain output is not drawn on.
  renderer.release();
  out.take();
  takenBack = true;
  renderer.flush();
  EXPECT_EQ(out.take(), "");
}

}  // namespace
}  // namespace tavik
