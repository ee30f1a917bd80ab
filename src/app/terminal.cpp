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

#include "common/write_all.h"

namespace tavik {

namespace {

// All that a signal handler needs to give the terminal back and to take it
// again: the bytes that restore it from the state of the last flush, the
// keyboard modes, and word of a take back for the renderer. The bytes live in
// two slots; an update fills the idle slot and then switches, so that a handler
// never sees a half-written one.
struct SignalRestore {
  static constexpr std::size_t kCapacity = 128;
  char bytes[2][kCapacity];
  std::size_t length[2];
  volatile std::sig_atomic_t slot;
  // Indexed by KeyboardUse; set once, before the handlers may use them.
  termios keyboardModes[3];
  volatile std::sig_atomic_t haveKeyboardMode;
  volatile std::sig_atomic_t keyboardUse;  // the mode the program keeps now
  volatile std::sig_atomic_t takenBack;    // since the renderer last asked
};

SignalRestore signalRestore{};

// The keyboard as found at start, which every restore puts back; with echo off,
// while the picture is drawn; the key prompt's, one key at a time without echo.
enum KeyboardUse : int { kKeyboardAsFound, kKeyboardQuiet, kKeyboardPrompt };

// SIGQUIT and SIGTSTP are the keyboard's too (Ctrl-\, Ctrl-Z).
constexpr int kRestoredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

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

// Puts the keyboard in the mode `use`, where the program sets the keyboard at
// all. Async-signal-safe.
void setKeyboard(KeyboardUse use) {
  if (signalRestore.haveKeyboardMode) tcsetattr(0, TCSANOW, &signalRestore.keyboardModes[use]);
}

// Puts the keyboard in the mode `use` and keeps it there, across a stop too.
void useKeyboard(KeyboardUse use) {
  signalRestore.keyboardUse = use;
  setKeyboard(use);
}

// Whether the terminal was taken back after a stop since the last call.
bool screenTakenBack() {
  if (signalRestore.takenBack == 0) return false;
  signalRestore.takenBack = 0;
  return true;
}

extern "C" void restoreAndReraise(int signal);

void installHandler(int signal) {
  struct sigaction action {};
  action.sa_handler = restoreAndReraise;
  sigemptyset(&action.sa_mask);
  // Reset and not blocked in the handler, so that raising the signal there
  // takes its default action; a call that a stop cut short, such as the key
  // prompt's read, starts again after it.
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_RESTART);
  sigaction(signal, &action, nullptr);
}

extern "C" void restoreAndReraise(int signal) {
  const int savedErrno = errno;
  const int slot = signalRestore.slot;
  writeAll(1, signalRestore.bytes[slot], signalRestore.length[slot]);
  setKeyboard(kKeyboardAsFound);
  // Ends the process the way the signal would have; SIGTSTP stops it instead,
  // and it goes on here on SIGCONT (or at once, where the system discards the
  // stop of a process that no shell watches).
  raise(signal);
  if (signal == SIGTSTP) {
    installHandler(signal);
    setKeyboard(static_cast<KeyboardUse>(signalRestore.keyboardUse));
    signalRestore.takenBack = 1;
  }
  errno = savedErrno;
}

void installSignalHandlers() {
  for (const int signal : kRestoredSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as the shell wants it
    installHandler(signal);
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

void FdStream::writeOut(std::string_view bytes) { writeAll(fd_, bytes.data(), bytes.size()); }

void Terminal::ScreenOutput::writeOut(std::string_view bytes) {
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
  // Nor may a file-size limit end the run without a word: a write past it is
  // refused instead, which the files report as a full disk and the output to
  // a redirected stream passes over as above.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!outputIsTerminal_) return;
  screenOutput_.renderer = &renderer_;
  renderer_.redrawWhenTakenBack(screenTakenBack);
  publishRestore(renderer_.restoreSequence());
  termios* modes = signalRestore.keyboardModes;
  if (inputIsTerminal_ && tcgetattr(0, &modes[kKeyboardAsFound]) == 0) {
    // Keys typed while the picture is drawn would otherwise echo into it and
    // move the terminal's cursor under the renderer's feet.
    modes[kKeyboardQuiet] = modes[kKeyboardAsFound];
    modes[kKeyboardQuiet].c_lflag &= static_cast<tcflag_t>(~ECHO);
    modes[kKeyboardPrompt] = modes[kKeyboardQuiet];
    modes[kKeyboardPrompt].c_lflag &= static_cast<tcflag_t>(~ICANON);
    modes[kKeyboardPrompt].c_cc[VMIN] = 1;
    modes[kKeyboardPrompt].c_cc[VTIME] = 0;
    signalRestore.haveKeyboardMode = 1;
  }
  installSignalHandlers();
  useKeyboard(kKeyboardQuiet);
}

Terminal::~Terminal() {
  if (outputIsTerminal_) {
    renderer_.release();
    useKeyboard(kKeyboardAsFound);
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
  // What the console showed comes first, so that the line stands below it on
  // a terminal and after it where both outputs go to one file.
  if (outputIsTerminal_) {
    renderer_.release();
  } else {
    out_.flush();
  }
  writeAll(2, line.data(), line.size());
  writeAll(2, "\n", 1);
}

void Terminal::moveBelowThePicture() {
  if (outputIsTerminal_) {
    renderer_.releaseBelowThePicture();
  } else {
    out_.flush();
  }
}

void Terminal::keyPrompt() {
  writeAsIs("\r\nHit any key to return to system");
  const auto kept = static_cast<KeyboardUse>(signalRestore.keyboardUse);
  useKeyboard(kKeyboardPrompt);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tcflush(0, TCIFLUSH);
  char key = 0;
  while (::read(0, &key, 1) < 0 && errno == EINTR) {
  }
  useKeyboard(kept);
  writeAsIs("\r\n");
}

}  // namespace tavik
