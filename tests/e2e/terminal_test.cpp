// The live preview as a user sees it: tavik runs in a tmux pane of its own, and
// the pane's characters and colours are compared with the console model of the
// same conversion run in-process.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "common/cp437.h"
#include "common/grid_size.h"
#include "console/console.h"
#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/slow_picture.h"
#include "support/tmux.h"
#include "support/usage_text.h"
#include "text/text_files.h"

namespace tavik {
namespace {

// The ANSI number of a console colour 0-15.
int ansiColor(int color) {
  constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOfPc[color % 8] + (color >= 8 ? 8 : 0);
}

// The console at the end of a run, computed in-process.
struct ConsoleState {
  std::vector<std::vector<ConsoleCell>> cells;
  int cursorRow = 0;
  int cursorColumn = 0;
};

ConsoleState convertInProcess(std::string_view commandText, int expectedStatus) {
  NullConsoleSink sink;
  Console console(sink);
  ConsoleState state;
  {
    TextFiles files;
    EXPECT_EQ(runTavik(commandText, console, files), expectedStatus);
  }
  for (int row = 1; row <= kConsoleRows; ++row) {
    state.cells.emplace_back();
    for (int column = 1; column <= kConsoleColumns; ++column) {
      state.cells.back().push_back(console.cellAt(row, column));
    }
  }
  state.cursorRow = console.cursorRow();
  state.cursorColumn = std::min(console.cursorColumn(), kConsoleColumns);
  return state;
}

// Every difference between the shown screen's rows 1..rows, columns 1..columns
// and the console's, but for the cell at `skipRow`, `skipColumn`.
std::string differences(const PaneScreen& shown, const ConsoleState& console, int rows, int columns,
                        int skipRow = 0, int skipColumn = 0) {
  std::ostringstream report;
  int count = 0;
  if (static_cast<int>(shown.size()) != rows) report << shown.size() << " rows shown\n";
  for (int row = 1; row <= std::min(rows, static_cast<int>(shown.size())); ++row) {
    const auto& line = shown[static_cast<std::size_t>(row - 1)];
    if (static_cast<int>(line.size()) > columns) {
      report << "row " << row << ": " << line.size() << " cells shown\n";
      continue;
    }
    for (int column = 1; column <= columns; ++column) {
      if (row == skipRow && column == skipColumn) continue;
      // The capture leaves out erased cells at the end of a row, and their colour.
      const bool erased = column > static_cast<int>(line.size());
      const PaneCell cell = erased ? PaneCell{" "} : line[static_cast<std::size_t>(column - 1)];
      const ConsoleCell& want =
          console.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      const std::string glyph(cp437Glyph(want.byte));
      const bool blank = glyph == " ";
      const bool same = cell.glyph == glyph &&
                        (erased || cell.background == ansiColor(want.background % 8)) &&
                        (blank || (cell.foreground == ansiColor(want.foreground % 16) &&
                                   cell.blink == (want.foreground >= 16)));
      if (!same && ++count <= 10) {
        report << "row " << row << " column " << column << ": shown '" << cell.glyph << "' "
               << cell.foreground << " on " << cell.background << (cell.blink ? " blinking" : "")
               << ", console byte " << int{want.byte} << " " << int{want.foreground} << " on "
               << int{want.background} << "\n";
      }
    }
  }
  if (count > 10) report << count << " cells differ\n";
  return report.str();
}

// 23 positioned rows in many colours, bold and blink among them, of block
// characters, shades and letters.
std::string picture() {
  const unsigned char glyphs[] = {219, 178, 177, 176, '#', 'x', ' ', 220, 223};
  std::string text;
  for (int row = 1; row <= 23; ++row) {
    text += "\033[" + std::to_string(row) + ";1H\033[0;";
    if (row % 2 == 1) text += "1;";
    if (row % 3 == 0) text += "5;";
    text += "3" + std::to_string(row % 8) + ";4" + std::to_string(row / 3 % 8) + "m";
    for (int column = 1; column <= 79; ++column) {
      if (column % 8 == 0) {
        switch (column / 8 % 3) {
          case 0:
            text += "\033[3" + std::to_string((row + column) % 8) + "m";
            break;
          case 1:
            text += "\033[4" + std::to_string(column / 8 % 8) + "m";
            break;
          default:
            text += "\033[1;3" + std::to_string(column % 7) + "m";
            break;
        }
      }
      text += static_cast<char>(glyphs[(row + column / 3) % std::size(glyphs)]);
    }
    text += "\r\n";
  }
  return text;
}

// The shell command run in a pane: the keyboard mode before and after, the exit
// status, then `after`, then a mark that all is done.
std::string paneCommand(const std::string& arguments, const std::string& after = "") {
  return "stty -a > before.txt; " + shellQuoted(tavikBinary()) + " " + arguments +
         "; echo status=$? > status.txt; stty -a > after.txt; " + after +
         ": > done.txt; exec sleep 60";
}

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
  bool finished() const { return dir.exists("done.txt"); }
  // Default attributes, line wrap on, no scroll region, cursor shown, and the
  // keyboard as before.
  void expectTerminalRestored(const TmuxPane& pane, int rows) {
    EXPECT_EQ(pane.format("#{wrap_flag} #{cursor_flag} #{scroll_region_upper}-"
                          "#{scroll_region_lower}"),
              "1 1 0-" + std::to_string(rows - 1) + "\n");
    EXPECT_EQ(dir.read("after.txt"), dir.read("before.txt"));
  }

