#pragma once
// A picture's file rendered as art viewers render it, as far as the reading
// limits let it read, with the wrap that the art calls for.

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_replacement.h"
#include "prepare/art_parser.h"
#include "prepare/canvas.h"
#include "prepare/losses.h"
#include "prepare/pages.h"

namespace tavik {

// How much of a picture is read, so that endless data (/dev/zero, a FIFO fed
// for good) ends too: no more once `unchanged` bytes in a row have changed
// nothing on the canvas, and none past `total` bytes.
struct ReadLimits {
  std::uint64_t unchanged = std::uint64_t{64} << 20;
  std::uint64_t total = std::uint64_t{1} << 30;
};

// The wrap a picture is rendered with: one of the two, or the one its full
// rows call for.
enum class WrapChoice { kAuto, kImmediate, kDeferred };

// How a picture's bytes are read: one of the two encodings, or UTF-8 where
// the data is UTF-8 text (Utf8Check) and code page 437 otherwise.
enum class EncodingChoice { kAuto, kCp437, kUtf8 };

// A picture as rendered, and what its pages cannot keep of it.
struct Rendering {
  Canvas canvas;
  Losses losses;
  // The full rows of the rendering with the immediate wrap, which chose the
  // wrap (all 0 when it was not made).
  FullRows fullRows;
  // Whether kAuto took the deferred wrap.
  bool madeOnATerminal = false;
  // Whether EncodingChoice::kAuto read the data as UTF-8.
  bool readAsUtf8 = false;
  // The file the picture was read from, which none of its pages may be.
  FileIdentity picture;
  // The permission bits of the picture's file where it is a regular file;
  // all of them for any other.
  mode_t mode = 0777;
  // Whether the picture is a page of this program already
  // (isPageOfThisProgram).
  bool isAPage = false;
  // The canvas's board-safe rows, which its pages are made of.
  BoardRows boardRows;
};

// Whether full rows so ended mark art made on a terminal: at least two of
// them, and at least three quarters of all, end in a line feed.
bool looksMadeOnATerminal(const FullRows& rows);

// Renders the data of the picture at `path` on a canvas of its SAUCE width (80
// when it gives none), as far as `limits` let it read; where it stopped joins
// the losses. WrapChoice::kAuto renders with both wraps at once (a pipe
// cannot be read twice) and keeps the deferred rendering where
// looksMadeOnATerminal. EncodingChoice::kAuto reads the data as UTF-8 when
// all that `limits` let it read is UTF-8 text. The file is opened as
// PictureFile opens it, `expected` the file it must be. Throws FileFailure
// when the picture cannot be read.
Rendering renderPicture(const std::string& path, WrapChoice wrap, const ReadLimits& limits = {},
                        EncodingChoice encoding = EncodingChoice::kAuto,
                        const std::optional<FileIdentity>& expected = std::nullopt);

// Renders `data` as renderPicture renders a picture's data in code page 437,
// as pages are written, on a canvas of the default width.
Rendering renderBytes(std::string_view data);

}  // namespace tavik
