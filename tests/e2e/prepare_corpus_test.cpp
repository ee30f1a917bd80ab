// The corpus of real art: tavik-prepare lays out every real file as exactly
// the corpus's positioned pages, and tavik converts every page into a display
// file that a strict board shows exactly as the page's grid.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/pc_text.h"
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
  // The loop needs no end condition: the two texts are known to differ, so either a pair of lines
  // differs or one text runs out of line ends, and both cases return.
  for (int line = 1;; ++line) {
    const std::size_t writtenEnd = written.find('\n', start);
    const std::size_t expectedEnd = expected.find('\n', start);
    const std::string a = written.substr(start, writtenEnd - start);
    const std::string b = expected.substr(start, expectedEnd - start);
    if (a != b || writtenEnd == std::string::npos || expectedEnd == std::string::npos) {
      return "line " + std::to_string(line) + ": " + ::testing::PrintToString(a) + " instead of " +
             ::testing::PrintToString(b);
    }
    // One start serves both texts: all lines up to here were equal, so both line ends stand at the
    // same offset.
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
      // Where char is signed, a glyph from 128 up would be negative and could not equal the same
      // glyph held as a positive number.
      const auto glyph = static_cast<unsigned char>(page.glyphs[row][column]);
      const int foreground = page.foreground[row][column];
      const int background = page.background[row][column];
      bool same = false;
      // Any blank glyph matches any other, so a blank with foreground 7 on background 1 equals a
      // different blank with foreground 15 on background 1.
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
  // The reader's own outside count is added, so a result of 0 needs 1817 matching cells (23 rows
  // of 79) and nothing counted there.
  return differing + static_cast<int>(shown.outside);
}

TEST(PrepareCorpus, PagesAreTheCorpusPagesAndConvertAsTheirGrids) {
  const std::optional<fs::path> corpus = corpusDir(sourceDir());
  if (!corpus) GTEST_SKIP() << "no corpus at ../shared/corpus beside the repository";
  const fs::path positioned = *corpus / "positioned";
  std::set<std::string> expectedPages;
  for (const auto& entry : fs::directory_iterator(positioned)) {
    const std::string name = entry.path().filename().string();
    // Only the .ANS names go in: the .json grids in the same directory are looked up later by page
    // name.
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
    // The program prints one path for each page it wrote, relative to the scratch directory
    // because "pages" was given that way.
    const std::vector<std::string> pages = linesOf(prepared.output);
    ASSERT_FALSE(pages.empty());
    for (const std::string& path : pages) {
      SCOPED_TRACE(path);
      const std::string pageName = fs::path(path).filename().string();
      writtenPages.insert(pageName);
      // This has to stop the test, not just fail it: the next lines open the corpus's page and
      // grid under this name.
      ASSERT_TRUE(expectedPages.count(pageName)) << "a page the corpus does not have";
      EXPECT_EQ(firstDifference(scratch.read(path), fileBytes(positioned / pageName)), "");
      const CorpusPage grid =
          readCorpusPage(positioned / fs::path(pageName).replace_extension(".json"));
      EXPECT_EQ(grid.source, name);
      // Each grid records how many pages its picture has, so a picture laid out as three pages
      // needs a 3 in all three grids.
      EXPECT_EQ(grid.pages, static_cast<int>(pages.size()));

      const ProgramResult converted = runProgram({path});
      EXPECT_EQ(converted.status, 0);
      EXPECT_TRUE(converted.output.ends_with("Done.\r\n")) << converted.output;
      // tavik puts the display file beside its page, under the page's name with .BBS.
      const std::string display = scratch.read(fs::path(path).replace_extension(".BBS"));
      EXPECT_EQ(differingCells(readDisplayStrictly(display), grid), 0);
    }
  }
  // The check inside the loop refuses surplus pages; this one also finds corpus pages that no real
  // file produced.
  EXPECT_EQ(writtenPages, expectedPages);
}

