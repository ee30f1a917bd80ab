#pragma once
// Reads the data of an ANSI art file, in blocks of any size, and draws it on a
// canvas: control bytes, control sequences (ESC "[" ...), strings skipped
// (ESC "]" ... BEL or ESC "\"), glyphs, each a byte of code page 437 or a
// character of UTF-8. What it does nothing with goes into the losses, by kind.

#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "prepare/canvas.h"
#include "prepare/losses.h"
#include "prepare/rendition.h"

namespace tavik {

// The full rows of a rendering (a glyph drawn in the last column, which the
// immediate wrap ends at once), and those of them whose next act is a line
// feed, with nothing between but colour selections, erases in line and CR.
// Art made on a terminal ends every full row so, since there the wrap waits
// for the next glyph and the line end leaves no empty row.
struct FullRows {
  std::int64_t all = 0;
  std::int64_t endedByLineFeed = 0;
};

// How the bytes of glyphs are read: each byte one glyph of code page 437, or
// UTF-8 characters, each drawn as the glyph that shows it (glyphFor). Bytes
// below 0x80 are read alike.
enum class Encoding { kCp437, kUtf8 };

class ArtParser {
 public:
  // Both stay owned by the caller and must outlive the parser.
  ArtParser(Canvas& canvas, Losses& losses, Encoding encoding = Encoding::kCp437)
      : canvas_(&canvas), losses_(&losses), encoding_(encoding) {}
  // A parser that has read what `other` has, drawing from now on onto
  // `canvas` and into `losses`, which hold what `other`'s hold.
  ArtParser(const ArtParser& other, Canvas& canvas, Losses& losses) : ArtParser(other) {
    canvas_ = &canvas;
    losses_ = &losses;
  }
  ArtParser& operator=(const ArtParser&) = delete;

  // The next bytes of the data, which ends before any 0x1A (PictureFile cuts
  // it there); a sequence or a character may be split across blocks.
  void read(std::string_view bytes);
  // Reads the bytes from now on as `encoding`. Before any byte past ASCII
  // both encodings have read alike, so the rendering is then the same as if
  // it had been read so from the start.
  void readAs(Encoding encoding) { encoding_ = encoding; }
  // The end of the data: a sequence left unfinished is dropped, and what the
  // canvas could not keep joins the losses.
  void finish();

  // The full rows so far, and how they ended.
  const FullRows& fullRows() const { return fullRows_; }

 private:
  enum class State { kText, kEscape, kSequence, kString, kStringEscape };
  // A sequence keeps at most this many parameters; one with more does nothing.
  static constexpr std::size_t kMaxParameters = 64;

  ArtParser(const ArtParser&) = default;

  void readByte(unsigned char byte);
  void textByte(unsigned char byte);
  // A byte of a glyph past ASCII, or one that follows a character begun.
  void characterByte(unsigned char byte);
  // Draws a character of UTF-8 as the glyph that shows it, in its cells.
  void drawCharacter(char32_t character);
  // Draws a glyph on the canvas and counts the full row it ends.
  void drawGlyph(unsigned char glyph);
  void sequenceByte(unsigned char byte);
  void startSequence();
  void endParameter();
  void dispatch(unsigned char final);
  void notActedOn(const std::string& kind) { ++losses_->notActedOn[kind]; }
  // Any act but those that may stand between a full row and its line feed:
  // the full row, if any, is not ended by a line feed.
  void closeFullRow() { fullRowOpen_ = false; }

  Canvas* canvas_;
  Losses* losses_;
  Encoding encoding_;
  State state_ = State::kText;
  Utf8Decoder decoder_;
  bool atStart_ = true;            // no byte read yet
  bool characterAtStart_ = false;  // the character being decoded began the data
  // The sequence being read.
  std::vector<Parameter> parameters_;
  Parameter parameter_;
  bool parameterBytes_ = false;  // any parameter byte so far
  unsigned char private_ = 0;    // "?", "=", ">" or "<" as the first parameter byte
  bool intermediates_ = false;   // any intermediate byte so far
  bool broken_ = false;          // a parameter byte after an intermediate byte
  bool tooManyParameters_ = false;
  FullRows fullRows_;
  bool fullRowOpen_ = false;  // a full row whose line feed may still come
};

}  // namespace tavik
