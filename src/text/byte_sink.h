#pragma once
// A destination for bytes, such as redirected standard output, with a buffer
// that writers fill in place: reserve room, write into it, commit what was
// written. The bytes are written out in order, when the buffer is full and on
// flush.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tavik {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Room for at least `count` bytes (at most capacity()), valid until the next
  // call on the sink. Only what commit then takes is written.
  char* reserve(std::size_t count) {
    if (count > static_cast<std::size_t>(end_ - next_)) flush();
    return next_;
  }
  // The bytes from the last reserve's start up to `end` are written.
  void commit(char* end) { next_ = end; }

  void write(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(end_ - next_)) {
      flush();
      if (bytes.size() > capacity()) {
        writeOut(bytes);
        return;
      }
    }
    std::memcpy(next_, bytes.data(), bytes.size());
    next_ += bytes.size();
  }

  // Writes out every byte written so far.
  void flush() {
    if (next_ == begin_) return;
    const std::string_view bytes(begin_, static_cast<std::size_t>(next_ - begin_));
    next_ = begin_;
    writeOut(bytes);
  }

  std::size_t capacity() const { return static_cast<std::size_t>(end_ - begin_); }

 protected:
  // `buffer` of `capacity` bytes is the derived class's own; with a capacity of
  // 0 every write is written out at once, and nothing may be reserved. A derived
  // class flushes in its destructor.
  ByteSink(char* buffer, std::size_t capacity)
      : begin_(buffer), next_(buffer), end_(buffer + capacity) {}

  // Writes `bytes` out to where the sink's bytes go, in the order they were
  // written.
  virtual void writeOut(std::string_view bytes) = 0;

 private:
  char* begin_;
  char* next_;
  char* end_;
};

}  // namespace tavik
