#include "bbs/work_file.h"

#include <utility>

#include "bbs/color_code.h"

namespace tavik {

namespace {

constexpr std::string_view kLineEndCode = "@X07";
// A code before every glyph, then the line-end code.
constexpr std::size_t kLongestRowText = kGridColumns * 5 + 4;

}  // namespace

std::string workFileLine(const ScreenModel& model, int row) {
  std::string line;
  line.reserve(kLongestRowText);
  ColorCode previous;
  for (int column = 1; column <= kGridColumns; ++column) {
    ColorCode code = colorCodeAt(model, row, column);
    if (code != previous) line += code;
    line += static_cast<char>(model.cellAt(row, column).glyph);
    previous = std::move(code);
  }
  line += kLineEndCode;
  return line;
}

RowTexts writeWorkFile(const ScreenModel& model, Console& console, TextFiles& files) {
  files.openForWriting(kWorkFileName, kWorkFileNumber, TextFiles::LastLink::kRefuse);
  console.placeConsoleCursor(24, 35);
  RowTexts rows;
  for (int row = 1; row <= kGridRows; ++row) {
    std::string& text = rows[static_cast<std::size_t>(row - 1)];
    text = workFileLine(model, row);
    files.writeLine(kWorkFileNumber, text);
  }
  files.closeFile(kWorkFileNumber);
  return rows;
}

}  // namespace tavik
