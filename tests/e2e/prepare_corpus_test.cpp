// The corpus of real art: tavik-prepare lays out every real file as exactly
// the corpus's positioned pages, and tavik converts every page into a display
// file that a strict board shows exactly as the page's grid.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "services/pc_text.h"
#include "support/board_reader.h"
#include "support/corpus_page.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// Where two pages first differ, by line; empty when they are the same.
std::string firstDifference(const std::string& written, const std::string& expected) {
  if (written == expected) return {};
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t writtenEnd = written.find('\n', start);
    const std::size_t expectedEnd = expected.find('\n', start);
    const std::string a = written.substr(start, writtenEnd - start);
    const std::string b = expected.substr(start, expectedEnd - start);
    if (a != b || writtenEnd == std::string::npos || expectedEnd == std::string::npos) {
      return "line " + std::to_string(line) + ": " + ::testing::PrintToString(a) + " instead of " +
             ::testing::PrintToString(b);
    }
    start = writtenEnd + 1;
  }
}

// The cells where what a board shows differs from the page's grid: a blank
// shows only its background and a full block only its foreground, so those
// compare by that colour; every other cell by glyph and both colours.
int differingCells(const ShownGrid& shown, const CorpusPage& page) {
  int differing = 0;
  for (std::size_t row = 0; row < 23; ++row) {
    for (std::size_t column = 0; column < 79; ++column) {
      const ShownCell& cell = shown.cells[row][column];
      const auto glyph = static_cast<unsigned char>(page.glyphs[row][column]);
      const int foreground = page.foreground[row][column];
      const int background = page.background[row][column];
      bool same = false;
      if (isBlankGlyph(glyph)) {
        same = isBlankGlyph(cell.glyph) && cell.background == background;
      } else if (glyph == kFullBlock) {
        same = cell.glyph == kFullBlock && cell.foreground == foreground;
      } else {
        same =
            cell.glyph == glyph && cell.foreground == foreground && cell.background == background;
      }
      differing += same ? 0 : 1;
    }
  }
  return differing + static_cast<int>(shown.outside);
}

TEST(PrepareCorpus, PagesAreTheCorpusPagesAndConvertAsTheirGrids) {
  const std::optional<fs::path> corpus = corpusDir(sourceDir());
  if (!corpus) GTEST_SKIP() << "no corpus at ../shared/corpus beside the repository";
  const fs::path positioned = *corpus / "positioned";
  std::set<std::string> expectedPages;
  for (const auto& entry : fs::directory_iterator(positioned)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".ANS") expectedPages.insert(name);
  }
  ScratchDir scratch;
  fs::create_directory("pages");
  std::set<std::string> writtenPages;
  for (const auto& entry : fs::directory_iterator(*corpus / "real")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("SOURCES")) continue;
    SCOPED_TRACE(name);
    const ProgramResult prepared = runPrepareProgram({entry.path().string(), "pages"});
    ASSERT_EQ(prepared.status, 0) << prepared.errors;
    const std::vector<std::string> pages = linesOf(prepared.output);
    ASSERT_FALSE(pages.empty());
    for (const std::string& path : pages) {
      SCOPED_TRACE(path);
      const std::string pageName = fs::path(path).filename().string();
      writtenPages.insert(pageName);
      ASSERT_TRUE(expectedPages.count(pageName)) << "a page the corpus does not have";
      EXPECT_EQ(firstDifference(scratch.read(path), fileBytes(positioned / pageName)), "");
      const CorpusPage grid =
          readCorpusPage(positioned / fs::path(pageName).replace_extension(".json"));
      EXPECT_EQ(grid.source, name);
      EXPECT_EQ(grid.pages, static_cast<int>(pages.size()));

      const ProgramResult converted = runProgram({path});
      EXPECT_EQ(converted.status, 0);
      EXPECT_TRUE(converted.output.ends_with("Done.\r\n")) << converted.output;
      const std::string display = scratch.read(fs::path(path).replace_extension(".BBS"));
      EXPECT_EQ(differingCells(readDisplayStrictly(display), grid), 0);
    }
  }
  EXPECT_EQ(writtenPages, expectedPages);
}

}  // namespace
}  // namespace tavik