  ScratchDir dir;
};

TEST_F(TerminalTest, ShowsEveryCellOfTheConsole) {
  dir.write("PIC.ANS", picture());
  const ConsoleState console = convertInProcess("PIC.ANS", kExitDone);
  // "@" printed after the run lands at the cursor, in default attributes.
  TmuxPane pane(80, 25, dir.path(), paneCommand("pic.ans", "printf @; "));
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(dir.read("status.txt"), "status=0\n");
  const PaneScreen shown = parsePaneCapture(pane.capture());
  EXPECT_EQ(differences(shown, console, 25, 80, console.cursorRow, console.cursorColumn), "");
  ASSERT_GE(shown.size(), static_cast<std::size_t>(console.cursorRow));
  const PaneCell& mark = shown[static_cast<std::size_t>(console.cursorRow - 1)]
                              [static_cast<std::size_t>(console.cursorColumn - 1)];
  EXPECT_EQ(mark.glyph, "@");
  EXPECT_EQ(mark.foreground, -1);
  EXPECT_EQ(mark.background, -1);
  expectTerminalRestored(pane, 25);
}

TEST_F(TerminalTest, SmallerTerminalShowsTheTopLeftWithoutWrapOrScroll) {
  dir.write("PIC.ANS", picture());
  const ConsoleState console = convertInProcess("PIC.ANS", kExitDone);
  TmuxPane pane(60, 20, dir.path(), paneCommand("PIC.ANS"));
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(dir.read("status.txt"), "status=0\n");
  EXPECT_EQ(differences(parsePaneCapture(pane.capture()), console, 20, 60), "");
  expectTerminalRestored(pane, 20);
}

TEST_F(TerminalTest, WarningsStartOnALineOfTheirOwnBelowThePicture) {
  // The whole grid drawn, a row that spells a board code, and the cursor left
  // on row 5, where "Done." goes.
  dir.write("PIC.ANS", picture() + "\033[3;10H@X1F\033[5;1H");
  const ConsoleState console = convertInProcess("PIC.ANS", kExitDone);
  TmuxPane pane(80, 30, dir.path(), paneCommand("PIC.ANS"));
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(dir.read("status.txt"), "status=0\n");
  PaneScreen shown = parsePaneCapture(pane.capture());
  ASSERT_GE(shown.size(), 24u);
  std::istringstream lines(pane.text());
  std::string line;
  for (int row = 1; row <= 24; ++row) std::getline(lines, line);
  EXPECT_EQ(line, "tavik: PIC.ANS, row 3: the row holds text that boards read as codes: @X1F");
  shown.resize(kGridRows);
  EXPECT_EQ(differences(shown, console, kGridRows, 80), "") << "nothing written over the picture";
  expectTerminalRestored(pane, 30);
}

TEST_F(TerminalTest, UsageTextAppearsAtTheShellCursor) {
  TmuxPane pane(80, 25, dir.path(), "printf 'shell line\\r\\n'; " + paneCommand(""));
  ASSERT_TRUE(waitFor([&] { return finished(); }));
  EXPECT_EQ(dir.read("status.txt"), "status=2\n");
  std::istringstream lines(pane.text());
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  shown.resize(9);
  std::vector<std::string> expected{"shell line"};
  expected.insert(expected.end(), std::begin(kUsageLines), std::end(kUsageLines));
  expected.push_back("");
  EXPECT_EQ(shown, expected);
  expectTerminalRestored(pane, 25);
}

bool showsPrompt(const TmuxPane& pane) {
  return pane.text().find("Hit any key to return to system") != std::string::npos;
}

TEST_F(TerminalTest, FatalStopShowsTheReportAndWaitsForOneKey) {
  TmuxPane pane(80, 25, dir.path(), paneCommand("MISSING.ANS"));
  ASSERT_TRUE(waitFor([&] { return showsPrompt(pane); }));
  std::istringstream lines(pane.text());
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown[0], "");
  EXPECT_EQ(shown[1].rfind("File not found in module MORVENT  at address ", 0), 0u) << shown[1];
  // The explanation on standard error, which shares the terminal.
  EXPECT_EQ(shown[2], "tavik: reading MISSING.ANS: No such file or directory");
  EXPECT_EQ(shown[3], "");
  EXPECT_EQ(shown[4], "Hit any key to return to system");
  // Keys typed during the short pause are discarded, so keep typing until one
  // is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(dir.exists("status.txt"));
  ASSERT_TRUE(waitFor([&] {
    pane.sendKeys("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return finished();
  }));
  EXPECT_EQ(dir.read("status.txt"), "status=1\n");
  expectTerminalRestored(pane, 25);
}

TEST_F(TerminalTest, SignalAtThePromptRestoresTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDir run;
    // Started in the background with the pane as its input, so that the signal
    // reaches tavik alone and its process id is known.
    TmuxPane pane(80, 25, run.path(),
                  "stty -a > before.txt; " + shellQuoted(tavikBinary()) +
                      " MISSING.ANS </dev/tty & echo $! > pid.txt; wait $!; echo status=$? > "
                      "status.txt; stty -a > after.txt; : > done.txt; exec sleep 60");
    ASSERT_TRUE(waitFor([&] { return showsPrompt(pane); }));
    const pid_t pid = std::stoi(run.read("pid.txt"));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(waitFor([&] { return run.exists("done.txt"); }));
    EXPECT_EQ(run.read("status.txt"), "status=" + std::to_string(128 + signal) + "\n");
    EXPECT_EQ(run.read("after.txt"), run.read("before.txt"));
    EXPECT_EQ(pane.format("#{wrap_flag} #{scroll_region_upper}-#{scroll_region_lower}"),
              "1 0-24\n");
  }
}

