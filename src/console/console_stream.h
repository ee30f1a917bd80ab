#pragma once
// What the console prints when standard output is redirected: the bytes of
// each print call as they are, in lines of 80 characters, each byte one of
// them, and each CR or LF written as CR LF.

#include <cstddef>
#include <string_view>

#include "console/console_size.h"
#include "text/byte_block.h"
#include "text/byte_sink.h"
#include "text/padded_text.h"

namespace tavik {

class ConsoleStream {
 public:
  // Writes to `out`, which is not owned and must outlive the stream.
  explicit ConsoleStream(ByteSink& out) : out_(out) {}

  // The bytes of one print call, after a CR LF of their own when they would
  // pass the line's end; a print call longer than a line passes it.
  void text(std::string_view text);
  // The line break of a printed line.
  void lineEnd();
  // Glyphs printed one at a time, each its own print call: a glyph past the
  // line's end starts the next line. So a run is the same as its pieces in
  // turn, a block at a time.
  void glyphs(PaddedText glyphs) {
    if (glyphs.size() <= block::kSize) {
      blockOfGlyphs(glyphs);
    } else {
      longGlyphs(glyphs);
    }
  }

 private:
  static constexpr std::size_t kLineLength = kConsoleColumns;

  // The characters the line still takes.
  std::size_t room() const { return column_ <= kLineLength ? kLineLength + 1 - column_ : 0; }
  // glyphs of more than a block, out of line.
  void longGlyphs(PaddedText glyphs);
  // glyphs of one block or less. Inline for nearly every piece: one without
  // CR or LF, which the stream takes as it is, with one CR LF where the line
  // ends within it.
  void blockOfGlyphs(PaddedText glyphs) {
    const std::size_t count = glyphs.size();
    const std::size_t left = room();
    if ((block::anyOfMask(glyphs.data(), '\r', '\n') & block::firstBitsMask(count)) != 0) {
      glyphsInTurn(glyphs.view());
      return;
    }
    char* out = out_.reserve(2 * block::kSize + 2);
    block::copyWhole(out, glyphs.data());
    if (count <= left) {
      out_.commit(out + count);
      column_ += count;
      return;
    }
    out += left;
    *out++ = '\r';
    *out++ = '\n';
    block::copyWhole(out, glyphs.data() + left);
    out_.commit(out + (count - left));
    column_ = 1 + count - left;
  }
  void glyphsInTurn(std::string_view glyphs);

  ByteSink& out_;
  std::size_t column_ = 1;  // of the next byte in the line
};

}  // namespace tavik
