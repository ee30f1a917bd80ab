#include "app/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace tavik {

namespace {

// All that a signal handler needs to give the terminal back: the bytes that
// restore it from the state of the last flush, and the keyboard mode found at
// start. The bytes live in two slots; an update fills the idle slot and then
// switches, so that a handler never sees a half-written one.
struct SignalRestore {
  static constexpr std::size_t kCapacity = 128;
  char bytes[2][kCapacity];
  std::size_t length[2];
  volatile std::sig_atomic_t slot;
  termios keyboardMode;
  volatile std::sig_atomic_t haveKeyboardMode;
};

SignalRestore signalRestore{};

constexpr int kRestoredSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Writes all of `bytes` to `fd`, giving up on a refusal. Async-signal-safe.
void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void publishRestore(std::string_view restore) {
  // CAN first: it ends a control sequence that a signal may have cut short.
  const int next = 1 - signalRestore.slot;
  char* bytes = signalRestore.bytes[next];
  bytes[0] = '\x18';
  const std::size_t length = std::min(restore.size(), SignalRestore::kCapacity - 1);
  std::memcpy(bytes + 1, restore.data(), length);
  signalRestore.length[next] = length + 1;
  signalRestore.slot = next;
}

extern "C" void restoreAndReraise(int signal) {
  const int savedErrno = errno;
  const int slot = signalRestore.slot;
  writeAll(1, signalRestore.bytes[slot], signalRestore.length[slot]);
  if (signalRestore.haveKeyboardMode) tcsetattr(0, TCSANOW, &signalRestore.keyboardMode);
  // The handler was installed to reset itself and not to block its signal, so
  // this ends the process the way the signal would have.
  raise(signal);
  errno = savedErrno;
}

void installSignalHandlers() {
  for (const int signal : kRestoredSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as the shell wants it
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigaction(signal, &action, nullptr);
  }
}

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

TerminalSize terminalSize() {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

// A renderer sized to the terminal on standard output, if there is one.
Renderer rendererFor(ByteSink& out, bool outputIsTerminal) {
  const TerminalSize size = outputIsTerminal ? terminalSize() : TerminalSize{};
  return Renderer(out, size.rows, size.columns);
}

}  // namespace

void FdStream::pass(std::string_view bytes) { writeAll(fd_, bytes.data(), bytes.size()); }

void Terminal::ScreenOutput::pass(std::string_view bytes) {
  // Before the bytes go out, so that a signal in the middle of them finds the
  // restore that covers them.
  if (renderer != nullptr) publishRestore(renderer->restoreSequence());
  writeAll(1, bytes.data(), bytes.size());
}

Terminal::Terminal()
    : inputIsTerminal_(isatty(0) == 1),
      outputIsTerminal_(isatty(1) == 1),
      renderer_(rendererFor(screenOutput_, outputIsTerminal_)) {
  // A reader that goes away, as in `tavik PIC.ANS | head`, must not end the
  // conversion: its refused writes are ignored like every other refused write.
  std::signal(SIGPIPE, SIG_IGN);
  if (!outputIsTerminal_) return;
  screenOutput_.renderer = &renderer_;
  publishRestore(renderer_.restoreSequence());
  if (inputIsTerminal_ && tcgetattr(0, &signalRestore.keyboardMode) == 0) {
    signalRestore.haveKeyboardMode = 1;
  }
  installSignalHandlers();
  if (signalRestore.haveKeyboardMode) {
    // Keys typed while the picture is drawn would otherwise echo into it and
    // move the terminal's cursor under the renderer's feet.
    termios quiet = signalRestore.keyboardMode;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    keyboardChanged_ = tcsetattr(0, TCSANOW, &quiet) == 0;
  }
}

Terminal::~Terminal() {
  if (outputIsTerminal_) {
    renderer_.release();
    if (keyboardChanged_) tcsetattr(0, TCSANOW, &signalRestore.keyboardMode);
    signalRestore.haveKeyboardMode = 0;
  } else {
    out_.flush();
  }
}

Console Terminal::console() { return outputIsTerminal_ ? Console(renderer_) : Console(out_); }

void Terminal::writeAsIs(std::string_view bytes) {
  if (outputIsTerminal_) {
    renderer_.release();
    writeAll(1, bytes.data(), bytes.size());
  } else {
    out_.write(bytes);
    out_.flush();
  }
}

void Terminal::writeDiagnostic(std::string_view line) {
  writeAll(2, line.data(), line.size());
  writeAll(2, "\n", 1);
}

void Terminal::keyPrompt() {
  writeAsIs("\r\nHit any key to return to system");
  termios saved{};
  const bool haveMode = tcgetattr(0, &saved) == 0;
  if (haveMode) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tcflush(0, TCIFLUSH);
  char key = 0;
  while (::read(0, &key, 1) < 0 && errno == EINTR) {
  }
  if (haveMode) tcsetattr(0, TCSANOW, &saved);
  writeAsIs("\r\n");
}

}  // namespace tavik
