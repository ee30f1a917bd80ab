#include "text/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/pc_text.h"
#include "files/file_errors.h"

namespace tavik {

namespace {

// Large enough that a multi-megabyte picture costs a few hundred system
// calls, small enough that a file open for reading stays cheap.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

LineReader::LineReader(int fd, std::string_view name)
    : fd_(fd), name_(name), buffer_(new char[kBufferSize + PaddedText::kPadding]) {
  // The padding after the buffer makes each line in it a PaddedText.
  std::memset(buffer_.get() + kBufferSize, 0, PaddedText::kPadding);
}

LineReader::LineReader(std::string_view bytes, std::string_view name) : LineReader(-1, name) {
  memory_ = bytes;
}

LineReader::~LineReader() {
  if (fd_ >= 0) close(fd_);
}

bool LineReader::fill(StopSite site) {
  if (physicalEnd_) return false;
  ssize_t got;
  if (fd_ < 0) {
    // The bytes in memory come in the blocks a file's reads would bring.
    got = static_cast<ssize_t>(std::min(memory_.size(), kBufferSize));
    std::memcpy(buffer_.get(), memory_.data(), static_cast<std::size_t>(got));
    memory_.remove_prefix(static_cast<std::size_t>(got));
  } else {
    do {
      got = read(fd_, buffer_.get(), kBufferSize);
    } while (got < 0 && errno == EINTR);
  }
  if (got < 0) fileStop(readFailure(errno), "reading", name_, reasonOf(errno), site);
  start_ = 0;
  end_ = static_cast<std::size_t>(got);
  nextNul_ = kNotSought;
  nextMark_ = kNotSought;
  if (got == 0) physicalEnd_ = true;
  if (check_ != nullptr) {
    // The bytes are checked while they are at hand, never read again from
    // the file. The search for the end of the data is the one the framing
    // makes.
    const std::size_t dataEnd = nextOf(kEndOfData, nextMark_, 0);
    check_->add({buffer_.get(), dataEnd});
    if (dataEnd < end_ || check_->broken()) check_ = nullptr;
  }
  return got > 0;
}

void LineReader::frameInPieces(PaddedBuffer* spill, StopSite site) {
  // The line's length so far, NUL bytes left out; it must stay below the limit.
  std::size_t length = 0;
  // Hands bytes of the line on without their NUL bytes, refusing the line
  // once it reaches the limit. A piece lies in the buffer, which padding
  // follows, so its blocks may be read whole.
  const auto add = [&](const char* from, const char* to) {
    length += spill != nullptr
                  ? spill->appendWithout(from, to, '\0')
                  : static_cast<std::size_t>(to - from) - block::countOf(from, to, '\0');
    if (length >= kLineLimit) {
      fileStop(kIllegalFunctionCall, "reading", name_,
               "a line of " + std::to_string(kLineLimit) + " bytes or more", site);
    }
  };

  // Whether the byte read just before, within this line, was a LF: a CR right
  // after it is part of the line. A NUL between them counts as a byte.
  bool afterLf = false;
  for (;;) {
    if (start_ == end_ && !fill(site)) return;
    const char* from = buffer_.get() + start_;
    const char* to = buffer_.get() + end_;
    const auto* cr =
        static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
    const char* stop = cr != nullptr ? cr : to;
    const char* const mark = buffer_.get() + nextOf(kEndOfData, nextMark_, start_);
    if (mark < stop) stop = mark;
    if (stop > from) {
      add(from, stop);
      afterLf = stop[-1] == '\n';
      start_ += static_cast<std::size_t>(stop - from);
    }
    if (stop == to) continue;
    if (*stop == kEndOfData) {
      endOfData_ = true;
      return;
    }
    ++start_;  // the CR
    if (afterLf) {
      add(stop, stop + 1);
      afterLf = false;
      continue;
    }
    if (start_ == end_ && !fill(site)) return;
    if (buffer_[start_] == '\n') ++start_;
    return;
  }
}

bool LineReader::nothingLeft(StopSite site) {
  if (!fill(site)) {
    endOfData_ = true;
  } else if (buffer_[start_] == kEndOfData) {
    endOfData_ = true;
  }
  return endOfData_;
}

}  // namespace tavik
