// The lines on standard error that say where a finished run's display file
// cannot look like the picture: UTF-8 text, art laid out by line ends,
// sequences passed over, bytes a terminal acts on, text that boards read as
// codes. Files, standard output and the exit status stay as they are;
// positioned pages get no line but for their codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/corpus_page.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Art that holds every byte but ESC, the end of the data and "@" (which would
// spell codes), laid out by line ends: tavik-prepare draws or lays out each.
std::string everyByteArt() {
  std::string art;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x1B || byte == 0x1A || byte == '@') continue;
    art += static_cast<char>(byte);
    if (byte % 64 == 63) art += "\r\n";
  }
  return art;
}

TEST(DisplayWarning, SaysWhereTheDisplayFileCannotLookLikeThePicture) {
  const struct Case {
    const char* what;
    std::string picture;  // the bytes of PIC.ANS
    std::string errors;   // standard error
    // The run converts the page tavik-prepare writes of the picture.
    bool prepared = false;
  } cases[] = {
      {"a positioned page", everyByteArt(), "", true},
      {"art laid out by line ends", "Hello\r\n\r\nWorld\r\nand more\r\n",
       "tavik: PIC.ANS, row 1: glyphs after a line end land on the row the line before drew on, "
       "with no cursor position between; pictures laid out by line ends convert after "
       "tavik-prepare\n"},
      {"LF in a row", "\033[2;1HHello\nWorld\n",
       "tavik: PIC.ANS, row 2: the row holds LF, which a terminal acts on instead of drawing; "
       "pictures that hold them convert after tavik-prepare\n"},
      {"a positioned menu with sequences tavik passes over",
       "\033[1;1H\033[1;33mMain menu\033[3D...\r\n\033[2;1H\033[s\033[36m(Q)uit\033[u\033[K\r\n"
       "\033[3;1H\033[?25lBye\033[1;37m!\r\n\033[24;1H",
       "tavik: PIC.ANS: passed over control sequences: ESC[...D (1), ESC[...K (1), ESC[...s (1), "
       "ESC[...u (1), which it does not act on; ESC[...l (1), whose final it does not know, each "
       "with what followed it up to a final it knows or the end of its line; pictures that hold "
       "them convert after tavik-prepare\n"},
      {"board-code text", "\033[1;1HNews\r\n\033[3;1H\033[1;33mPress @CLS@ or @X1F\r\n",
       "tavik: PIC.ANS, row 3: the row holds text that boards read as codes: @CLS@ @X1F\n"},
      {"UTF-8 text", "\033[1;1H\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n",
       "tavik: PIC.ANS: the picture is UTF-8 text, whose characters past ASCII tavik draws as two "
       "to four glyphs each; pictures in UTF-8 convert after tavik-prepare\n"},
      {"the page of UTF-8 text", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n", "", true},
      {"code page 437", "\033[1;1H\xc9\xcd\xbb\r\n", ""},
      {"UTF-8 after the end of the data", "\033[1;1HBox\r\n\x1a\xe2\x95\x94", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("PIC.ANS", c.picture);
    std::string argument = "PIC.ANS";
    if (c.prepared) {
      fs::create_directory("pages");
      const ProgramResult prepared = runPrepareProgram({"PIC.ANS", "pages"});
      ASSERT_EQ(prepared.status, 0) << prepared.errors;
      ASSERT_EQ(prepared.output, "pages/PIC-P01.ANS\n");
      argument = "pages/PIC-P01.ANS";
    }
    const ProgramResult result = runProgram({argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.ends_with("Done.\r\n")) << result.output;
    EXPECT_EQ(result.errors, c.errors);
  }
}

// Every page of the positioned corpus converts without a word, but for the
// rows whose glyphs spell board codes: tavik names exactly the rows that
// tavik-prepare names when it writes the pages.
TEST(DisplayWarning, PositionedCorpusPagesWarnOnlyOfTheCodesTavikPrepareNames) {
  const std::optional<fs::path> corpus = corpusDir(sourceDir());
  if (!corpus) GTEST_SKIP() << "no corpus at ../shared/corpus beside the repository";
  ScratchDir scratch;
  fs::create_directory("prepared");
  // tavik-prepare: PICTURE: row 10 (NAME-P01.ANS line 10) holds text that
  // boards read as codes: @UC#@ @U@
  const std::regex named(
      R"(: row \d+ \((.+) line (\d+)\) holds text that boards read as codes:(.*))");
  std::map<std::string, std::string> expected;  // by page, its standard error
  for (const auto& entry : fs::directory_iterator(*corpus / "real")) {
    if (entry.path().filename().string().starts_with("SOURCES")) continue;
    const ProgramResult prepared = runPrepareProgram({entry.path().string(), "prepared"});
    ASSERT_EQ(prepared.status, 0) << prepared.errors;
    for (const std::string& line : linesOf(prepared.errors)) {
      std::smatch match;
      if (!std::regex_search(line, match, named)) continue;
      expected[match[1]] += "tavik: " + match[1].str() + ", row " + match[2].str() +
                            ": the row holds text that boards read as codes:" + match[3].str() +
                            "\n";
    }
  }
  ASSERT_FALSE(expected.empty()) << "the corpus has pages with board codes";

  int pages = 0;
  for (const auto& entry : fs::directory_iterator(*corpus / "positioned")) {
    if (entry.path().extension() != ".ANS") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++pages;
    scratch.write(name, fileBytes(entry.path()));
    const ProgramResult result = runProgram({name});
    EXPECT_EQ(result.status, 0);
    const auto found = expected.find(name);
    EXPECT_EQ(result.errors, found == expected.end() ? "" : found->second);
    if (found != expected.end()) expected.erase(found);
  }
  EXPECT_GT(pages, 0);
  EXPECT_TRUE(expected.empty()) << "pages the positioned corpus lacks: " << expected.begin()->first;
}

}  // namespace
}  // namespace tavik
