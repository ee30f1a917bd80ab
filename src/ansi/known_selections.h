#pragma once
// The colour selection texts a scan has met, each with what it does to any
// pen, so that a text met again is applied at once: the common case of the
// line scan, where one picture holds the same few texts thousands of times.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "common/pc_text.h"
#include "screen/screen_model.h"
#include "text/byte_block.h"

namespace tavik {

// A pen in one word, as the scan keeps it while it takes the common cases:
// its colour byte in bits 0-7, bold * 2 + blink in bits 8-9.
using PackedPen = std::uint32_t;

constexpr PackedPen packPen(const Pen& pen) {
  return colorByte(pen.foreground, pen.background) |
         static_cast<PackedPen>((pen.bold ? 2 : 0) + (pen.blink ? 1 : 0)) << 8;
}

constexpr Pen unpackPen(PackedPen packed) {
  const auto colors = static_cast<ColorByte>(packed);
  return Pen{foregroundOf(colors), backgroundOf(colors), (packed >> 9 & 1) != 0,
             (packed >> 8 & 1) != 0};
}

// What a colour selection text does to any pen. Each colour either stays or
// takes a value, and each flag is set or kept, by rules that read only the
// flags the pen had before: so the change is a table over those two flags.
struct PenChange {
  // The pen after the selection, by the flags before it, with 0 for each
  // colour that the selection keeps.
  PackedPen outcomes[4];
  // The bits of the pen that stay: kForegroundBits when the foreground does,
  // kBackgroundBits when the background does.
  PackedPen kept;

  // Without a branch: the changes vary from one selection to the next.
  PackedPen applyTo(PackedPen pen) const { return (pen & kept) | outcomes[pen >> 8]; }
};

// The change of the colour selection `text` (digits and ";"), worked out by
// applying it as colour selection does; nothing for a text with a code that
// has no meaning.
std::optional<PenChange> penChangeOf(std::string_view text);

class KnownSelections {
 public:
  KnownSelections();

  // What apply answers for a text with a code that has no meaning.
  static constexpr PackedPen kUnknownCode = ~PackedPen{0};

  // `pen` after the colour selection whose parameter text of `length` bytes
  // (at most 15, digits and ";") starts at `text`, a block of which may be
  // read, when every code in it has a meaning; kUnknownCode for any other.
  // Inline: it is the cost of nearly every selection of a picture.
  PackedPen apply(const char* text, std::size_t length, PackedPen pen) {
    const block::Words key = keyOf(text, length);
    const Known& known = table_[slotOf(key)];
    if (((known.text.low ^ key.low) | (known.text.high ^ key.high)) == 0) {
      return known.change.applyTo(pen);
    }
    return learn(key, std::string_view(text, length), pen);
  }

 private:
  // A remembered text: its key and its change.
  struct Known {
    block::Words text;
    PenChange change;
  };
  static constexpr int kSlotBits = 12;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  // How many slots from its own a text may take: a picture of many texts then
  // costs no more per sequence than one of a few.
  static constexpr std::size_t kSlotsPerText = 4;
  static constexpr block::Words kFree = {0, 0};

  // The key of a text: its bytes, the rest of the sixteen zero but the last,
  // which holds its length + 1. No key is all zero, the key of a free slot.
  static block::Words keyOf(const char* text, std::size_t length) {
    block::Words key = block::firstBytesAsWords(text, length);
    key.high |= static_cast<std::uint64_t>(length + 1) << 56;
    return key;
  }
  // The slot of a text: the top bits of a product, since a bit of a product
  // depends only on the factor's bits at and below it. The fold first brings
  // the last bytes of a text into the low half, where the digits and ";" of
  // texts such as "45;35;31" and "45;35;32" differ.
  static std::size_t slotOf(const block::Words& key) {
    std::uint64_t mixed = key.low ^ (key.high * 0x9E3779B97F4A7C15u);
    mixed ^= mixed >> 32;
    mixed *= 0xD6E8FEB86659FD93u;
    return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
  }
  // apply for a text not in its own slot: found further on, or worked out
  // and remembered where there is room. Kept out of line, so that the common
  // case stays small enough to inline.
  [[gnu::noinline]] PackedPen learn(const block::Words& key, std::string_view text, PackedPen pen);

  // The table's memory, zero when it comes and freed with it: a picture
  // touches only the pages its texts fall on.
  struct FreeMemory {
    void operator()(Known* table) const { std::free(table); }
  };
  std::unique_ptr<Known[], FreeMemory> table_;
};

}  // namespace tavik
