/*
 * Follows the way from row texts to a display file in three steps: displayLine on one row text,
 * lastContentRow on a full set, and writeDisplayFile down to the bytes on disk. Row texts are
 * spelled by hand as colour codes and cells with a closing "@X07", or taken from a painted
 * ScreenModel through workFileLine. The writing tests create a ScratchDir first, then read the
 * file back through it by its bare name.
 */
#include "bbs/display_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/test_site.h"
#include "support/work_file_text.h"

namespace tavik {
namespace {

using namespace std::string_literals;

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// lastContentRow compares with a blank row text of its own; if this one differed from it,
// untouched rows would count as content.
const std::string kBlankRow = untouchedRowText();

// Tests overwrite single entries of this set; the index is the row less one, so rows[4] is row 5.
RowTexts untouchedRows() {
  RowTexts rows;
  rows.fill(kBlankRow);
  return rows;
}

TEST(DisplayLine, TrimsTheLineEndCodeAndTrailingBlanks) {
  // The width decides whether blanks stay: 4 characters of code and 79 cells make 83 before the
  // closing code. With 82, or with a second code in between, trailing blanks are cut.
  const struct {
    const char* name;
    std::string rowText;
    std::string line;
  } cases[] = {
      {"untouched", kBlankRow, ""},
      {"spaces in one colour", "@X17" + spaces(79) + "@X07", "@X17" + spaces(79)},
      {"text, then untouched", "@X07Hello" + spaces(74) + "@X07", "@X07Hello"},
      {"coloured text, then untouched", "@X0EHello@X07" + spaces(74) + "@X07", "@X0EHello"},
      {"text, then coloured spaces", "@X07Hi@X1F" + spaces(77) + "@X07", "@X07Hi@X1F"},
      {"coloured spaces switching back", "@X1FAB" + spaces(3) + "@X07" + spaces(74) + "@X07",
       "@X1FAB" + spaces(3)},
      {"spaces in two colours", "@X17" + spaces(40) + "@X27" + spaces(39) + "@X07",
       "@X17" + spaces(40) + "@X27"},
      {"79 glyphs", "@X07" + std::string(79, '#') + "@X07", "@X07" + std::string(79, '#')},
      {"white blanks on black", "@X0F" + spaces(79) + "@X07", "@X0F" + spaces(79)},
      // Glyphs spelling the default code are taken for one.
      {"glyphs spelling the default code", "@X07@X07" + spaces(75) + "@X07", "@X07"},
      // Only one final switch back goes.
      {"two switches back", "@X1F @X07@X07" + spaces(75) + "@X07", "@X1F @X07"},
      // The blanks stay only under a single code that covers the whole row.
      {"blanks in two colours to the end", "@X1F" + spaces(78) + "@X2F @X07",
       "@X1F" + spaces(78) + "@X2F"},
      {"83 characters, not all blank", "@X1Fx" + spaces(78) + "@X07", "@X1Fx"},
      {"82 characters before the code", "@X1F" + spaces(78) + "@X07", "@X1F"},
      {"only blanks bytes 0x20", "@X07\t\xFF"s + "\0"s + spaces(76) + "@X07", "@X07\t\xFF\0"s},
      // Texts shorter than any row text stay total.
      {"empty", "", ""},
      {"short", "@X", ""},
      {"just the code", "@X07", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(displayLine(c.rowText), c.line);
  }
}

TEST(LastContentRow, IsTheHighestRowThatIsNotUntouched) {
  ScreenModel model;
  model.reset();
  // Reads the model afresh on each call, so the paint below adds up from one check to the next.
  const auto rowsOf = [&model] {
    RowTexts rows;
    for (int row = 1; row <= kGridRows; ++row) {
      rows[static_cast<std::size_t>(row - 1)] = workFileLine(model, row);
    }
    return rows;
  };
  EXPECT_EQ(lastContentRow(rowsOf()), 0);

  model.cursor = Cursor{5, 40};
  model.putGlyph('x');
  EXPECT_EQ(lastContentRow(rowsOf()), 5);

  // Black-on-black blanks look untouched and are coded so.
  model.pen = Pen{0, 0, false, false};
  // Row 20 lies below row 5, so the answer would change to 20 if these cells were coded "@X00"
  // instead of "@X07".
  for (int column = 1; column <= kGridColumns; ++column) {
    model.cursor = Cursor{20, static_cast<float>(column)};
    model.putGlyph(' ');
  }
  EXPECT_EQ(lastContentRow(rowsOf()), 5);

  // Blanks in another foreground are content.
  model.pen = Pen{15, 0, false, false};
  // A single cell in 15 on 0 is enough, because its code "@X0F" makes the row text differ.
  model.cursor = Cursor{23, 1};
  model.putGlyph(' ');
  EXPECT_EQ(lastContentRow(rowsOf()), 23);
}

TEST(LastContentRow, IgnoresSpacesAroundARowText) {
  RowTexts rows = untouchedRows();
  rows[2] = "  " + kBlankRow + " ";
  EXPECT_EQ(lastContentRow(rows), 0);
  // Spaces between the codes do count: 78 instead of 79 make row 8 content.
  rows[7] = "@X07" + spaces(78) + "@X07";
  EXPECT_EQ(lastContentRow(rows), 8);
}

TEST(WriteDisplayFile, NothingDrawnEmptiesTheFile) {
  ScratchDir dir;
  dir.write("PIC.BBS", "an older, longer display file\r\n");
  TextFiles files;
  writeDisplayFile("PIC.BBS", untouchedRows(), files);
  EXPECT_EQ(dir.read("PIC.BBS"), "");
}

TEST(WriteDisplayFile, WritesRowsDownToTheLastContentRow) {
  ScratchDir dir;
  TextFiles files;
  RowTexts rows = untouchedRows();
  // The closing code goes, then the 76 blanks, then the switch back before them, which leaves
  // "@X0EHi!". Rows 1 to 4 still give empty lines, so that the text stays on row 5.
  rows[4] = "@X0EHi!@X07" + spaces(76) + "@X07";
  writeDisplayFile("  PIC.BBS ", rows, files);
  EXPECT_EQ(dir.read("PIC.BBS"), "\r\n\r\n\r\n\r\n@X0EHi!\r\n");
}

TEST(WriteDisplayFile, ContentOnTheLastRowGivesEveryRow) {
  ScratchDir dir;
  TextFiles files;
  RowTexts rows = untouchedRows();
  // One code over 79 blanks keeps its full width, unlike the untouched rows 2 to 22, which shrink
  // to bare line ends.
  rows[0] = "@X1F" + spaces(79) + "@X07";
  rows[22] = "@X07Z" + spaces(78) + "@X07";
  writeDisplayFile("PIC.BBS", rows, files);
  std::string expected = "@X1F" + spaces(79) + "\r\n";
  for (int row = 2; row <= 22; ++row) expected += "\r\n";
  expected += "@X07Z\r\n";
  EXPECT_EQ(dir.read("PIC.BBS"), expected);
}

TEST(WriteDisplayFile, ClosesEveryOpenFile) {
  ScratchDir dir;
  dir.write("PIC.ANS", "x\r\n");
  TextFiles files;
  // A second file under its own number shows that the closing reaches beyond the display file.
  files.openForReading("PIC.ANS", kSourceFileNumber, kTestSite);
  writeDisplayFile("PIC.BBS", untouchedRows(), files);
  EXPECT_FALSE(files.isOpen(kSourceFileNumber));
  EXPECT_FALSE(files.isOpen(kDisplayFileNumber));
  EXPECT_TRUE(dir.exists("PIC.BBS"));
}

}  // namespace
}  // namespace tavik
