#include "prepare/page_form.h"

#include "common/grid_size.h"
#include "prepare/pages.h"
#include "prepare/rendering.h"

namespace tavik {

namespace {

// Every page places its first row first and ends below the grid; each of
// its 23 lines holds 79 glyphs and its line end at least, and no page comes
// near 64 KiB (a change of colours before every glyph takes some 27 KiB).
constexpr std::string_view kFirstLine = "\033[1;1H\033[";
constexpr std::string_view kLastLine = "\033[24;1H\r\n";
constexpr std::size_t kFewestBytes = kGridRows * (kGridColumns + 2) + kLastLine.size();
constexpr std::size_t kMostBytes = 64 * 1024;

}  // namespace

bool mayBeAPage(std::string_view bytes) {
  return bytes.size() >= kFewestBytes && bytes.size() <= kMostBytes &&
         bytes.starts_with(kFirstLine) && bytes.ends_with(kLastLine);
}

bool isThePageOf(const BoardRows& rows, std::string_view bytes) {
  return mayBeAPage(bytes) && pageCount(rows) == 1 && pageText(rows, 1) == bytes;
}

bool isPageOfThisProgram(std::string_view bytes) {
  // A page has no full row, so both wraps draw it alike.
  return mayBeAPage(bytes) && isThePageOf(renderBytes(bytes).boardRows, bytes);
}

}  // namespace tavik
