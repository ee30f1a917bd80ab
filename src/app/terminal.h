#pragma once
// Standard input and output as the program finds them at start: whether each is
// a terminal (asked once), the sink that shows the console, the stream that
// takes print bytes when output is redirected, and the key prompt.

#include <string>
#include <string_view>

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
  int fd_;
  std::string buffer_;
};

class Terminal {
 public:
  Terminal();
  // Flushes what is pending and leaves the terminal in its normal state.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  ConsoleSink& sink();
  // Standard output when it is not a terminal; null when it is.
  ByteSink* redirectedOutput();
  // Where the console's cursor starts.
  int startRow() const { return startRow_; }
  int startColumn() const { return startColumn_; }
  // Both standard input and standard output are terminals.
  bool interactive() const { return inputIsTerminal_ && outputIsTerminal_; }

  // Brings the output up to date, then writes `bytes` to standard output as they are.
  void writePlain(std::string_view bytes);
  // "Hit any key to return to system", a short pause, pending keys discarded,
  // one key read without echo, a line break.
  void keyPrompt();

 private:
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  int startRow_ = 1;
  int startColumn_ = 1;
  FdStream out_{1};
  NullConsoleSink nullSink_;
};

}  // namespace tavik
