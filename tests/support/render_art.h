#pragma once
// The whole data of a picture rendered at once, for tests of the rendering.

#include <string_view>

#include "prepare/art_parser.h"

namespace tavik {

// Renders `data` (the whole data of a picture, which ends before any 0x1A) on
// `canvas`, as a run reads it in blocks.
inline void renderArt(std::string_view data, Canvas& canvas, Losses& losses,
                      Encoding encoding = Encoding::kCp437) {
  ArtParser parser(canvas, losses, encoding);
  parser.read(data);
  parser.finish();
}

}  // namespace tavik