// Every page of the corpus is a page of tavik-prepare's: fed back in, each is
// passed over, and a run of nothing else is refused.
TEST(PrepareCorpus, ThePagesFedBackInAreKnownForPages) {
  const std::optional<fs::path> corpus = corpusDir(sourceDir());
  if (!corpus) GTEST_SKIP() << "no corpus at ../shared/corpus beside the repository";
  ScratchDir scratch;
  const ProgramResult result = runPrepareProgram({"-t", "OUT", (*corpus / "positioned").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.errors.starts_with(
      "tavik-prepare: every picture of the sources is a page of this program already"))
      << result.errors;
  // The refused run still has to leave the directory OUT behind, as is_empty throws when the path
  // does not exist.
  EXPECT_TRUE(fs::is_empty("OUT"));
}

// Every file below `directory`, by its path there, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_directory()) {
      // Paths are kept relative to the directory, so runs in different places compare equal, while
      // a file in an unexpected subdirectory shows up under a name of its own.
      files[entry.path().lexically_relative(directory).string()] = fileBytes(entry.path());
    }
  }
  return files;
}

TEST(PrepareCorpus, TheWholeCorpusInOneRunWithItsDisplayFiles) {
  const std::optional<fs::path> corpus = corpusDir(sourceDir());
  if (!corpus) GTEST_SKIP() << "no corpus at ../shared/corpus beside the repository";
  std::set<std::string> expected;
  for (const auto& entry : fs::directory_iterator(*corpus / "positioned")) {
    if (entry.path().extension() != ".ANS") continue;
    const std::string page = entry.path().filename().string();
    expected.insert(page);
    // Two names for each page: 153 pages make 306 expected files.
    expected.insert(fs::path(page).replace_extension(".BBS").string());
  }
  ScratchDir scratch;
  std::map<std::string, std::string> first;
  std::string firstListing;
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    fs::create_directory(jobs);
    // Each run works in a directory named after its job count, so the second cannot find or
    // overwrite the first one's OUT.
    fs::current_path(jobs);
    const ProgramResult prepared =
        runPrepareProgram({"--bbs", "-j", jobs, "-t", "OUT", (*corpus / "real").string()});
    EXPECT_EQ(prepared.status, 0) << prepared.errors;
    // Only the closing summary is fixed here; whatever standard error holds before it is not
    // compared.
    EXPECT_TRUE(prepared.errors.ends_with(
        "tavik-prepare: 67 pictures, 153 pages, 153 display files, 43 pictures with losses, 0 "
        "failed\n"))
        << prepared.errors;
    const std::map<std::string, std::string> files = filesBelow("OUT");
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    EXPECT_EQ(names, expected) << "the pages, their display files and nothing else";
    EXPECT_FALSE(fs::exists("EDIT1.TMP"));
    std::vector<std::string> listed = linesOf(prepared.output);
    EXPECT_EQ(listed.size(), 153u);
    // With --bbs the listing names the display files in place of the pages, one line for each.
    for (const std::string& path : listed) EXPECT_TRUE(path.ends_with(".BBS")) << path;
    // The run with one job becomes the reference that the run with eight is held against.
    if (first.empty()) {
      first = files;
      firstListing = prepared.output;
    } else {
      EXPECT_TRUE(files == first) << "the same files whatever the jobs";
      // The order of the listing must match too, so pages that finish out of turn under eight jobs
      // may not be listed that way.
      EXPECT_EQ(prepared.output, firstListing);
    }
    // Without the way back, "8" would be created inside "1", and the relative paths after the loop
    // would point into the last run's directory.
    fs::current_path(scratch.path());
  }
  // Each display file is the one tavik makes of its page beside it.
  fs::create_directory("tavik");
  for (const auto& [name, bytes] : first) {
    if (!name.ends_with(".ANS")) continue;
    SCOPED_TRACE(name);
    // The page is copied to a directory of its own, so tavik's display file does not land on the
    // one it is compared with.
    scratch.write("tavik/" + name, bytes);
    const std::string display = fs::path(name).replace_extension(".BBS").string();
    EXPECT_EQ(runProgram({"tavik/" + name}).status, 0);
    // A display file absent from the first run reads as empty here, since operator[] adds a
    // missing key; adding to a map leaves the loop's iterators valid.
    EXPECT_TRUE(scratch.read("tavik/" + display) == first[display]);
  }
}

}  // namespace
}  // namespace tavik
