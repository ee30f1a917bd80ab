#pragma once
// A plain reader of the lines of a source file, written straight from the
// rules and kept free of every shortcut, to check the program's own reader
// against.

#include <cstddef>
#include <string>
#include <string_view>

#include "stops/fatal_stop.h"
#include "test_site.h"  // beside this header, whatever the include path

namespace tavik::reference {

// Reads lines from the bytes of a file: a CR ends a line and takes a LF right
// after it along, a CR right after a LF of the line is part of it, NUL bytes
// are dropped (but stand between a LF and a CR), 0x1A ends the data for good.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

  bool atEndOfFile() {
    if (!ended_ && (next_ >= bytes_.size() || bytes_[next_] == '\x1A')) ended_ = true;
    return ended_;
  }

  std::string readLine() {
    if (atEndOfFile()) fatalStop(kInputPastEndOfFile, kTestSite);
    std::string line;
    bool afterLf = false;
    while (next_ < bytes_.size()) {
      const char byte = bytes_[next_];
      if (byte == '\x1A') {
        ended_ = true;
        break;
      }
      ++next_;
      if (byte == '\0') {
        afterLf = false;
        continue;
      }
      if (byte == '\r' && !afterLf) {
        if (next_ < bytes_.size() && bytes_[next_] == '\n') ++next_;
        break;
      }
      line += byte;
      afterLf = byte == '\n';
      if (line.size() >= 32767) fatalStop(kIllegalFunctionCall, kTestSite);
    }
    return line;
  }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace tavik::reference
