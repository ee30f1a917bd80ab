/*
 * Feeds short byte strings of ANSI art to the parser and compares what lands on the canvas with
 * answers written out by hand. Most cases are rows of tables: one parameterized test draws each on
 * a fresh canvas, turns the canvas and the losses into short texts, and checks rows, cursor and
 * dropped sequences together. The tests after the tables look at what those texts leave out or
 * cannot vary: block size, UTF-8, cell colours, and content beyond the page's columns and rows.
 * Where a test drives a parser by hand, it must call finish after the last read, since only that
 * settles a character or sequence left open.
 */
#include "prepare/art_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "support/render_art.h"

using namespace std::string_literals;

namespace tavik {
namespace {

// Keeps a canvas and its losses together as one result. ArtParser holds pointers to both, so a
// parser built by hand on these members is declared after them and goes away first.
struct Rendered {
  Canvas canvas;
  Losses losses;
};

// The defaults, 80 columns and immediate wrap, are those ModelCase has too, so a case names a
// width or wrap only where it matters.
Rendered render(std::string_view bytes, int width = 80, Wrap wrap = Wrap::kImmediate) {
  Rendered rendered{Canvas(width, wrap), {}};
  renderArt(bytes, rendered.canvas, rendered.losses);
  return rendered;
}

// The canvas's rows, "|" between them, each without its trailing spaces.
std::string rowsText(const Canvas& canvas) {
  std::string text;
  for (int row = 1; row <= canvas.rows(); ++row) {
    std::string glyphs;
    // Reads 80 columns whatever the canvas's width: on one of 4 columns the cells past the edge
    // must come back blank to be trimmed below, and on one of 100 anything past column 80 does not
    // show.
    for (int column = 1; column <= 80; ++column) glyphs += canvas.cellAt(row, column).glyph;
    // For a row of spaces alone find_last_not_of gives npos, and npos + 1 wraps round to 0, so the
    // whole row is erased and becomes an empty text.
    glyphs.erase(glyphs.find_last_not_of(' ') + 1);
    // The bar goes before each row but the first, so an empty last row still shows: "A|" is two
    // rows, "A" is one.
    text += (row > 1 ? "|" : "") + glyphs;
  }
  return text;
}

// "row,column", with "+" when a wrap is pending.
std::string cursorText(const Canvas& canvas) {
  return std::to_string(canvas.cursorRow()) + "," + std::to_string(canvas.cursorColumn()) +
         (canvas.wrapPending() ? "+" : "");
}

// "kind count" for each kind not acted on, "; " between them.
std::string notActedOnText(const Losses& losses) {
  std::string text;
  // The kinds come in the order of their text, not of their reading: "\033[?7h\033[=1CX" is
  // expected as "CSI =...C 1; CSI ?...h 1", as "=" sorts before "?".
  for (const auto& [kind, count] : losses.notActedOn) {
    text += (text.empty() ? "" : "; ") + kind + " " + std::to_string(count);
  }
  return text;
}

// One row of the tables. A case that leaves notActedOn out still checks it: the empty default
// demands that nothing was dropped. The bytes are a std::string so that they can hold NUL, which
// takes the s suffix or an explicit length; a plain literal would end at the first one.
struct ModelCase {
  const char* name;
  std::string bytes;
  std::string rows;
  std::string cursor;
  std::string notActedOn = "";
  int width = 80;
  Wrap wrap = Wrap::kImmediate;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModelCase. Without it a failing case would be printed as the raw bytes of the struct instead of
// its name.
void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.name; }

class RenderingModel : public ::testing::TestWithParam<ModelCase> {};

// The checks are EXPECT and not ASSERT, so a case with wrong rows still reports its cursor and its
// dropped sequences.
TEST_P(RenderingModel, DrawsAndMovesAsArtViewersDo) {
  const ModelCase& c = GetParam();
  const Rendered rendered = render(c.bytes, c.width, c.wrap);
  EXPECT_EQ(rowsText(rendered.canvas), c.rows);
  EXPECT_EQ(cursorText(rendered.canvas), c.cursor);
  EXPECT_EQ(notActedOnText(rendered.losses), c.notActedOn);
}

// Control bytes drawn as glyphs appear in the expected rows as themselves. For the row of NUL, 80
// blanks fill row 2, the wrap moves on at once, and B lands at 3,1, leaving the cursor at 3,2.
// With 10 columns the tabs go from 1 to 9, then to 10, and the third stays there, so X fills the
// row and wraps to 2,1.
INSTANTIATE_TEST_SUITE_P(
    ControlBytes, RenderingModel,
    ::testing::Values(
        ModelCase{"glyphs", "AB", "AB", "1,3"}, ModelCase{"cr to column 1", "AB\rC", "CB", "1,2"},
        ModelCase{"lf to column 1 of the next row", "AB\nC", "AB|C", "2,2"},
        ModelCase{"cr lf one row down", "AB\r\nC", "AB|C", "2,2"},
        ModelCase{"empty rows between", "A\n\r\nB", "A||B", "3,2"},
        ModelCase{"a line end alone makes no row", "A\r\n\r\n", "A", "3,1"},
        ModelCase{"tab to 8n + 1", "A\tB\tC", "A       B       C", "1,18"},
        ModelCase{"tab at most the last column", "\t\t\tX", "         X", "2,1", "", 10},
        ModelCase{"nul draws a blank cell", "A\0\0\0B"s, "A   B", "1,6"},
        ModelCase{"a row of nul", "A\r\n" + std::string(80, '\0') + "B"s, "A||B", "3,2"},
        ModelCase{"bel and bs are glyphs", "A\a\b\bB", "A\a\b\bB", "1,6"},
        ModelCase{"other control bytes are glyphs", "\x01\x0c\x1c\x7f", "\x01\x0c\x1c\x7f", "1,5"},
        ModelCase{"esc alone is dropped", "\033cA", "cA", "1,3", "ESC c 1"},
        ModelCase{"esc at the end", "A\033", "A", "1,2", "ESC at the end 1"}));

// In "\033[1:2;3?H" the ":" is skipped without ending the number, so 1 and 2 join into 12, and the
// "?" is not private because it does not come first: the position is 12,3. A move gives up a
// waiting wrap: after ABCD in 4 columns the cursor stands on column 4, so one step back puts X
// over C, and a step forward stays put and puts X over D, where the wrap waits again.
INSTANTIATE_TEST_SUITE_P(
    CursorSequences, RenderingModel,
    ::testing::Values(
        ModelCase{"position", "\033[3;5HX", "||    X", "3,6"},
        ModelCase{"position f", "\033[2;2fX", "| X", "2,3"},
        ModelCase{"position missing or 0 is 1", "\033[5;5H\033[HA\033[0;0HB\033[;2HC", "BC", "1,3"},
        ModelCase{"position column clamped", "\033[1;200HX", std::string(79, ' ') + "X", "2,1"},
        ModelCase{"position row without bound", "\033[30HX", std::string(29, '|') + "X", "30,2"},
        ModelCase{"parameter bytes other than digits ignored", "\033[1:2;3?HX", "|||||||||||  X",
                  "12,4"},
        ModelCase{"up", "A\n\nB\033[AX", "A| X|B", "2,3"},
        ModelCase{"up stops at row 1", "\033[9AX", "X", "1,2"},
        ModelCase{"down", "A\033[2BX", "A|| X", "3,3"},
        ModelCase{"forward", "A\033[3CX", "A   X", "1,6"},
        ModelCase{"forward stops at the last column", "\033[200CX", std::string(79, ' ') + "X",
                  "2,1"},
        ModelCase{"back", "ABC\033[2DX", "AXC", "1,3"},
        ModelCase{"back stops at column 1", "AB\033[9DX", "XB", "1,2"},
        ModelCase{"column", "ABC\033[2GX", "AXC", "1,3"},
        ModelCase{"column 0 is 1, at most the width", "AB\033[0GX\033[99GY",
                  "XB" + std::string(77, ' ') + "Y", "2,1"},
        ModelCase{"save and restore", "\033[2;3H\033[s\033[5;1HA\033[uB", "|  B|||A", "2,4"},
        ModelCase{"restore without save", "\033[4;4H\033[uX", "X", "1,2"},
        ModelCase{"moves start from the last column while a wrap waits", "ABCD\033[DX", "ABXD",
                  "1,4", "", 4, Wrap::kDeferred},
        ModelCase{"forward while a wrap waits", "ABCD\033[CX", "ABCX", "1,4+", "", 4,
                  Wrap::kDeferred},
        ModelCase{"tab takes a waiting wrap first", "ABCDEFGHIJ\tX", "ABCDEFGHIJ|        X", "2,10",
                  "", 10, Wrap::kDeferred}));

// The same bytes run under both wraps. "ABCD\r\nE" in 4 columns: immediate, D moves the cursor to
// 2,1 and the line feed on to row 3, so row 2 stays empty; deferred, the cursor waits on row 1, CR
// drops the wrap, and E lands in row 2.
INSTANTIATE_TEST_SUITE_P(
    Wrap, RenderingModel,
    ::testing::Values(ModelCase{"immediate moves at once", "ABCD", "ABCD", "2,1", "", 4},
                      ModelCase{"immediate: a line end after a full row leaves an empty row",
                                "ABCD\r\nE", "ABCD||E", "3,2", "", 4},
                      ModelCase{"immediate: a canvas of one column", "AB", "A|B", "3,1", "", 1},
                      ModelCase{"deferred waits for the next glyph", "ABCDE", "ABCD|E", "2,2", "",
                                4, Wrap::kDeferred},
                      ModelCase{"deferred: a line end after a full row", "ABCD\r\nE", "ABCD|E",
                                "2,2", "", 4, Wrap::kDeferred},
                      ModelCase{"deferred: cr gives up the wrap", "ABCD\rX", "XBCD", "1,2", "", 4,
                                Wrap::kDeferred},
                      ModelCase{"deferred: a canvas of one column", "AB", "A|B", "2,1+", "", 1,
                                Wrap::kDeferred}));

INSTANTIATE_TEST_SUITE_P(
    Erase, RenderingModel,
    ::testing::Values(ModelCase{"display 0: to the end, rows below removed",
                                "AB\r\nCD\r\nEF\033[1;2H\033[J", "A", "1,2"},
                      ModelCase{"display 1: from the start, rows above blank",
                                "AB\r\nCD\r\nEF\033[2;2H\033[1J", "||EF", "2,2"},
                      ModelCase{"display 2: everything, home", "AB\r\nCD\033[2JX", "X", "1,2"},
                      ModelCase{"display 3 not acted on", "A\033[3J", "A", "1,2", "CSI J 1"},
                      ModelCase{"line 0: to the end", "ABCD\033[3D\033[K", "A", "1,2"},
                      ModelCase{"line 1: from the start", "ABCD\033[3D\033[1K", "  CD", "1,2"},
                      ModelCase{"line 2: the whole row", "AB\r\nABCD\033[2D\033[2K", "AB|", "2,3"},
                      ModelCase{"grey on black makes no row", "A\r\n\033[2K", "A", "2,1"},
                      ModelCase{"other colours make a row", "A\r\n\033[44m\033[2K", "A|", "2,1"}));

// A sequence cut off by a byte that cannot belong to it never reaches dispatch, so even a broken
// one counts as lacking its final. In "\033[0;3049,48,54m" the comma is an intermediate byte, and
// the 4 after it breaks the sequence. Sixty-four semicolons already end 64 parameters, which makes
// the 3 the 65th. The huge number is capped after each digit, so it cannot overflow, and the
// cursor stops at the last column.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RenderingModel,
    ::testing::Values(
        ModelCase{"without a final: the byte after is read afresh", "\033[12\x01X", "\x01X", "1,3",
                  "CSI without final 1"},
        ModelCase{"without a final: an escape starts again", "\033[1\033[2CX", "  X", "1,4",
                  "CSI without final 1"},
        ModelCase{"a parameter after an intermediate drops all through the final",
                  "\033[1 2CX\033[0;3049,48,54mY", "XY", "1,3",
                  "CSI with a parameter byte after an intermediate byte 2"},
        ModelCase{"a broken sequence without a final", "\033[1 2\rX", "X", "1,2",
                  "CSI without final 1"},
        ModelCase{"without a final at the end", "A\033[12", "A", "1,2", "CSI without final 1"},
        ModelCase{"private does nothing", "\033[?7h\033[=1CX", "X", "1,2",
                  "CSI =...C 1; CSI ?...h 1"},
        ModelCase{"intermediates do nothing", "\033[2 CX", "X", "1,2",
                  "CSI with intermediate bytes 1"},
        ModelCase{"unknown final", "\033[6nX\033[h", "X", "1,2", "CSI h 1; CSI n 1"},
        ModelCase{"string to bel", "\033]8;;http://x/\aA", "A", "1,2", "OSC string 1"},
        ModelCase{"string to esc backslash", "\033]0;t\033x\033\\A", "A", "1,2", "OSC string 1"},
        ModelCase{"string without end takes the rest", "A\033]0;BC\r\nD", "A", "1,2",
                  "OSC string 1"},
        ModelCase{"too many parameters", "\033[" + std::string(64, ';') + "3CX", "X", "1,2",
                  "CSI with over 64 parameters 1"},
        ModelCase{"huge numbers saturate", "\033[99999999999999999999CX",
                  std::string(79, ' ') + "X", "2,1"}));

TEST(RenderingModel, ReadsTheSameInBlocksOfAnySize) {
  const std::string bytes =
      "\033[1;31mAB\033]0;title\033\\\r\n\033[2;40H\033[44;5mCD\033[K\033[?7h\tE\033[3A\033[m";
  const Rendered whole = render(bytes, 40);
  for (std::size_t size = 1; size <= 5; ++size) {
    SCOPED_TRACE(size);
    Rendered pieces{Canvas(40), {}};
    ArtParser parser(pieces.canvas, pieces.losses);
    // substr cuts the last block short where the size does not divide the length. The temporary
    // string lives until read returns, which is long enough, as the parser keeps no view of its
    // input.
    for (std::size_t at = 0; at < bytes.size(); at += size) parser.read(bytes.substr(at, size));
    parser.finish();
    EXPECT_EQ(rowsText(pieces.canvas), rowsText(whole.canvas));
    EXPECT_EQ(cursorText(pieces.canvas), cursorText(whole.canvas));
    EXPECT_EQ(notActedOnText(pieces.losses), notActedOnText(whole.losses));
    // The texts above carry no colours, so row 2 is compared cell by cell. C is drawn there in
    // column 40, the last, and the wrap takes D to row 3.
    for (int column = 1; column <= 40; ++column) {
      EXPECT_EQ(pieces.canvas.cellAt(2, column), whole.canvas.cellAt(2, column));
    }
  }
}

// A glyph reached through a character goes straight to drawGlyph, not through textByte: U+2190
// draws glyph 0x1B without starting an escape, so the "[1C" after it is drawn as text.
TEST(RenderingModel, ReadsUtf8AsTheGlyphsThatShowEachCharacter) {
  // Some literals are split in two because a hexadecimal escape takes in every hex digit that
  // follows: "\xbfA" would be read as one number.
  const struct {
    const char* name;
    std::string bytes;
    std::string rows;
    std::string cursor;
    std::string losses = "";
    Encoding encoding = Encoding::kUtf8;
  } cases[] = {
      {"code page 437 takes a glyph a byte", "\xe2\x96\x80", "\xe2\x96\x80", "1,4", "",
       Encoding::kCp437},
      {"a glyph a character", "\xe2\x96\x80\xe2\x96\x84X", "\xdf\xdcX", "1,4"},
      {"the forms of control bytes are drawn", "\xe2\x86\x90[1C\xe2\x99\xaa\xe2\x97\x8b",
       "\x1b[1C\r\t", "1,7"},
      {"a byte-order mark at the start says nothing",
       "\xef\xbb\xbf"
       "A",
       "A", "1,2"},
      {"a byte-order mark later takes no cell",
       "A\xef\xbb\xbf"
       "B",
       "AB", "1,3", "dropped 1 character that takes no cell"},
      {"look-alikes and ?", "\xe2\x94\x81\xe2\x94\x81\xe2\x82\xac", "\xc4\xc4?", "1,4",
       "drew 2 characters that code page 437 lacks as look-alikes and 1 as ?"},
      {"a wide character takes two cells", "\xe4\xb8\xadX", "? X", "1,4",
       "drew 1 character that code page 437 lacks as ?"},
      {"a byte that cannot begin a character",
       "A\xff\xc0"
       "B",
       "A??B", "1,5", "drew ? in 2 places where the bytes are not UTF-8"},
      {"cut short by ascii, which is read again", "\xe2\x96X", "?X", "1,3",
       "drew ? in 1 place where the bytes are not UTF-8"},
      {"cut short by an escape", "\xe2\033[2CX", "?  X", "1,5",
       "drew ? in 1 place where the bytes are not UTF-8"},
      {"cut short at the end", "A\xe2\x96", "A?", "1,3",
       "drew ? in 1 place where the bytes are not UTF-8"},
      {"a character ends a sequence without a final", "\033[1\xe2\x96\x80X", "\xdfX", "1,3",
       "did not act on CSI without final (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered rendered{Canvas(), {}};
    renderArt(c.bytes, rendered.canvas, rendered.losses, c.encoding);
    EXPECT_EQ(rowsText(rendered.canvas), c.rows);
    EXPECT_EQ(cursorText(rendered.canvas), c.cursor);
    // Checks the loss counters that notActedOnText does not show, such as look-alikes and broken
    // characters; an empty text means nothing was lost.
    EXPECT_EQ(lossesText(rendered.losses), c.losses);
    // Read in pieces of any size, a character split between them.
    for (std::size_t size = 1; size <= 3; ++size) {
      // read decodes a whole character at once only with at least 4 bytes left in the block.
      // Blocks of 1 to 3 bytes never have that, so each character past ASCII goes through the
      // decoder byte by byte here and must give the same result.
      Rendered pieces{Canvas(), {}};
      ArtParser parser(pieces.canvas, pieces.losses, c.encoding);
      for (std::size_t at = 0; at < c.bytes.size(); at += size) {
        parser.read(std::string_view(c.bytes).substr(at, size));
      }
      // For "A\xe2\x96" the "?" is drawn only here: until the data ends, the decoder is still
      // waiting for a third byte.
      parser.finish();
      EXPECT_EQ(rowsText(pieces.canvas), c.rows) << "in pieces of " << size;
      EXPECT_EQ(lossesText(pieces.losses), c.losses) << "in pieces of " << size;
    }
  }
}

// The parser starts in code page 437, and "AB" reads alike in both encodings. After the switch the
// three bytes make one glyph, 0xDF; without it they would be drawn as three.
TEST(RenderingModel, ReadsAsUtf8FromWhereItIsTold) {
  Rendered rendered{Canvas(), {}};
  ArtParser parser(rendered.canvas, rendered.losses);
  parser.read("AB");
  parser.readAs(Encoding::kUtf8);
  parser.read("\xe2\x96\x80");
  parser.finish();
  EXPECT_EQ(rowsText(rendered.canvas), "AB\xdf");
}

// The expected colours, foreground 14 on background 1, are bold yellow (1;33) on blue (44). The
// cell must hold a space, not the NUL itself, and B after it shows that the pen is unchanged.
TEST(RenderingModel, NulIsASpaceInThePensColours) {
  const Rendered rendered = render("\033[1;33;44mA\0B"s);
  EXPECT_EQ(rendered.canvas.cellAt(1, 2), (CanvasCell{' ', colorByte(14, 1)}));
  EXPECT_EQ(rendered.canvas.cellAt(1, 3), (CanvasCell{'B', colorByte(14, 1)}));
}

// Row 2 keeps the colours of row 1 and swaps them, 14 on 1 becoming 1 on 14. In row 3 the 0 resets
// the pen before the 7 reverses it, so grey on black becomes 0 on 7. Rows 2 and 3 hold nothing but
// erased cells, yet they count as rows because of their colours.
TEST(RenderingModel, ErasesInThePensColoursWithReverse) {
  const Rendered rendered = render("\033[1;33;44mA\033[K\r\n\033[7m\033[K\r\n\033[0;7m\033[K");
  EXPECT_EQ(rendered.canvas.cellAt(1, 1), (CanvasCell{'A', colorByte(14, 1)}));
  EXPECT_EQ(rendered.canvas.cellAt(1, 2), (CanvasCell{' ', colorByte(14, 1)}));
  EXPECT_EQ(rendered.canvas.cellAt(1, 80), (CanvasCell{' ', colorByte(14, 1)}));
  EXPECT_EQ(rendered.canvas.cellAt(2, 80), (CanvasCell{' ', colorByte(1, 14)}));
  EXPECT_EQ(rendered.canvas.cellAt(3, 1), (CanvasCell{' ', colorByte(0, 7)}));
  EXPECT_EQ(rendered.canvas.rows(), 3);
}

// In the case of 100 columns, 21 is the X at column 90 plus the 20 erased cells from 81 to 100,
// although one of them is where the X stood; in column 80 a blank drawn over the X takes its count
// back. Of rows 10001, 10005 and 10007 the middle one gets only a plain blank, so 2 are counted.
// The far moves are each capped at 2147483647 and add up to a row number beyond 32 bits.
TEST(RenderingModel, CountsWhatPagesCannotShow) {
  const struct {
    const char* name;
    std::string bytes;
    int width;
    std::int64_t pastColumn79, pastLimit;
  } cases[] = {
      {"column 80", "\033[1;80HX\033[2;80H ", 80, 1, 0},
      {"erased column 80 in colour", "\033[41m\033[K", 80, 1, 0},
      {"overwritten in column 80", "\033[1;80HX\033[1;80H ", 80, 0, 0},
      {"wider canvas, drawn past column 80", "\033[1;90HX\033[1;81H\033[41m\033[K", 100, 21, 0},
      {"the last row kept", "\033[9999HA", 80, 0, 0},
      {"rows past the limit that held content",
       "\033[9999HA\n\nB\033[10005H \033[10007H\033[41m\033[K", 80, 0, 2},
      {"a row past the limit drawn on again counts once",
       "\033[10001HA\033[10002HB\033[10001HC\033[10002HD", 80, 0, 2},
      {"rows far past the limit", "top\r\n\033[99999999999Bx\033[2147483647B\033[2147483647BX", 80,
       0, 2},
      {"blank cells past the limit hold nothing", "\033[10001H\0\0 \t\033[K"s, 80, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered rendered = render(c.bytes, c.width);
    EXPECT_EQ(rendered.canvas.cellsPastColumn79(), c.pastColumn79);
    EXPECT_EQ(rendered.canvas.rowsPastLimit(), c.pastLimit);
    // However far down the cursor goes, the canvas must not grow past its limit: rows beyond it
    // are counted, not kept.
    EXPECT_LE(rendered.canvas.rows(), kCanvasRows);
  }
}

}  // namespace
}  // namespace tavik
