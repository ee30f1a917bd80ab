#pragma once
// A picture that takes many seconds to draw on a terminal, for tests that signal
// or stop a run in the middle of its live preview.

#include <fstream>
#include <string>

namespace tavik {

// Writes the picture to the file `name`: pages of 23 positioned rows, each page
// in other colours and glyphs, a thousand times over.
inline void writeSlowPicture(const std::string& name) {
  std::string pages;
  for (int page = 0; page < 8; ++page) {
    for (int row = 1; row <= 23; ++row) {
      pages += "\033[" + std::to_string(row) + ";1H\033[0;" + (page % 2 ? "1;" : "") +
               std::to_string(30 + (row + page) % 8) + ";" + std::to_string(40 + page) + "m";
      for (int column = 1; column <= 79; ++column)
        pages += static_cast<char>(0xB0 + (row + column + page) % 4);
      pages += "\r\n";
    }
  }
  std::ofstream picture(name, std::ios::binary);
  for (int i = 0; i < 1000; ++i)
    picture.write(pages.data(), static_cast<std::streamsize>(pages.size()));
}

}  // namespace tavik
