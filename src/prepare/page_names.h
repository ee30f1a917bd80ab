#pragma once
// The names of the files a picture's pages are written to, and of the display
// files tavik makes of them beside them.

#include <string>
#include <string_view>

namespace tavik {

// The name of the pages of a picture: its file name without directory and
// without its last extension, in upper case ("art/Cool.ans" gives "COOL"),
// holding only what tavik takes in a name and a terminal shows as itself:
// every other byte, and each space the name starts with, becomes "_"
// ("pic[1].ans" gives "PIC_1_").
std::string pageStem(std::string_view picturePath);

// The name for a picture whose stem another picture of the run has taken in
// the same directory: the stem, "_" and its extension, spelled as the stem is
// ("pic.asc" gives "PIC_ASC"); "_2" for a picture without an extension.
std::string stemWithExtension(std::string_view picturePath);

// "STEM-P01.ANS" ... "STEM-P99.ANS", "STEM-P100.ANS" ...
std::string pageFileName(std::string_view stem, int page);

// `name` in `directory` ("" for the current one).
std::string pathIn(std::string_view directory, std::string_view name);

}  // namespace tavik
