#pragma once
// Reads the data of an ANSI art file, in blocks of any size, and draws it on a
// canvas: control bytes, control sequences (ESC "[" ...), strings skipped
// (ESC "]" ... BEL or ESC "\"), glyphs. What it does nothing with goes into
// the losses, by kind.

#include <string>
#include <string_view>
#include <vector>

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

class ArtParser {
 public:
  // Both stay owned by the caller and must outlive the parser.
  ArtParser(Canvas& canvas, Losses& losses) : canvas_(canvas), losses_(losses) {}

  // The next bytes of the data, which ends before any 0x1A (PictureFile cuts
  // it there); a sequence may be split across blocks.
  void read(std::string_view bytes);
  // The end of the data: a sequence left unfinished is dropped, and what the
  // canvas could not keep joins the losses.
  void finish();

  // The full rows so far, and how they ended.
  const FullRows& fullRows() const { return fullRows_; }

 private:
  enum class State { kText, kEscape, kSequence, kString, kStringEscape };
  // A sequence keeps at most this many parameters; one with more does nothing.
  static constexpr std::size_t kMaxParameters = 64;

  void readByte(unsigned char byte);
  void textByte(unsigned char byte);
  // Draws a glyph on the canvas and counts the full row it ends.
  void drawGlyph(unsigned char glyph);
  void sequenceByte(unsigned char byte);
  void startSequence();
  void endParameter();
  void dispatch(unsigned char final);
  void notActedOn(const std::string& kind) { ++losses_.notActedOn[kind]; }
  // An act other than those that may stand between a full row and its line
  // feed.
  void otherAct() { fullRowOpen_ = false; }

  Canvas& canvas_;
  Losses& losses_;
  State state_ = State::kText;
  // The sequence being read.
  std::vector<Parameter> parameters_;
  Parameter parameter_;
  bool parameterBytes_ = false;  // any parameter byte so far
  unsigned char private_ = 0;    // "?", "=", ">" or "<" as the first parameter byte
  bool intermediates_ = false;   // any intermediate byte so far
  bool tooManyParameters_ = false;
  FullRows fullRows_;
  bool fullRowOpen_ = false;  // a full row whose line feed may still come
};

}  // namespace tavik
