#pragma once
// The display file: the rows down to the last one with content, each without its
// closing default-colour code and, by fixed rules, without its trailing blanks.

#include <string>
#include <string_view>

#include "bbs/work_file.h"
#include "text/text_files.h"

namespace tavik {

// The highest row (1-23) whose text differs from an untouched row's; 0 for none.
int lastContentRow(const RowTexts& rows);

// The display line made from one row text.
std::string displayLine(std::string_view rowText);

// The display file's bytes: rows 1 to lastContentRow(rows) as display lines,
// each with CR LF; empty when no row has content.
std::string displayFileText(const RowTexts& rows);

// Writes displayFileText(rows) to the file `displayFileName` (blanks removed
// at both ends) as file number 5, then closes every open file. Nothing to write leaves a file of 0
// bytes. Returns the path by which the file was written (TextFiles::pathFound). Stops as the file
// operations do.
std::string writeDisplayFile(std::string_view displayFileName, const RowTexts& rows,
                             TextFiles& files);

}  // namespace tavik
