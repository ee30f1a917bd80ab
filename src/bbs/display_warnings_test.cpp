/*
 * Paints small pictures straight into a ScreenModel and compares the lines from displayWarnings
 * with the expected ones word for word. The cases reach the model by three ways: glyphs put in
 * cells, line ends told to `lineEnds`, and control sequences counted in `passedOver`. Expected
 * lines stand in the order of the result, with passed-over sequences before the rows and the rows
 * from the top down. An empty list means that the picture must give no warning.
 */
#include "bbs/display_warnings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {
namespace {

// Draws `glyphs` on `row` from column `column` as the scan stores them.
void draw(ScreenModel& model, int row, int column, std::string_view glyphs) {
  model.cursor = Cursor{static_cast<float>(row), static_cast<float>(column)};
  for (const char glyph : glyphs) {
    // Without the cast, bytes such as 0xDB would be negative wherever char is signed.
    model.putGlyph(static_cast<unsigned char>(glyph));
    // The cursor ends one past the last glyph: "AB" from column 1 leaves it at column 3, the
    // position that lineEnded is then given.
    model.cursor.column += 1;
  }
}

constexpr std::string_view kActedOnEnd = "; pictures that hold them convert after tavik-prepare";

TEST(DisplayWarnings, OneLineForEachFindingInTheOrderOfTheRows) {
  const struct Case {
    const char* what;
    std::function<void(ScreenModel&)> paint;
    std::vector<std::string> lines;
    // Last and with a default, so that only the case about escaped names has to give one.
    std::string_view picture = "ART/PIC.ANS";
  } cases[] = {
      {"rows placed by positions", [](ScreenModel& m) { draw(m, 1, 1, "Hello @ world"); }, {}},
      {"laid out by line ends",
       [](ScreenModel& m) {
         draw(m, 3, 1, "AB");
         m.lineEnds.lineEnded(m.cursor);
         // Still row 3 although a line has ended: this overlap is what the expected line reports.
         draw(m, 3, 3, "CD");
         m.lineEnds.lineEnded(m.cursor);
       },
       {"tavik: ART/PIC.ANS, row 3: glyphs after a line end land on the row the line before "
        "drew on, with no cursor position between; pictures laid out by line ends convert after "
        "tavik-prepare"}},
      {"bytes a terminal acts on, named once each",
       [](ScreenModel& m) { draw(m, 2, 1, "A\nB\033\n\a"); },
       {"tavik: ART/PIC.ANS, row 2: the row holds BEL, LF and ESC, which a terminal acts on "
        "instead of drawing" +
        std::string(kActedOnEnd)}},
      {"rows with such bytes counted at the first",
       [](ScreenModel& m) {
         draw(m, 4, 1, "\t");
         draw(m, 9, 79, "\b");
         // Two bytes on one row count as one row, so rows 9 and 23 make the "2 more rows" after
         // row 4.
         draw(m, 23, 5, "\r\n");
       },
       {"tavik: ART/PIC.ANS, row 4: the row holds TAB, which a terminal acts on instead of "
        "drawing, and 2 more rows hold such bytes" +
        std::string(kActedOnEnd)}},
      {"board codes, row by row",
       [](ScreenModel& m) {
         // The lower-case "f" counts as a hexadecimal digit, and the code is quoted as drawn.
         draw(m, 1, 1, "@CLS@ and @X1f");
         // A finding of the other kind between two rows with codes shows that lines follow the
         // rows, not the kind of finding.
         draw(m, 2, 1, "\n");
         draw(m, 5, 70, "@BEEP@");
       },
       {"tavik: ART/PIC.ANS, row 1: the row holds text that boards read as codes: @CLS@ @X1f",
        "tavik: ART/PIC.ANS, row 2: the row holds LF, which a terminal acts on instead of drawing" +
            std::string(kActedOnEnd),
        "tavik: ART/PIC.ANS, row 5: the row holds text that boards read as codes: @BEEP@"}},
      {"sequences passed over, by how they ended, before the rows",
       [](ScreenModel& m) {
         // Counted in the order D, s, A but expected as A, D, s: the finals are listed by byte
         // value, with repeats summed.
         for (int n = 0; n < 30; ++n) m.passedOver.endedWithoutEffect('D');
         m.passedOver.endedWithoutEffect('s');
         m.passedOver.endedWithoutEffect('A');
         m.passedOver.readOnPastUnknownFinal('l');
         m.passedOver.withoutFinal();
         m.passedOver.withoutFinal();
         draw(m, 2, 1, "@CLS@");
       },
       {"tavik: ART/PIC.ANS: passed over control sequences: ESC[...A (1), ESC[...D (30), "
        "ESC[...s (1), which it does not act on; ESC[...l (1), whose final it does not know, and "
        "ESC[ with no final (2), each with what followed it up to a final it knows or the end of "
        "its line" +
            std::string(kActedOnEnd),
        "tavik: ART/PIC.ANS, row 2: the row holds text that boards read as codes: @CLS@"}},
      {"a sequence with an unknown final alone",
       [](ScreenModel& m) { m.passedOver.readOnPastUnknownFinal('G'); },
       {"tavik: ART/PIC.ANS: passed over control sequences: ESC[...G (1), whose final it does not "
        "know, each with what followed it up to a final it knows or the end of its line" +
        std::string(kActedOnEnd)}},
      {"other control bytes and high bytes are drawn",
       [](ScreenModel& m) { draw(m, 1, 1, "\x01\x0c\x1f\x7f\xb0\xdb\xfa\xff"); },
       {}},
      {"a name shown with its control bytes escaped",
       [](ScreenModel& m) { draw(m, 1, 1, "\033"); },
       {"tavik: A\\033B.ANS, row 1: the row holds ESC, which a terminal acts on instead of "
        "drawing" +
        std::string(kActedOnEnd)},
       "A\033B.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenModel model;
    // The model is new for each case, so counts and glyphs from an earlier one can't add lines
    // here.
    c.paint(model);
    EXPECT_EQ(displayWarnings(c.picture, model), c.lines);
  }
}

}  // namespace
}  // namespace tavik
