#pragma once
// Reads the source file line by line and paints it into the screen model while
// drawing every glyph on the console. Line ends move neither row nor column; the
// layout comes from the control sequences alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "screen/screen_model.h"
#include "services/byte_block.h"
#include "services/console.h"
#include "services/text_files.h"

namespace tavik {

// Scans the lines of one run. It remembers what each colour selection text it
// meets does to the pen, so that a text met again is applied at once.
class LineScanner {
 public:
  LineScanner();

  // Scans one line (without its line end): ESC "[" starts a control sequence,
  // every other byte is a glyph, drawn at the cursor in the pen's colours and
  // stored; the column then advances and holds at 79. Stops with "Illegal
  // function call" for a glyph at a position the console refuses, "Overflow"
  // for one beyond 16 bits, and as the control sequences do.
  void scanLine(PaddedText line, ScreenModel& model, Console& console);

  // A pen in one word, as the scan keeps it while it takes the common cases:
  // its attribute (attributeOf its colours) in bits 0-7, bold * 2 + blink in
  // bits 8-9.
  using PackedPen = std::uint32_t;

  // What a colour selection text does to any pen. Each colour either stays or
  // takes a value, and each flag is set or kept, by rules that read only the
  // flags the pen had before: so the change is a table over those two flags.
  struct PenChange {
    // The pen after the selection, by the flags before it, with 0 for each
    // colour that the selection keeps.
    PackedPen outcomes[4];
    // The bits of the pen that stay: 0x0F when the foreground does, 0xF0 when
    // the background does.
    PackedPen kept;

    // Without a branch: the changes vary from one selection to the next.
    PackedPen applyTo(PackedPen pen) const { return (pen & kept) | outcomes[pen >> 8]; }
  };
  // What the scan remembers of the colour selection `text` (digits and ";"):
  // its change, or nothing for a text with a code that has no meaning.
  static std::optional<PenChange> changeOf(std::string_view text);

 private:
  // A remembered text: its key and its change.
  struct KnownSelection {
    block::Words text;
    PenChange change;
  };
  static constexpr int kKnownSelectionBits = 12;
  static constexpr std::size_t kKnownSelections = std::size_t{1} << kKnownSelectionBits;
  // How many slots from its own a text may take: a picture of many texts then
  // costs no more per sequence than one of a few.
  static constexpr std::size_t kSlotsPerText = 4;
  // The key of a text: its bytes, the rest of the sixteen zero but the last,
  // which holds its length + 1. No key is all zero, the key of a free slot.
  static block::Words keyOf(const char* text, std::size_t length) {
    block::Words key = block::firstBytesAsWords(text, length);
    key.high |= static_cast<std::uint64_t>(length + 1) << 56;
    return key;
  }
  static constexpr block::Words kFree = {0, 0};
  // The table's memory, zero when it comes and freed with it: a picture
  // touches only the pages its texts fall on.
  struct FreeMemory {
    void operator()(KnownSelection* table) const { std::free(table); }
  };

  // What applySelection answers for a text with a code that has no meaning.
  static constexpr PackedPen kUnknownCode = ~PackedPen{0};
  // `pen` after the colour selection whose parameter text of `length` bytes
  // (at most 15, digits and ";") starts at `text`, when every code in it has a
  // meaning; kUnknownCode for any other.
  inline PackedPen applySelection(const char* text, std::size_t length, PackedPen pen);
  // The same for a text not in its own slot: found further on, or worked out
  // and remembered where there is room. Kept out of line, so that the common
  // case stays small enough to inline.
  [[gnu::noinline]] PackedPen learnSelection(const block::Words& key, std::string_view text,
                                             PackedPen pen);
  // Scans from `at` for as long as the cursor is on a whole cell the console
  // takes and the line holds the common cases: runs of glyphs, colour
  // selections of digits and ";" whose codes all have a meaning, and cursor
  // positions and forwards that stay on the grid. Returns where it stopped:
  // the end of the line, or a sequence or glyph for the general way.
  const char* scanCommonCases(const char* at, PaddedText line, ScreenModel& model,
                              Console& console);

  std::unique_ptr<KnownSelection[], FreeMemory> known_;
};

// The counting pass (lines counted up to the end of the data) and the interpreting
// pass (exactly that many lines read again and scanned) over the file `name`,
// as file number 2, which is left open. Stops as the file operations, the
// console and the control sequences do.
void interpretSourceFile(TypedName name, ScreenModel& model, Console& console, TextFiles& files);

}  // namespace tavik
