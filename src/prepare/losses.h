#pragma once
// What the pages cannot keep of a picture, gathered while it is rendered, and
// the one line that tells the user about it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tavik {

struct Losses {
  std::int64_t cellsPastColumn79 = 0;  // cells with content the pages drop
  std::int64_t rowsPastLimit = 0;      // rows drawn past row 9,999
  // Sequences the rendering does nothing with, by kind ("SGR 4", "CSI ?...h",
  // "OSC string"), and how often each came.
  std::map<std::string, std::int64_t> notActedOn;
  // Extended colours taken to a PC colour that is not exactly theirs.
  std::int64_t approximatedForegrounds = 0;
  std::int64_t approximatedBackgrounds = 0;
  // Cells of glyphs that a terminal acts on, which the pages show as
  // look-alikes (actedOnGlyphs), by the glyph drawn.
  std::map<unsigned char, std::int64_t> lookAlikes;
  // Characters of UTF-8 that code page 437 lacks, drawn as look-alikes or as
  // "?"; those that take no cell, not drawn; and the bytes that break UTF-8,
  // each run of them that cannot begin or end a character drawn as one "?".
  std::int64_t lookAlikeCharacters = 0;
  std::int64_t unknownCharacters = 0;
  std::int64_t zeroWidthCharacters = 0;
  std::int64_t brokenCharacters = 0;
  // A screen of 24 rows, as boards draw for 80 by 24: its last row alone
  // makes the second page.
  bool screenOf24Rows = false;
  // Where reading stopped before the end of the data: the bytes read, and of
  // them the last ones that changed nothing (0 when the most that is read of
  // a picture stopped it). Both 0 when the data was read to its end.
  std::int64_t stoppedAfter = 0;
  std::int64_t unchangedAtStop = 0;

  bool any() const {
    return cellsPastColumn79 != 0 || rowsPastLimit != 0 || !notActedOn.empty() ||
           approximatedForegrounds != 0 || approximatedBackgrounds != 0 || !lookAlikes.empty() ||
           lookAlikeCharacters != 0 || unknownCharacters != 0 || zeroWidthCharacters != 0 ||
           brokenCharacters != 0 || screenOf24Rows || stoppedAfter != 0;
  }
};

// `count` and `noun`, in the plural but for 1: "1 cell", "12 cells".
std::string counted(std::int64_t count, std::string_view noun);

// The losses in one line of plain words, without a line end; empty when there
// are none. For example "dropped 12 cells with content past column 79; did not
// act on CSI h (1), SGR 4 (30); took 365 extended colours to the nearest PC
// colour (298 foreground, 67 background); drew 40 characters that code page
// 437 lacks as look-alikes and 2 as ?; dropped 1 character that takes no
// cell; drew ? in 1 place where the bytes are not UTF-8; wrote 3 glyphs of
// BEL and BS as their look-alikes 249 and 219; a screen of 24 rows: its row
// 24 alone makes page 2; stopped reading after 67960832 bytes, the last
// 67108864 of which changed nothing".
std::string lossesText(const Losses& losses);

}  // namespace tavik