// Ctrl-Z at an interactive shell stops the run with the terminal given back
// (line wrap on, the shell's keyboard mode); `fg` continues it with the terminal
// taken again (echo off; during the preview line wrap off and the whole console
// drawn anew, at the key prompt one key at a time), and the run goes on to its
// end.
TEST_F(TerminalTest, StopGivesTheTerminalBackAndFgTakesItAgain) {
  writeSlowPicture("BIG.ANS");
  const ConsoleState console = convertInProcess("BIG.ANS", kExitDone);
  const struct {
    const char* what;
    const char* argument;
    const char* running;      // shown once the run is where it is stopped
    const char* lineEditing;  // the keyboard's canonical-mode flag after `fg`
    const char* wrapFlag;     // the pane's line wrap flag after `fg`
    const char* status;
  } cases[] = {
      {"during the preview", "BIG.ANS", "\xE2\x96", "icanon", "0\n", "status=0\n"},
      {"at the key prompt after a fatal report", "MISSING.ANS", "Hit any key to return to system",
       "-icanon", "1\n", "status=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"before.txt", "stopped.txt", "status.txt", "after.txt", "done.txt"})
      std::filesystem::remove(name);
    // An interactive shell, whose job control stops the run on Ctrl-Z and
    // continues it on `fg`. Its prompt is empty: the screen after the run shows
    // the console alone.
    TmuxPane pane(80, 25, dir.path(), "env PS1= bash --norc --noprofile -i");
    const auto type = [&pane](const std::string& line) {
      pane.sendKeys("-l " + shellQuoted(line));
      pane.sendKeys("Enter");
    };
    const auto written = [this](const char* name) {
      return waitFor([&] { return dir.read(name).find('\n') != std::string::npos; });
    };
    const auto programHoldsTheTerminal = [&pane] {
      return pane.format("#{pane_current_command}").find("tavik") != std::string::npos;
    };
    type("stty -a > before.txt");
    ASSERT_TRUE(written("before.txt"));
    type(shellQuoted(tavikBinary()) + " " + c.argument);
    ASSERT_TRUE(waitFor([&] { return pane.text().find(c.running) != std::string::npos; }))
        << pane.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pane.sendKeys("C-z");
    ASSERT_TRUE(waitFor([&] { return pane.text().find("Stopped") != std::string::npos; }))
        << pane.text();
    EXPECT_EQ(pane.format("#{wrap_flag}"), "1\n") << "line wrap after the stop";
    type("stty -a > stopped.txt");
    ASSERT_TRUE(written("stopped.txt"));
    EXPECT_EQ(dir.read("stopped.txt"), dir.read("before.txt")) << "keyboard after the stop";
    // Below the picture, where the rest of the run draws nothing of its own.
    type("printf '\\033[25;40Hwritten during the stop'");

    type("fg");
    std::string tty = pane.format("#{pane_tty}");
    tty.erase(tty.find_last_not_of('\n') + 1);
    std::string keyboard;
    EXPECT_TRUE(waitFor([&] {
      keyboard = " " + shellOutput("stty -a -F " + shellQuoted(tty) + " | tr '\\n' ' '");
      return programHoldsTheTerminal() && keyboard.find(" -echo ") != std::string::npos &&
             keyboard.find(" " + std::string(c.lineEditing) + " ") != std::string::npos &&
             pane.format("#{wrap_flag}") == c.wrapFlag;
    })) << "the terminal was not taken again; its keyboard:"
        << keyboard;
    if (std::string_view(c.argument) == "MISSING.ANS") {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(programHoldsTheTerminal()) << "the prompt did not wait for its key";
      pane.sendKeys("x");
    } else {
      std::string shown;
      EXPECT_TRUE(waitFor(
          [&] {
            shown = differences(parsePaneCapture(pane.capture()), console, 25, 80);
            return shown.empty();
          },
          std::chrono::seconds(60)))
          << shown;
    }
    ASSERT_TRUE(waitFor([&] { return !programHoldsTheTerminal(); })) << "the run did not end";
    type("echo status=$? > status.txt; stty -a > after.txt; : > done.txt");
    ASSERT_TRUE(waitFor([&] { return finished(); }));
    EXPECT_EQ(dir.read("status.txt"), c.status);
    expectTerminalRestored(pane, 25);
  }
}

}  // namespace
}  // namespace tavik
