#pragma once
// Texts with readable bytes after their end, so that the block functions of
// byte_block.h may read whole blocks from anywhere in them, and the buffer
// that makes such a copy of any text.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/byte_block.h"

namespace tavik {

// A text followed in memory by at least kPadding readable bytes, whose values
// do not matter, so that the block functions may read a whole block (and one
// byte more) from anywhere in it. Every part of it keeps that guarantee: what
// follows a part is the rest of the text, then the padding. One made by
// default is empty and keeps it too.
class PaddedText {
 public:
  static constexpr std::size_t kPadding = 2 * block::kSize;

  constexpr PaddedText() = default;
  // `data` must be followed by kPadding readable bytes after its `size`.
  constexpr PaddedText(const char* data, std::size_t size) : data_(data), size_(size) {}

  constexpr const char* data() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr char back() const { return data_[size_ - 1]; }
  constexpr std::string_view view() const { return {data_, size_}; }
  // The `count` bytes from `index` on (index <= size(), index + count <= size()).
  constexpr PaddedText part(std::size_t index, std::size_t count) const {
    return {data_ + index, count};
  }
  // The bytes from `from` to `to`, both within the text.
  constexpr PaddedText part(const char* from, const char* to) const {
    return {from, static_cast<std::size_t>(to - from)};
  }

 private:
  // The padding alone: what the empty text made by default lies in.
  static constexpr char kPaddingOnly[kPadding] = {};

  const char* data_ = kPaddingOnly;
  std::size_t size_ = 0;
};

// Memory that holds a copy of a text with the padding after it, reused from one
// text to the next.
class PaddedBuffer {
 public:
  // A copy of `text`, valid until the buffer next changes.
  PaddedText hold(std::string_view text) {
    clear();
    append(text.data(), text.size());
    return pad();
  }
  // The same, built piece by piece: clear, append in turn, then pad.
  void clear() { bytes_.clear(); }
  void append(const char* bytes, std::size_t length) { bytes_.append(bytes, length); }
  // Appends the bytes of [from, to) other than `dropped` (a PaddedText's
  // bytes, or others followed by a block's worth of readable ones), and
  // returns how many it appended.
  std::size_t appendWithout(const char* from, const char* to, char dropped) {
    const std::size_t size = bytes_.size();
    bytes_.resize(size + static_cast<std::size_t>(to - from) + block::kSize);
    const std::size_t kept = block::copyWithout(bytes_.data() + size, from, to, dropped);
    bytes_.resize(size + kept);
    return kept;
  }
  PaddedText pad() {
    const std::size_t size = bytes_.size();
    bytes_.append(PaddedText::kPadding, '\0');
    return {bytes_.data(), size};
  }

 private:
  std::string bytes_;
};

}  // namespace tavik
