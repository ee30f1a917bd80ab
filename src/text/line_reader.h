#pragma once
// Reading a file a line at a time: a CR ends a line, and a LF right after it
// belongs to that line end; a LF is an ordinary character of the line, and so
// is a CR right after it; NUL bytes are dropped; the byte 0x1A ends the data
// for good. Lines of 32767 bytes or more are refused.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/pc_text.h"
#include "common/utf8.h"
#include "stops/fatal_stop.h"
#include "text/byte_block.h"
#include "text/padded_text.h"

namespace tavik {

class LineReader {
 public:
  // Reads the open file `fd` from where it stands, and closes it when it is
  // destroyed; `name` names it in the explanation of a stop.
  LineReader(int fd, std::string_view name);
  // Reads `bytes`, which must outlive the reader, framed as a file of them
  // would be.
  LineReader(std::string_view bytes, std::string_view name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Hands the data of each block read from now on, to the end of the data,
  // to `check` (not owned) until it is broken.
  void checkData(Utf8Check* check) { check_ = check; }

  // Whether the data has ended: the file's end or an end-of-data byte is
  // next. Consumes nothing.
  // Stops: "Permission denied" or "Path/File access error" when the system
  // refuses the read.
  bool dataEnded(StopSite site) {
    if (endOfData_) return true;
    if (start_ < end_) {
      endOfData_ = buffer_[start_] == kEndOfData;
      return endOfData_;
    }
    return nothingLeft(site);
  }

  // Frames the next line (the data not ended): a view into the buffer,
  // padded and valid until the next call, where the line lies there whole;
  // otherwise no data, and the line appended to `spill` without its NUL
  // bytes. Without a spill, no view has data.
  // Stops: "Illegal function call" (32767 bytes or more); as dataEnded.
  std::string_view frameLine(PaddedBuffer* spill, StopSite site) {
    // Inline for its common case, which costs a search for the CR.
    // A line that lies whole in the buffer, with the byte after its CR there
    // too, holding no end-of-data byte and no LF right before its CR, and
    // below the limit even with its NUL bytes. Those change neither where the
    // line ends nor then whether it is refused, so counting passes over
    // them; a view must hold none.
    if (start_ < end_) {
      const char* const from = buffer_.get() + start_;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', end_ - start_));
      if (cr != nullptr && cr + 1 < buffer_.get() + end_ && (cr == from || cr[-1] != '\n')) {
        const auto length = static_cast<std::size_t>(cr - from);
        const std::size_t lineEnd = start_ + length;
        if (length < kLineLimit && nextOf(kEndOfData, nextMark_, start_) > lineEnd) {
          if (spill == nullptr) {
            start_ = lineEnd + lineEndLength(cr);
            return {};
          }
          if (nextOf('\0', nextNul_, start_) > lineEnd) {
            start_ = lineEnd + lineEndLength(cr);
            return {from, length};
          }
        }
      }
    }
    frameInPieces(spill, site);
    return {};
  }

  // Skips up to `most` of the next lines while each is empty (NUL bytes at
  // most, then a CR, with its LF) and lies whole in the buffer, the byte
  // after its CR included; returns how many. Reads nothing; never stops.
  std::size_t skipEmptyLines(std::size_t most) {
    const char* at = buffer_.get() + start_;
    const char* const end = buffer_.get() + end_;
    // Most lines hold content: one test tells.
    if (at == end || (*at != '\r' && *at != '\0')) return 0;
    std::size_t count = 0;
    while (count < most) {
      // Sixteen CR bytes are sixteen lines, and so are eight CR LF pairs: a
      // CR takes a LF along only as the last of the block.
      if (most - count >= block::kSize && end - at > static_cast<std::ptrdiff_t>(block::kSize)) {
        const std::uint32_t crs = block::equalMask(at, '\r');
        if (crs == block::firstBitsMask(block::kSize)) {
          at += block::kSize - 1;
          at += lineEndLength(at);
          count += block::kSize;
          continue;
        }
        if (crs == kEvenBits && block::equalMask(at, '\n') == kEvenBits << 1) {
          at += block::kSize;
          count += block::kSize / 2;
          continue;
        }
      }
      const char* cr = at;
      while (cr < end && *cr == '\0') ++cr;
      if (cr + 1 >= end || *cr != '\r') break;
      at = cr + lineEndLength(cr);
      ++count;
    }
    start_ = static_cast<std::size_t>(at - buffer_.get());
    return count;
  }

 private:
  // Text values hold at most 32767 bytes; a line that reaches this length is
  // refused.
  static constexpr std::size_t kLineLimit = 32767;

  // dataEnded with the buffer used up: reads on.
  bool nothingLeft(StopSite site);
  // Makes the next bytes available. False at the physical end.
  bool fill(StopSite site);
  // The length of the line end that starts at the CR `cr`, whose next byte
  // lies in the buffer: the CR, and a LF right after it.
  static std::size_t lineEndLength(const char* cr) { return cr[1] == '\n' ? 2 : 1; }
  // The general case of frameLine.
  void frameInPieces(PaddedBuffer* spill, StopSite site);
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
  // The mask of the even bytes of a block: the CR bytes of eight CR LF pairs.
  static constexpr std::uint32_t kEvenBits = 0x5555;

  int fd_;                   // -1 when the bytes are in memory_
  std::string_view memory_;  // the bytes not yet read, where there is no file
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
  Utf8Check* check_ = nullptr;
};

}  // namespace tavik
