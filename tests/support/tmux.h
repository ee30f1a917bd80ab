#pragma once
// The terminal a user sees, for the tests of the live preview: a tmux pane on
// a server of its own, the shell quoting its commands need, and the wait for
// what a pane shows.

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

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

}  // namespace tavik
