#pragma once
// The names of the files a picture's pages are written to, and of the display
// files tavik makes of them beside them.

#include <optional>
#include <string>
#include <string_view>

namespace tavik {

// The name of the pages of a picture: its file name without directory and
// without its last extension, in upper case ("art/Cool.ans" gives "COOL"),
// holding only what tavik takes in a name and a terminal shows as itself:
// every other byte, each space the name starts with, and a dot it starts
// with, which would hide the pages, becomes "_" ("pic[1].ans" gives
// "PIC_1_", ".hidden.ans" "_HIDDEN").
std::string pageStem(std::string_view picturePath);

// What a picture whose stem another picture of the run has taken in the same
// directory adds to its stem: "_" and its extension, spelled as the stem is
// ("pic.asc" gives "_ASC"); "_2" for a picture without an extension.
std::string extensionSuffix(std::string_view picturePath);

// The most bytes a stem may hold for its page names to fit in `nameMax`
// bytes, the longest name the file system takes, whatever the page number.
std::size_t longestStem(std::size_t nameMax);

// `stem` cut so that with `suffix` it holds at most `limit` bytes, not inside
// a character of UTF-8, then `suffix`.
std::string fittedStem(std::string_view stem, std::string_view suffix, std::size_t limit);

// "STEM-P01.ANS" ... "STEM-P99.ANS", "STEM-P100.ANS" ...
std::string pageFileName(std::string_view stem, int page);

// The most pages a picture can have.
int mostPages();

// The parts of a name in the form of a page's name or its display file's,
// letters in any case ("x-p01.bbs"): its stem as it stands there, its page
// number and whether it ends in ".BBS". Nothing for any other name, and for
// a page number no picture has.
struct PageNameParts {
  std::string_view stem;
  int page = 0;
  bool display = false;
};
std::optional<PageNameParts> pageNameParts(std::string_view name);

// `name` in `directory` ("" for the current one).
std::string pathIn(std::string_view directory, std::string_view name);

}  // namespace tavik
