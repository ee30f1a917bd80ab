#include "bbs/work_file.h"

#include "bbs/color_code.h"
#include "common/board_codes.h"
#include "stops/stop_sites.h"

namespace tavik {

namespace {

// While the files are written, the console's cursor waits on the row below
// the picture, near its middle, out of the picture's way.
constexpr int kWritingCursorColumn = 35;

// A code before every glyph, then the line-end code.
constexpr std::size_t kLongestRowText = kGridColumns * (kColorCodeLength + 1) + kColorCodeLength;

}  // namespace

std::string workFileLine(const ScreenModel& model, int row) {
  std::string line;
  line.reserve(kLongestRowText);
  int previous = -1;  // no code yet: every line starts with one
  for (int column = 1; column <= kGridColumns; ++column) {
    const CodedColors colors = codedColorsAt(model, row, column);
    if (colors != previous) appendColorCode(line, colors);
    line += static_cast<char>(model.cellAt(row, column).glyph);
    previous = colors;
  }
  line += kDefaultColorCode;
  return line;
}

RowTexts rowTexts(const ScreenModel& model) {
  RowTexts rows;
  for (int row = 1; row <= kGridRows; ++row) {
    rows[static_cast<std::size_t>(row - 1)] = workFileLine(model, row);
  }
  return rows;
}

RowTexts writeWorkFile(const ScreenModel& model, Console& console, TextFiles& files) {
  files.openForWriting(kWorkFileName, kWorkFileNumber, TextFiles::Writing::kOver,
                       kOpeningTheWorkFile);
  console.placeConsoleCursor(kRowBelowGrid, kWritingCursorColumn,
                             kPlacingTheCursorWhileTheFilesAreWritten);
  RowTexts rows = rowTexts(model);
  for (const std::string& text : rows) files.writeLine(kWorkFileNumber, text, kWritingTheWorkFile);
  files.closeFile(kWorkFileNumber, kClosingTheWorkFile);
  return rows;
}

}  // namespace tavik
