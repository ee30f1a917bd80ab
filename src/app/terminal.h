#pragma once
// Standard input and output as the program finds them at start: whether each is
// a terminal (asked once), the sink that shows the console, the stream that
// takes print bytes when output is redirected, and the key prompt. At every way
// out, SIGINT, SIGTERM and SIGHUP included, the terminal is left with default
// attributes, line wrap on and the keyboard as it was.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/renderer.h"
#include "services/console.h"

namespace tavik {

// Bytes to a file descriptor through a buffer. Writes the system refuses are
// ignored: there is nobody left to tell.
class FdStream final : public ByteSink {
 public:
  explicit FdStream(int fd) : fd_(fd) {}
  ~FdStream() override { flush(); }
  FdStream(const FdStream&) = delete;
  FdStream& operator=(const FdStream&) = delete;
  void write(std::string_view bytes) override;
  void flush();

 private:
  static constexpr std::size_t kCapacity = 64 * 1024;
  int fd_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kCapacity);
  std::size_t size_ = 0;  // bytes in the buffer
};

class Terminal {
 public:
  // Asks once whether standard input and output are terminals. With output on a
  // terminal: takes its size, keeps typed keys from echoing into the picture
  // while input is a terminal too, and sets the signal handlers that restore it.
  // Always: ignores SIGPIPE, so that output nobody reads any more is dropped.
  Terminal();
  // Flushes what is pending and leaves the terminal in its normal state, its
  // cursor where the console's cursor stands (or where plain output left it).
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The renderer when standard output is a terminal; a sink that shows nothing
  // when it is not.
  ConsoleSink& sink();
  // Standard output when it is not a terminal; null when it is.
  ByteSink* redirectedOutput();
  // Where the console's cursor starts.
  int startRow() const { return startRow_; }
  int startColumn() const { return startColumn_; }
  // Both standard input and standard output are terminals.
  bool interactive() const { return inputIsTerminal_ && outputIsTerminal_; }

  // Brings the output up to date (on a terminal: the picture drawn, the cursor at
  // the console's, attributes and line wrap back to normal), then writes `bytes`
  // to standard output as they are.
  void writePlain(std::string_view bytes);
  // "Hit any key to return to system", a short pause, pending keys discarded,
  // one key read without echo, a line break. Meant for interactive() only.
  void keyPrompt();

 private:
  // Standard output when it is the terminal: each batch goes out at once, and
  // the bytes that restore the terminal are kept up to date for the signal
  // handlers.
  class ScreenOutput final : public ByteSink {
   public:
    void write(std::string_view bytes) override;
    const Renderer* renderer = nullptr;
  };

  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool keyboardChanged_ = false;  // echo is off until the destructor
  int startRow_ = 1;
  int startColumn_ = 1;
  FdStream out_{1};
  NullConsoleSink nullSink_;
  ScreenOutput screenOutput_;
  Renderer renderer_;
};

}  // namespace tavik
