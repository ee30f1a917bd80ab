// Runs a command on a pseudo-terminal of 80 columns by 25 rows and counts the
// bytes it sends to the terminal, next to the glyphs a picture makes it draw.
//
//   pty_count PICTURE -- COMMAND ARGS...
//
// Prints: TERMINAL_BYTES DRAWN_GLYPHS GLYPH_UTF8_BYTES EXIT_STATUS
// The drawn glyphs are those of PICTURE, found by the converter's reading and
// scanning rules, and the five of "Done."; GLYPH_UTF8_BYTES is the size of
// their code page 437 forms in UTF-8. A cursor-position query is answered
// with row 1, column 1, as a terminal would.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"

namespace {

// The lines as the converter reads them: a CR ends a line (a LF right after it
// goes with it), a LF is part of the line and so is a CR right after it, NUL
// bytes are dropped and 0x1A ends the data.
std::vector<std::string> sourceLines(const std::string& data) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t index = 0; index < data.size(); ++index) {
    const char c = data[index];
    if (c == '\x1A') break;
    open = true;
    if (c == '\0') continue;
    const bool afterOwnLineFeed = !line.empty() && line.back() == '\n' && data[index - 1] == '\n';
    if (c == '\r' && !afterOwnLineFeed) {
      lines.push_back(line);
      line.clear();
      open = false;
      if (index + 1 < data.size() && data[index + 1] == '\n') ++index;
      continue;
    }
    line += c;
  }
  if (open) lines.push_back(line);
  return lines;
}

bool isFinal(char c) { return std::strchr("HfsuhmABCDRK", c) != nullptr && c != '\0'; }

// Glyphs drawn for one line: every byte outside an ESC "[" sequence; a sequence
// ends at its first recognised final, or takes the rest of the line.
void countGlyphs(std::string_view line, long& glyphs, long& utf8Bytes) {
  std::size_t index = 0;
  while (index < line.size()) {
    if (line[index] == '\033' && index + 1 < line.size() && line[index + 1] == '[') {
      std::size_t probe = index + 2;
      std::size_t next = line.size();
      for (; probe < line.size(); ++probe) {
        if (isFinal(line[probe])) {
          next = probe + 1;
          break;
        }
        if (line[probe] == '2' && probe + 1 < line.size() && line[probe + 1] == 'J') {
          next = probe + 2;
          break;
        }
      }
      index = next;
      continue;
    }
    ++glyphs;
    utf8Bytes +=
        static_cast<long>(tavik::cp437Glyph(static_cast<unsigned char>(line[index])).size());
    ++index;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string_view(argv[2]) != "--") {
    std::fprintf(stderr, "usage: pty_count PICTURE -- COMMAND ARGS...\n");
    return 2;
  }
  std::ifstream picture(argv[1], std::ios::binary);
  if (!picture) {
    std::fprintf(stderr, "pty_count: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string data{std::istreambuf_iterator<char>(picture), {}};
  long glyphs = 5;  // "Done."
  long utf8Bytes = 5;
  for (const std::string& line : sourceLines(data)) countGlyphs(line, glyphs, utf8Bytes);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }

  long terminalBytes = 0;
  std::string tail;  // the last bytes seen, to find a query split across reads
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the command has closed the terminal
    terminalBytes += got;
    tail.append(buffer, static_cast<std::size_t>(got));
    std::size_t query;
    while ((query = tail.find("\033[6n")) != std::string::npos) {
      const char answer[] = "\033[1;1R";
      if (write(master, answer, sizeof answer - 1) < 0) break;
      tail.erase(0, query + 4);
    }
    if (tail.size() > 3) tail.erase(0, tail.size() - 3);
  }
  int wstatus = 0;
  while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::printf("%ld %ld %ld %d\n", terminalBytes, glyphs, utf8Bytes, status);
  return 0;
}
