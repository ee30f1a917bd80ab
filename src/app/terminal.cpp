#include "app/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tavik {

void FdStream::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= 64 * 1024) flush();
}

void FdStream::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  buffer_.clear();
}

Terminal::Terminal() : inputIsTerminal_(isatty(0) == 1), outputIsTerminal_(isatty(1) == 1) {}

Terminal::~Terminal() { out_.flush(); }

ConsoleSink& Terminal::sink() { return nullSink_; }

ByteSink* Terminal::redirectedOutput() { return &out_; }

void Terminal::writePlain(std::string_view bytes) {
  out_.write(bytes);
  out_.flush();
}

void Terminal::keyPrompt() {
  writePlain("\r\nHit any key to return to system");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  termios saved{};
  const bool haveMode = tcgetattr(0, &saved) == 0;
  if (haveMode) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  tcflush(0, TCIFLUSH);
  char key = 0;
  while (::read(0, &key, 1) < 0 && errno == EINTR) {
  }
  if (haveMode) tcsetattr(0, TCSANOW, &saved);
  writePlain("\r\n");
}

}  // namespace tavik
