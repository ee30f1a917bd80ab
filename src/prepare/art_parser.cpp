#include "prepare/art_parser.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/ascii.h"
#include "prepare/characters.h"

namespace tavik {

namespace {

constexpr std::int64_t kParameterCeiling = 0x7FFFFFFF;
constexpr char32_t kByteOrderMark = 0xFEFF;

// A count or a position: missing or 0 counts 1.
std::int64_t countOf(const Parameter& parameter) {
  return parameter.missing || parameter.value == 0 ? 1 : parameter.value;
}

// A byte as it is named in a kind: itself when printable, else in hexadecimal.
std::string byteName(unsigned char byte) {
  if (byte > 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", byte);
  return name;
}

}  // namespace

void ArtParser::read(std::string_view bytes) {
  if (encoding_ == Encoding::kCp437) {
    for (const char byte : bytes) readByte(static_cast<unsigned char>(byte));
    if (!bytes.empty()) atStart_ = false;
    return;
  }
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = at + bytes.size();
  while (at < end) {
    // A character that lies whole in the block, as nearly all do, is decoded
    // at once; any other, a byte at a time, to the same end.
    if (*at >= 0x80 && state_ == State::kText && !decoder_.pending() && end - at >= 4) {
      char32_t character = 0;
      if (const int length = wholeUtf8Character(at, character); length > 0) {
        characterAtStart_ = atStart_;
        atStart_ = false;
        drawCharacter(character);
        at += length;
        continue;
      }
    }
    readByte(*at++);
    atStart_ = false;
  }
}

void ArtParser::finish() {
  if (state_ == State::kEscape) notActedOn("ESC at the end");
  if (state_ == State::kSequence) notActedOn("CSI without final");
  if (decoder_.pending()) {
    decoder_.reset();
    ++losses_->brokenCharacters;
    drawGlyph('?');
  }
  state_ = State::kText;
  losses_->cellsPastColumn79 = canvas_->cellsPastColumn79();
  losses_->rowsPastLimit = canvas_->rowsPastLimit();
}

void ArtParser::readByte(unsigned char byte) {
  switch (state_) {
    case State::kText:
      textByte(byte);
      return;
    case State::kEscape:
      if (byte == '[') {
        startSequence();
        return;
      }
      closeFullRow();
      if (byte == ']') {
        notActedOn("OSC string");
        state_ = State::kString;
        return;
      }
      // The escape alone is dropped; the byte after it counts as itself.
      notActedOn("ESC " + byteName(byte));
      state_ = State::kText;
      textByte(byte);
      return;
    case State::kSequence:
      sequenceByte(byte);
      return;
    case State::kString:
    case State::kStringEscape:
      // BEL or ESC "\" ends the string; every other byte is part of it.
      if (byte == kBell || (byte == '\\' && state_ == State::kStringEscape)) {
        state_ = State::kText;
      } else {
        state_ = byte == kEscape ? State::kStringEscape : State::kString;
      }
      return;
  }
}

void ArtParser::textByte(unsigned char byte) {
  if (encoding_ == Encoding::kUtf8 && (byte >= 0x80 || decoder_.pending())) {
    characterByte(byte);
    return;
  }
  switch (byte) {
    case kEscape:
      state_ = State::kEscape;
      return;
    case '\r':
      canvas_->carriageReturn();
      return;
    case '\n':
      if (fullRowOpen_) ++fullRows_.endedByLineFeed;
      closeFullRow();
      canvas_->lineFeed();
      return;
    case '\t':
      closeFullRow();
      canvas_->tab();
      return;
    case 0x00:
      // Art saved by some editors holds NUL for a blank cell.
      drawGlyph(' ');
      return;
    default:
      // Every other control byte, BEL and BS among them, is drawn as its glyph.
      drawGlyph(byte);
  }
}

void ArtParser::characterByte(unsigned char byte) {
  const bool begins = !decoder_.pending();
  if (begins) characterAtStart_ = atStart_;
  switch (decoder_.feed(byte)) {
    case Utf8Decoder::Step::kMore:
      return;
    case Utf8Decoder::Step::kCharacter:
      drawCharacter(decoder_.character());
      return;
    case Utf8Decoder::Step::kInvalid:
      // As terminals do: a "?" for the bytes that cannot stand there, and
      // the byte that broke a character off read again, since it may begin
      // the next one or be a control.
      ++losses_->brokenCharacters;
      drawGlyph('?');
      if (!begins) textByte(byte);
      return;
  }
}

void ArtParser::drawCharacter(char32_t character) {
  // A byte-order mark that begins the data only says that it is UTF-8.
  if (characterAtStart_ && character == kByteOrderMark) return;
  const CharacterGlyph shown = glyphFor(character);
  if (shown.cells == 0) {
    ++losses_->zeroWidthCharacters;
    return;
  }
  if (shown.likeness == Likeness::kLookAlike) ++losses_->lookAlikeCharacters;
  if (shown.likeness == Likeness::kNone) ++losses_->unknownCharacters;
  drawGlyph(shown.glyph);
  if (shown.cells == 2) drawGlyph(' ');
}

void ArtParser::drawGlyph(unsigned char glyph) {
  const bool fullRow = canvas_->cursorColumn() == canvas_->width() && !canvas_->wrapPending();
  canvas_->drawGlyph(glyph);
  fullRowOpen_ = fullRow;
  if (fullRow) ++fullRows_.all;
}

void ArtParser::startSequence() {
  state_ = State::kSequence;
  parameters_.clear();
  parameter_ = Parameter{};
  parameterBytes_ = false;
  private_ = 0;
  intermediates_ = false;
  broken_ = false;
  tooManyParameters_ = false;
}

// Parameters past the limit are dropped, but the flag makes dispatch refuse the whole sequence, so
// no shortened list is acted on.
void ArtParser::endParameter() {
  if (parameters_.size() < kMaxParameters) {
    parameters_.push_back(parameter_);
  } else {
    tooManyParameters_ = true;
  }
  parameter_ = Parameter{};
}

void ArtParser::sequenceByte(unsigned char byte) {
  if (isParameterByte(byte) && !intermediates_) {
    if (!parameterBytes_ && byte >= '<') private_ = byte;
    parameterBytes_ = true;
    if (byte == ';') {
      endParameter();
    } else if (byte <= '9') {
      parameter_.value = std::min(parameter_.value * 10 + (byte - '0'), kParameterCeiling);
      parameter_.missing = false;
    }
    return;
  }
  if (isParameterByte(byte)) {
    // After an intermediate byte the sequence is broken; terminals drop it
    // through its final byte.
    broken_ = true;
    return;
  }
  if (isIntermediateByte(byte)) {
    intermediates_ = true;
    return;
  }
  state_ = State::kText;
  if (isFinalByte(byte)) {
    if (parameterBytes_) endParameter();
    dispatch(byte);
    return;
  }
  // No final: what was read of the sequence is dropped, and the byte is read afresh.
  closeFullRow();
  notActedOn("CSI without final");
  textByte(byte);
}

void ArtParser::dispatch(unsigned char final) {
  const bool colors = final == 'm' || (final == 't' && isArtEditorColor(parameters_));
  const bool mayEndAFullRow = colors || final == 'K';
  if (!mayEndAFullRow || intermediates_ || private_ != 0 || tooManyParameters_) closeFullRow();
  if (broken_) {
    notActedOn("CSI with a parameter byte after an intermediate byte");
    return;
  }
  if (intermediates_) {
    notActedOn("CSI with intermediate bytes");
    return;
  }
  if (private_ != 0) {
    notActedOn("CSI " + byteName(private_) + "..." + byteName(final));
    return;
  }
  if (tooManyParameters_) {
    notActedOn("CSI with over " + std::to_string(kMaxParameters) + " parameters");
    return;
  }
  static const Parameter kMissing;
  const Parameter& first = parameters_.empty() ? kMissing : parameters_[0];
  const Parameter& second = parameters_.size() < 2 ? kMissing : parameters_[1];
  const std::int64_t mode = first.missing ? 0 : first.value;
  switch (final) {
    case 'H':
    case 'f':
      canvas_->moveTo(countOf(first), countOf(second));
      return;
    case 'A':
      canvas_->moveUp(countOf(first));
      return;
    case 'B':
      canvas_->moveDown(countOf(first));
      return;
    case 'C':
      canvas_->moveForward(countOf(first));
      return;
    case 'D':
      canvas_->moveBack(countOf(first));
      return;
    case 'G':
      canvas_->moveToColumn(countOf(first));
      return;
    case 's':
      canvas_->saveCursor();
      return;
    case 'u':
      canvas_->restoreCursor();
      return;
    case 'J':
    case 'K':
      if (mode > 2) {
        closeFullRow();
        break;
      }
      if (final == 'J') {
        canvas_->eraseInDisplay(static_cast<int>(mode));
      } else {
        canvas_->eraseInLine(static_cast<int>(mode));
      }
      return;
    case 'm':
      applyRendition(parameters_, canvas_->pen, *losses_);
      return;
    case 't':
      if (!colors) break;
      applyArtEditorColor(parameters_, canvas_->pen, *losses_);
      return;
    default:
      break;
  }
  notActedOn("CSI " + byteName(final));
}

}  // namespace tavik
