#pragma once
// Whether a file is a page of this program: preparing it would write exactly
// one page, byte for byte the file itself. Only such files are ever removed.

#include <string_view>

#include "prepare/pages.h"

namespace tavik {

// False for bytes that cannot be a page, by their size and their first and
// last line alone; true for every page, and for what only rendering tells.
bool mayBeAPage(std::string_view bytes);

// Whether `bytes` are the page of the board-safe rows `rows` of their own
// rendering: it has one page, and that page is `bytes`.
bool isThePageOf(const BoardRows& rows, std::string_view bytes);

// Whether `bytes` are a page of this program.
bool isPageOfThisProgram(std::string_view bytes);

}  // namespace tavik
