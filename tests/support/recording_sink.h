#pragma once
// Console sinks for tests: one that records every change as a line of text, and
// a byte sink that keeps what a redirected console writes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"

namespace tavik {

class RecordingSink final : public ConsoleSink {
 public:
  void cellChanged(int row, int column, const ConsoleCell& cell) override {
    events.push_back("cell " + std::to_string(row) + " " + std::to_string(column) + " " +
                     std::to_string(cell.byte) + " " + std::to_string(cell.foreground) + " " +
                     std::to_string(cell.background));
  }
  void scrolled(int top, int bottom, const ConsoleCell& blank) override {
    events.push_back("scroll " + std::to_string(top) + " " + std::to_string(bottom) + " " +
                     std::to_string(blank.foreground) + " " + std::to_string(blank.background));
  }
  void rowsCleared(int top, int bottom, const ConsoleCell& blank) override {
    events.push_back("clear " + std::to_string(top) + " " + std::to_string(bottom) + " " +
                     std::to_string(blank.foreground) + " " + std::to_string(blank.background));
  }
  void cursorMoved(int row, int column) override {
    events.push_back("cursor " + std::to_string(row) + " " + std::to_string(column));
  }
  void beep() override { events.push_back("beep"); }

  std::vector<std::string> events;
};

// Keeps the bytes in a string. Its buffer is small, so that writers meet a
// full one often.
class StringByteSink final : public ByteSink {
 public:
  StringByteSink() : ByteSink(buffer_, sizeof buffer_) {}
  // Everything written so far.
  const std::string& bytes() {
    flush();
    return bytes_;
  }
  // Everything written since the last take.
  std::string take() {
    flush();
    return std::exchange(bytes_, {});
  }

 private:
  void writeOut(std::string_view more) override { bytes_.append(more); }
  char buffer_[64];
  std::string bytes_;
};

}  // namespace tavik
