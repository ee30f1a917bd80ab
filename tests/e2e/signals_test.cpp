// Signals during the live preview: the run ends as the signal ends it, and
// the terminal is left as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/slow_picture.h"
#include "support/tmux.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Whether the text `mark` in a line of `tmux capture-pane -e` is shown in the
// terminal's default colours and without attributes, by following the SGR
// sequences before it.
bool markInDefaultStyle(const std::string& captured, const std::string& mark) {
  const std::size_t at = captured.find(mark);
  if (at == std::string::npos) return false;
  bool foreground = false;
  bool background = false;
  std::vector<int> attributes;
  for (std::size_t i = 0; i + 1 < at; ++i) {
    if (captured[i] != '\033' || captured[i + 1] != '[') continue;
    const std::size_t final = captured.find_first_not_of("0123456789;:", i + 2);
    if (final == std::string::npos || final > at || captured[final] != 'm') continue;
    std::vector<int> codes;
    std::string number;
    for (std::size_t k = i + 2; k <= final; ++k) {
      if (k == final || captured[k] == ';' || captured[k] == ':') {
        codes.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += captured[k];
      }
    }
    for (std::size_t k = 0; k < codes.size(); ++k) {
      const int code = codes[k];
      const auto skipColourArguments = [&] {
        if (k + 1 < codes.size()) k += codes[k + 1] == 5 ? 2 : 4;
      };
      if (code == 0) {
        foreground = background = false;
        attributes.clear();
      } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        foreground = true;
      } else if (code == 38) {
        foreground = true;
        skipColourArguments();
      } else if (code == 39) {
        foreground = false;
      } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
        background = true;
      } else if (code == 48) {
        background = true;
        skipColourArguments();
      } else if (code == 49) {
        background = false;
      } else if (code >= 1 && code <= 9) {
        attributes.push_back(code);
      } else if (code >= 21 && code <= 29) {
        // 22 ends bold and faint, 25 both kinds of blink; the others end one each.
        std::erase_if(attributes, [code](int a) {
          return a == code - 20 || (code == 22 && a == 1) || (code == 25 && a == 6);
        });
      }
    }
    i = final;
  }
  return !foreground && !background && attributes.empty();
}

TEST(Signals, StopDuringThePreviewLeavesTheTerminalAsItWas) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir scratch;
  writeSlowPicture("BIG.ANS");
  const struct {
    const char* name;
    int number;
  } signals[] = {
      {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  for (const auto& sent : signals) {
    SCOPED_TRACE(sent.name);
    for (const char* name : {"tavik.pid", "status", "mode.before", "mode.after"}) fs::remove(name);
    // No core file for SIGQUIT: only the way the run ends matters.
    scratch.write("pane.sh",
                  "ulimit -c 0\n"
                  "stty -g > mode.before\n"
                  "sh -c 'echo $$ > tavik.pid; exec \"$0\" BIG.ANS' " +
                      shellQuoted(tavikBinary()) +
                      "\n"
                      "echo $? > status\n"
                      "stty -g > mode.after\n"
                      "printf AFTER\n"
                      "sleep 600\n");
    const TmuxPane tmux(80, 25, scratch.path(), "sh pane.sh");
    ASSERT_TRUE(waitFor([&] { return scratch.read("tavik.pid").find('\n') != std::string::npos; }))
        << "the pane never started the program";
    const pid_t pid = std::stoi(scratch.read("tavik.pid"));
    // Let the picture get going on the screen (its shading glyphs arrive as
    // U+2591 to U+2593), then stop it.
    ASSERT_TRUE(waitFor([&] {
      return tmux.run("capture-pane -p").find("\xE2\x96") != std::string::npos;
    })) << "nothing was drawn";
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(kill(pid, sent.number), 0) << "the run ended before the signal";
    ASSERT_TRUE(waitFor([&] { return scratch.read("status").find('\n') != std::string::npos; }))
        << "the program did not end after the signal";
    EXPECT_EQ(scratch.read("status"), std::to_string(128 + sent.number) + "\n")
        << "the run did not end as the signal ends it";
    // Joined lines: the console's cursor may stand at the end of a row, and the
    // shell's "AFTER" then wraps onto the next one.
    ASSERT_TRUE(waitFor([&] {
      return tmux.run("capture-pane -J -p").find("AFTER") != std::string::npos;
    })) << "the shell's next output never showed:\n"
        << tmux.run("capture-pane -e -p");

    EXPECT_EQ(tmux.run("display -p '#{cursor_flag} #{wrap_flag} #{keypad_flag} "
                       "#{keypad_cursor_flag} #{insert_flag} #{origin_flag} #{alternate_on}'"),
              "1 1 0 0 0 0 0\n")
        << "cursor visible, line wrap on, keypad normal, no insert, origin or alternate screen";
    EXPECT_EQ(scratch.read("mode.after"), scratch.read("mode.before")) << "keyboard mode";
    const std::string captured = tmux.run("capture-pane -e -J -p");
    EXPECT_TRUE(markInDefaultStyle(captured, "AFTER")) << captured;
  }
}

}  // namespace
}  // namespace tavik
