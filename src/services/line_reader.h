#pragma once
// Reading a file a line at a time: a CR ends a line, and a LF right after it
// belongs to that line end; a LF is an ordinary character of the line, and so
// is a CR right after it; NUL bytes are dropped; the byte 0x1A ends the data
// for good. Lines of 32767 bytes or more are refused.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "services/byte_block.h"
#include "services/fatal_stop.h"
#include "services/pc_text.h"

namespace tavik {

class LineReader {
 public:
  // Reads the open file `fd` from where it stands, and closes it when it is
  // destroyed; `name` names it in the explanation of a stop.
  LineReader(int fd, std::string_view name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Whether the data has ended: the file's end or an end-of-data byte is
  // next. Consumes nothing.
  // Stops: "Permission denied" or "Path/File access error" when the system
  // refuses the read.
  bool dataEnded(CallSite site) {
    if (endOfData_) return true;
    if (start_ < end_) {
      endOfData_ = buffer_[start_] == kEndOfData;
      return endOfData_;
    }
    return nothingLeft(site);
  }

  // Frames the next line, the data not having ended. A line that lies whole
  // in the read buffer, as nearly every line does, is returned as a view into
  // it that is followed by padding, valid until the next call; any other is
  // appended to `spill` (when one is given; counting needs none), NUL bytes
  // left out, and the view returned has no data.
  // Stops: "Illegal function call" for a line of 32767 bytes or more, and as
  // dataEnded does.
  // Inline for its common case, which costs a search for the CR.
  std::string_view frameLine(PaddedBuffer* spill, CallSite site) {
    // A line that lies whole in the buffer, with the byte after its CR there
    // too, holding no NUL, no end-of-data byte and no LF right before its CR,
    // and far below the limit.
    if (start_ < end_) {
      const char* const from = buffer_.get() + start_;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', end_ - start_));
      if (cr != nullptr && cr + 1 < buffer_.get() + end_ && (cr == from || cr[-1] != '\n')) {
        const auto length = static_cast<std::size_t>(cr - from);
        if (length < kLineLimit && firstNulOrEndMark() > start_ + length) {
          start_ += length + (cr[1] == '\n' ? 2 : 1);
          return {from, length};
        }
      }
    }
    frameInPieces(spill, site);
    return {};
  }

 private:
  // Text values hold at most 32767 bytes; a line that reaches this length is
  // refused.
  static constexpr std::size_t kLineLimit = 32767;

  // dataEnded with the buffer used up: reads on.
  bool nothingLeft(CallSite site);
  // Makes the next bytes available. False at the physical end.
  bool fill(CallSite site);
  // The general case of frameLine.
  void frameInPieces(PaddedBuffer* spill, CallSite site);
  // The index of the first NUL or end-of-data byte from start_ on, or end_.
  std::size_t firstNulOrEndMark() {
    return std::min(nextOf('\0', nextNul_, start_), nextOf(kEndOfData, nextMark_, start_));
  }
  // The index of the first `byte` in buffer_[from, end_), or end_. `next`
  // keeps the answer for the buffer, so that a buffer of many lines is
  // searched once for each byte, not once for each line.
  std::size_t nextOf(char byte, std::size_t& next, std::size_t from) {
    if (next == kNotSought || next < from) {
      const auto* found =
          static_cast<const char*>(std::memchr(buffer_.get() + from, byte, end_ - from));
      next = found != nullptr ? static_cast<std::size_t>(found - buffer_.get()) : end_;
    }
    return next;
  }

  static constexpr std::size_t kNotSought = ~std::size_t{0};

  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  // The unread bytes are buffer_[start_, end_).
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool physicalEnd_ = false;
  bool endOfData_ = false;
  // Where the next NUL and the next end-of-data byte lie (nextOf).
  std::size_t nextNul_ = kNotSought;
  std::size_t nextMark_ = kNotSought;
};

}  // namespace tavik
