#include "prepare/pages.h"

#include <algorithm>

#include "services/file_names.h"
#include "services/pc_text.h"

namespace tavik {

namespace {

char ansiDigit(int color) { return static_cast<char>('0' + pcColorOfAnsi(color & 7)); }

bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A byte of a word between two "@": printable, not a space, not "@".
bool isWordByte(unsigned char c) { return c > 0x20 && c < 0x7F && c != '@'; }

// The glyph a page holds for `glyph`: the control bytes that a terminal acts
// on as the glyphs that look most like theirs, every other byte as itself.
unsigned char lookAlikeOf(unsigned char glyph) {
  constexpr unsigned char kBell = 0x07, kBackspace = 0x08, kBullet = 249;
  if (glyph == kBell) return kBullet;
  if (glyph == kBackspace) return kFullBlock;
  return glyph;
}

}  // namespace

PageRow boardSafeRow(const Canvas& canvas, int row) {
  PageRow cells;
  for (int column = 1; column <= kPageColumns; ++column) {
    CanvasCell cell = canvas.cellAt(row, column);
    cell.glyph = lookAlikeOf(cell.glyph);
    if (cell.foreground() == cell.background()) cell.glyph = ' ';
    cells[static_cast<std::size_t>(column - 1)] = cell;
  }
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    if (cell->glyph != ' ' || cell->background() == 0) break;
    cell->glyph = kHardSpace;
  }
  return cells;
}

std::int64_t lookAlikeCells(const Canvas& canvas) {
  std::int64_t count = 0;
  for (int row = 1; row <= canvas.rows(); ++row) {
    const PageRow cells = boardSafeRow(canvas, row);
    for (int column = 1; column <= kPageColumns; ++column) {
      const unsigned char drawn = canvas.cellAt(row, column).glyph;
      const unsigned char shown = cells[static_cast<std::size_t>(column - 1)].glyph;
      if (shown != drawn && shown == lookAlikeOf(drawn)) ++count;
    }
  }
  return count;
}

int pageCount(const Canvas& canvas) {
  return canvas.rows() == 0 ? 1 : (canvas.rows() + kPageRows - 1) / kPageRows;
}

std::string fullColorSelection(std::uint8_t colors) {
  const CanvasCell cell{' ', colors};
  std::string text = "\033[0;";
  if (cell.foreground() >= 8) text += "1;";
  if (cell.background() >= 8) text += "5;";
  text += {'3', ansiDigit(cell.foreground()), ';', '4', ansiDigit(cell.background()), 'm'};
  return text;
}

std::string colorChange(std::uint8_t from, std::uint8_t to) {
  if (from == to) return {};
  const CanvasCell before{' ', from};
  const CanvasCell after{' ', to};
  const bool boldOn = after.foreground() >= 8, blinkOn = after.background() >= 8;
  if ((before.foreground() >= 8 && !boldOn) || (before.background() >= 8 && !blinkOn)) {
    return fullColorSelection(to);
  }
  std::string text = "\033[";
  if (before.foreground() != after.foreground()) {
    if (boldOn && before.foreground() < 8) text += "1;";
    text += {'3', ansiDigit(after.foreground()), ';'};
  }
  if (before.background() != after.background()) {
    if (blinkOn && before.background() < 8) text += "5;";
    text += {'4', ansiDigit(after.background()), ';'};
  }
  text.back() = 'm';
  return text;
}

std::string pageText(const Canvas& canvas, int page) {
  std::string text;
  for (int line = 1; line <= kPageRows; ++line) {
    const PageRow cells = boardSafeRow(canvas, (page - 1) * kPageRows + line);
    text += "\033[" + std::to_string(line) + ";1H";
    text += fullColorSelection(cells[0].colors);
    std::uint8_t colors = cells[0].colors;
    for (const CanvasCell& cell : cells) {
      text += colorChange(colors, cell.colors);
      colors = cell.colors;
      text += static_cast<char>(cell.glyph);
    }
    text += "\r\n";
  }
  text += "\033[24;1H\r\n";
  return text;
}

std::vector<std::string> boardCodesIn(std::string_view glyphs) {
  std::vector<std::string> codes;
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < glyphs.size() ? static_cast<unsigned char>(glyphs[i]) : 0;
  };
  for (std::size_t start = 0; start < glyphs.size(); ++start) {
    if (glyphs[start] != '@') continue;
    if (at(start + 1) == 'X' && isHexDigit(at(start + 2)) && isHexDigit(at(start + 3))) {
      codes.emplace_back(glyphs.substr(start, 4));
      start += 3;
      continue;
    }
    std::size_t end = start + 1;
    while (isWordByte(at(end))) ++end;
    if (end > start + 1 && at(end) == '@') {
      codes.emplace_back(glyphs.substr(start, end - start + 1));
      start = end;
    }
  }
  return codes;
}

std::string pageStem(std::string_view picturePath) {
  const std::size_t slash = picturePath.rfind('/');
  std::string stem(slash == std::string_view::npos ? picturePath : picturePath.substr(slash + 1));
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  // tavik skips the blanks a name starts with, which would name another file.
  const std::size_t leadingSpaces = std::min(stem.find_first_not_of(' '), stem.size());
  for (std::size_t index = 0; index < stem.size(); ++index) {
    const auto byte = static_cast<unsigned char>(stem[index]);
    if (byte >= 'a' && byte <= 'z') {
      stem[index] = static_cast<char>(byte - 'a' + 'A');
    } else if (!isNameByte(byte) || isControlByte(byte) || index < leadingSpaces) {
      stem[index] = '_';
    }
  }
  return stem;
}

std::string pageFileName(std::string_view stem, int page) {
  return std::string(stem) + (page < 10 ? "-P0" : "-P") + std::to_string(page) + ".ANS";
}

}  // namespace tavik
