#include "bbs/display_file.h"

#include "common/board_codes.h"
#include "stops/stop_sites.h"

namespace tavik {

namespace {

std::string_view withoutTrailingSpaces(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view withoutSurroundingSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return withoutTrailingSpaces(text.substr(first));
}

// The row text of a row whose cells are all spaces in 7 on 0.
const std::string& blankRowText() {
  static const std::string text = std::string(kDefaultColorCode) + std::string(kGridColumns, ' ') +
                                  std::string(kDefaultColorCode);
  return text;
}

}  // namespace

int lastContentRow(const RowTexts& rows) {
  int last = 0;
  for (int row = 1; row <= kGridRows; ++row) {
    if (withoutSurroundingSpaces(rows[static_cast<std::size_t>(row - 1)]) != blankRowText()) {
      last = row;
    }
  }
  return last;
}

std::string displayLine(std::string_view rowText) {
  std::string_view line = withoutTrailingSpaces(rowText);
  // Every row text ends in its line-end code; a shorter text has nothing to keep.
  if (line.size() < kDefaultColorCode.size()) return {};
  line.remove_suffix(kDefaultColorCode.size());
  const std::string_view trimmed = withoutTrailingSpaces(line);
  // A final switch back to the default colours goes with the blanks before it;
  // only once, so blanks in another colour before it stay.
  if (trimmed.ends_with(kDefaultColorCode)) {
    return std::string(trimmed.substr(0, trimmed.size() - kDefaultColorCode.size()));
  }
  // A row of blanks under a single code keeps them: they carry its colour.
  const bool singleCodeOfBlanks = line.size() == kColorCodeLength + kGridColumns &&
                                  line.find_first_not_of(' ', kColorCodeLength) == line.npos;
  return std::string(singleCodeOfBlanks ? line : trimmed);
}

std::string displayFileText(const RowTexts& rows) {
  const int last = lastContentRow(rows);
  std::string text;
  for (int row = 1; row <= last; ++row) {
    text += displayLine(rows[static_cast<std::size_t>(row - 1)]);
    text += "\r\n";
  }
  return text;
}

std::string writeDisplayFile(std::string_view displayFileName, const RowTexts& rows,
                             TextFiles& files) {
  files.openForWriting(withoutSurroundingSpaces(displayFileName), kDisplayFileNumber,
                       TextFiles::Writing::kWhole, kOpeningTheDisplayFile);
  std::string written = files.pathFound(kDisplayFileNumber);
  files.writeText(kDisplayFileNumber, displayFileText(rows), kWritingTheDisplayFile);
  files.closeAllFiles(kClosingTheDisplayFileAndThePicture);
  return written;
}

}  // namespace tavik
