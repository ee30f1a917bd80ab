#pragma once
// Standard input and output as the program finds them at start: whether each is
// a terminal (asked once), the sink that shows the console, the stream that
// takes print bytes when output is redirected, and the key prompt. At every way
// out, SIGINT, SIGTERM, SIGHUP and SIGQUIT included, and at a stop (SIGTSTP), the
// terminal is left with default attributes, line wrap on and the keyboard as it
// was; after a stop the program takes it again and draws the console anew.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/renderer.h"
#include "console/console.h"

namespace tavik {

// Bytes to a file descriptor through a buffer. Writes the system refuses are
// ignored: there is nobody left to tell.
class FdStream final : public ByteSink {
 public:
  explicit FdStream(int fd) : ByteSink(buffer_, sizeof buffer_), fd_(fd) {}
  ~FdStream() override { flush(); }

 private:
  void writeOut(std::string_view bytes) override;
  int fd_;
  char buffer_[64 * 1024];  // filled before it is read
};

class Terminal {
 public:
  // Asks once whether standard input and output are terminals. With output on a
  // terminal: takes its size, keeps typed keys from echoing into the picture
  // while input is a terminal too, and sets the signal handlers that restore it
  // (but for signals the shell has ignored). Always: ignores SIGPIPE, so that
  // output nobody reads any more is dropped.
  Terminal();
  // Flushes what is pending and leaves the terminal in its normal state, its
  // cursor where the console's cursor stands (or where plain output left it).
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The console of the run: shown by the renderer when standard output is a
  // terminal, else redirected to standard output. It must not outlive this.
  Console console();
  // Both standard input and standard output are terminals.
  bool interactive() const { return inputIsTerminal_ && outputIsTerminal_; }

  // Brings the output up to date (on a terminal: the picture drawn, the cursor at
  // the console's, attributes and line wrap back to normal), then writes `bytes`
  // to standard output as they are.
  void writeAsIs(std::string_view bytes);
  // Brings the output up to date as writeAsIs does, then writes `line` and a
  // line end on standard error, at once.
  void writeDiagnostic(std::string_view line);
  // Brings the output up to date as writeDiagnostic does; on a terminal then
  // puts its cursor at the start of a line of its own below every row that
  // shows anything of the console, so that the lines written after it stand
  // below the picture.
  void moveBelowThePicture();
  // "Hit any key to return to system", a short pause, pending keys discarded,
  // one key read without echo, a line break. Meant for interactive() only.
  void keyPrompt();

 private:
  // Standard output when it is the terminal: each batch goes out at once, and
  // the bytes that restore the terminal are kept up to date for the signal
  // handlers.
  class ScreenOutput final : public ByteSink {
   public:
    ScreenOutput() : ByteSink(nullptr, 0) {}
    const Renderer* renderer = nullptr;

   private:
    void writeOut(std::string_view bytes) override;
  };

  bool inputIsTerminal_;
  bool outputIsTerminal_;
  FdStream out_{1};
  ScreenOutput screenOutput_;
  Renderer renderer_;
};

}  // namespace tavik
