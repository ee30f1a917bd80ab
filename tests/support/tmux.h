#pragma once
// The terminal a user sees, for the tests of the live preview and of UTF-8
// art: a tmux pane on a server of its own, the shell quoting its commands
// need, the wait for what a pane shows, and its cells read from a capture.

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavik {

// `text` quoted for the shell.
inline std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The standard output of the shell command `command`.
inline std::string shellOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  pclose(pipe);
  return output;
}

inline bool tmuxInstalled() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Polls `done` every 5 ms, for `limit` at most; whether it came to hold.
template <class Condition>
bool waitFor(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// One pane of the given size running the shell command `command` in
// `directory`, on a tmux server of its own (no configuration read), which goes
// with the object. A socket of its own each time: a server that is still
// going away must not be the one the next pane is started on.
class TmuxPane {
 public:
  TmuxPane(int columns, int rows, const std::filesystem::path& directory,
           const std::string& command)
      : socket_("tavik-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes_)) {
    run("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
        shellQuoted(directory.string()) + " " + shellQuoted(command));
  }
  ~TmuxPane() { run("kill-server"); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The standard output of `tmux arguments` on this pane's server.
  std::string run(const std::string& arguments) const {
    return shellOutput("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  // The screen with its attributes as SGR sequences.
  std::string capture() const { return run("capture-pane -p -e -N"); }
  std::string text() const { return run("capture-pane -p"); }
  std::string format(const std::string& format) const {
    return run("display -p " + shellQuoted(format));
  }
  void sendKeys(const std::string& keys) const { run("send-keys " + keys); }

 private:
  static inline int panes_ = 0;
  std::string socket_;
};

// A cell as the terminal shows it. Colours are ANSI numbers 0-15; -1 is the
// terminal's default. With `reverse` the terminal shows them swapped.
struct PaneCell {
  std::string glyph;
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool reverse = false;
};

using PaneScreen = std::vector<std::vector<PaneCell>>;

inline void applyPaneSgr(std::string_view parameters, PaneCell& pen) {
  std::vector<int> values;
  std::stringstream stream{std::string(parameters)};
  for (std::string value; std::getline(stream, value, ';');) {
    values.push_back(value.empty() ? 0 : std::stoi(value));
  }
  if (values.empty()) values.push_back(0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = PaneCell{};
    } else if (v == 5 || v == 25) {
      pen.blink = v == 5;
    } else if (v == 7 || v == 27) {
      pen.reverse = v == 7;
    } else if (v >= 30 && v <= 37) {
      pen.foreground = v - 30;
    } else if (v == 39) {
      pen.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      pen.background = v - 40;
    } else if (v == 49) {
      pen.background = -1;
    } else if (v >= 90 && v <= 97) {
      pen.foreground = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.background = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? pen.foreground : pen.background) = values[i + 2];
      i += 2;
    }
  }
}

// Reads capture-pane -e output: SGR sequences carry over from line to line.
inline PaneScreen parsePaneCapture(std::string_view text) {
  PaneScreen screen(1);
  PaneCell pen;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      const std::size_t final = text.find_first_of(
          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
      if (final == std::string_view::npos) break;
      if (text[final] == 'm') applyPaneSgr(text.substr(i + 2, final - i - 2), pen);
      i = final + 1;
    } else if (byte == '\n') {
      screen.emplace_back();
      ++i;
    } else {
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      PaneCell cell = pen;
      cell.glyph = std::string(text.substr(i, length));
      screen.back().push_back(cell);
      i += length;
    }
  }
  if (screen.back().empty()) screen.pop_back();
  return screen;
}

}  // namespace tavik
