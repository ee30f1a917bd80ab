#include "ansi/known_selections.h"

#include <new>

#include "ansi/color_selection.h"

namespace tavik {

std::optional<PenChange> penChangeOf(std::string_view text) {
  // Applied to a pen with each pair of flags: a colour it leaves unset is one
  // it keeps.
  constexpr int kUnset = -1;
  PenChange change{};
  for (int flags = 0; flags < 4; ++flags) {
    Pen probe{kUnset, kUnset, flags >= 2, flags % 2 == 1};
    if (!applyKnownColorSelection(text, probe)) return std::nullopt;
    const bool keepsForeground = probe.foreground == kUnset;
    const bool keepsBackground = probe.background == kUnset;
    // Which colours a selection sets depends on its codes alone, not on the flags.
    change.kept = static_cast<PackedPen>((keepsForeground ? kForegroundBits : 0) |
                                         (keepsBackground ? kBackgroundBits : 0));
    change.outcomes[flags] =
        packPen(Pen{keepsForeground ? 0 : probe.foreground, keepsBackground ? 0 : probe.background,
                    probe.bold, probe.blink});
  }
  return change;
}

KnownSelections::KnownSelections()
    : table_(static_cast<Known*>(std::calloc(kSlots, sizeof(Known)))) {
  if (!table_) throw std::bad_alloc();
}

PackedPen KnownSelections::learn(const block::Words& key, std::string_view text, PackedPen pen) {
  // Open addressing over a few slots: a text sits in its own slot or in one of
  // the next ones. A text that finds them all taken is applied without being
  // remembered.
  std::size_t slot = slotOf(key);
  for (std::size_t probe = 0; probe < kSlotsPerText; ++probe) {
    Known& known = table_[slot];
    if (known.text == key) return known.change.applyTo(pen);
    if (known.text == kFree) {
      const std::optional<PenChange> change = penChangeOf(text);
      if (!change) return kUnknownCode;
      known = {key, *change};
      return change->applyTo(pen);
    }
    slot = (slot + 1) & (kSlots - 1);
  }
  Pen unpacked = unpackPen(pen);
  if (!applyKnownColorSelection(text, unpacked)) return kUnknownCode;
  return packPen(unpacked);
}

}  // namespace tavik
