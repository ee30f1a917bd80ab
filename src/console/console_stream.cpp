#include "console/console_stream.h"

#include <algorithm>

namespace tavik {

namespace {

bool isLineEndByte(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void ConsoleStream::text(std::string_view text) {
  if (column_ != 1 && text.size() > room()) lineEnd();
  // Runs without CR or LF go out as they are; each CR or LF becomes CR LF.
  while (!text.empty()) {
    std::size_t run = 0;
    while (run < text.size() && !isLineEndByte(text[run])) ++run;
    out_.write(text.substr(0, run));
    column_ += run;
    if (run == text.size()) return;
    lineEnd();
    text.remove_prefix(run + 1);
  }
}

void ConsoleStream::lineEnd() {
  out_.write("\r\n");
  column_ = 1;
}

void ConsoleStream::longGlyphs(PaddedText glyphs) {
  for (std::size_t done = 0; done < glyphs.size(); done += block::kSize) {
    blockOfGlyphs(glyphs.part(done, std::min(block::kSize, glyphs.size() - done)));
  }
}

void ConsoleStream::glyphsInTurn(std::string_view glyphs) {
  for (std::size_t index = 0; index < glyphs.size(); ++index) text(glyphs.substr(index, 1));
}

}  // namespace tavik
