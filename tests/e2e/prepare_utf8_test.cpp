// UTF-8 art from a tool made for terminals (the fixtures of tests/fixtures/
// utf8_art, which tests/fixtures/utf8_art/README.md says how to make again):
// tavik-prepare's display files show it cell for cell as a UTF-8 terminal,
// a tmux pane, shows the file itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/grid_size.h"
#include "common/pc_text.h"
#include "support/board_reader.h"
#include "support/corpus_page.h"
#include "support/program.h"
#include "support/scratch_dir.h"
#include "support/tmux.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const char* name) {
  return fs::path(sourceDir()) / "tests/fixtures/utf8_art" / name;
}

// What a cell shows: a blank, a full block and a glyph in its own background
// each show one colour alone, whichever glyph it is.
struct Look {
  unsigned char glyph;
  int foreground, background;
  friend bool operator==(const Look&, const Look&) = default;
};
constexpr unsigned char kSolid = 0;
Look lookOf(unsigned char glyph, int foreground, int background) {
  if (isBlankGlyph(glyph) || foreground == background) return {kSolid, 0, background};
  if (glyph == kFullBlock) return {kSolid, 0, foreground};
  return {glyph, foreground, background};
}

// The byte of code page 437 whose glyph a terminal cell shows, or 0.
unsigned char cp437Byte(const std::string& glyph) {
  static const std::map<std::string, unsigned char> bytes = [] {
    std::map<std::string, unsigned char> byGlyph;
    for (int byte = 255; byte >= 1; --byte) {
      byGlyph[std::string(kCp437Glyphs[byte])] = static_cast<unsigned char>(byte);
    }
    return byGlyph;
  }();
  const auto found = bytes.find(glyph);
  return found == bytes.end() ? 0 : found->second;
}

// The PC colour of an ANSI colour 0-15 of a pane, -1 being `byDefault`; the
// colours past 15, which no PC colour is, as numbers past the PC colours.
int pcColorOf(int ansi, int byDefault) {
  if (ansi < 0) return byDefault;
  if (ansi >= 16) return 16 + ansi;
  return ansi >= 8 ? brightened(pcColorOfAnsi(ansi - 8)) : pcColorOfAnsi(ansi);
}

// The rows a UTF-8 terminal 80 columns wide shows of `art`, each of the
// cells that its characters take: the kana of the fixtures take two.
std::vector<std::vector<PaneCell>> terminalRows(const fs::path& art, int rows) {
  TmuxPane pane(80, rows + 1, art.parent_path(),
                "cat " + shellQuoted(art.string()) + "; printf DONE; sleep 60");
  EXPECT_TRUE(waitFor([&] { return pane.text().find("DONE") != std::string::npos; }));
  std::vector<std::vector<PaneCell>> shown;
  for (const std::vector<PaneCell>& line : parsePaneCapture(pane.capture())) {
    std::vector<PaneCell>& row = shown.emplace_back();
    for (const PaneCell& cell : line) {
      row.push_back(cell);
      const bool kana = cell.glyph.size() == 3 && cell.glyph.compare("\xe3\x81\x80") >= 0 &&
                        cell.glyph.compare("\xe3\x83\xbf") <= 0;
      if (kana) row.push_back(PaneCell{.glyph = ""});
    }
  }
  shown.resize(static_cast<std::size_t>(rows));
  return shown;
}

// The rows a strict board shows of the display files listed in `listing`,
// one page after another, each page 23 rows.
ShownRows boardRows(const std::string& listing) {
  ShownRows rows;
  for (const std::string& display : linesOf(listing)) {
    ShownRows page = readDisplayRows(fileBytes(display));
    page.resize(kGridRows);
    rows.insert(rows.end(), page.begin(), page.end());
  }
  return rows;
}

enum class Compare {
  kEveryCell,  // every character is code page 437's own, in one of the 16 colours
  kOwnGlyphs,  // the cells of code page 437's own glyphs, by glyph alone
};

// The cells of the first `rows` rows where the board does not show what the
// terminal does, at most ten of them.
std::string differences(const std::vector<std::vector<PaneCell>>& terminal, const ShownRows& board,
                        int rows, Compare compare) {
  std::string report;
  int count = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      const auto& line = terminal[static_cast<std::size_t>(row)];
      const PaneCell shown = static_cast<std::size_t>(column) < line.size()
                                 ? line[static_cast<std::size_t>(column)]
                                 : PaneCell{.glyph = " "};
      const auto& boardLine = board[static_cast<std::size_t>(row)];
      const ShownCell drawn = static_cast<std::size_t>(column) < boardLine.size()
                                  ? boardLine[static_cast<std::size_t>(column)]
                                  : ShownCell{};
      const unsigned char glyph = cp437Byte(shown.glyph);
      int foreground = pcColorOf(shown.foreground, kDefaultForeground);
      int background = pcColorOf(shown.background, kDefaultBackground);
      if (shown.reverse) std::swap(foreground, background);
      const Look want = lookOf(glyph, foreground, background);
      const Look got = lookOf(drawn.glyph, drawn.foreground, drawn.background);
      bool same = want == got;
      if (compare == Compare::kOwnGlyphs) {
        same = glyph == 0 || want.glyph == kSolid || got.glyph == kSolid || want.glyph == got.glyph;
      }
      if (!same && ++count <= 10) {
        report += "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                  ": the terminal shows '" + shown.glyph + "' " + std::to_string(foreground) +
                  " on " + std::to_string(background) + ", the board byte " +
                  std::to_string(drawn.glyph) + " " + std::to_string(drawn.foreground) + " on " +
                  std::to_string(drawn.background) + "\n";
      }
    }
  }
  if (count > 10) report += std::to_string(count) + " cells differ\n";
  return report;
}

TEST(PrepareUtf8Art, DisplayFilesShowWhatAUtf8TerminalShowsOfTheArt) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string readAsUtf8 =
      ": read as UTF-8, since its data is valid UTF-8 with characters past ASCII "
      "(--encoding=cp437 reads each byte as a glyph)\n";
  const struct {
    const char* art;
    int rows;
    Compare compare;
    const char* losses;
  } cases[] = {
      {"welcome-16-half.ans", 20, Compare::kEveryCell, ""},
      {"welcome-16-half-tall.ans", 46, Compare::kEveryCell, ""},
      {"welcome-256-half.ans", 20, Compare::kOwnGlyphs,
       "took 570 extended colours to the nearest PC colour (257 foreground, 313 background)"},
      {"welcome-16-all.ans", 20, Compare::kOwnGlyphs,
       "drew 792 characters that code page 437 lacks as look-alikes and 4 as ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.art);
    ScratchDir scratch;
    const fs::path art = fixture(c.art);
    const ProgramResult prepared = runPrepareProgram({"--bbs", art.string(), "."});
    ASSERT_EQ(prepared.status, 0) << prepared.errors;
    std::string errors = "tavik-prepare: " + art.string() + readAsUtf8;
    if (*c.losses != '\0') errors += "tavik-prepare: " + art.string() + ": " + c.losses + "\n";
    EXPECT_EQ(prepared.errors, errors);
    const ShownRows board = boardRows(prepared.output);
    EXPECT_EQ(board.size(),
              static_cast<std::size_t>((c.rows + kGridRows - 1) / kGridRows * kGridRows));
    EXPECT_EQ(differences(terminalRows(art, c.rows), board, c.rows, c.compare), "");
  }
}

const char* const kReadAsUtf8 =
    ": read as UTF-8, since its data is valid UTF-8 with characters past ASCII "
    "(--encoding=cp437 reads each byte as a glyph)\n";

TEST(PrepareUtf8Art, GlyphsATerminalActsOnArriveAsLookAlikesThatTavikConverts) {
  ScratchDir scratch;
  // The forms of BEL, BS, TAB, LF, CR, 0x1A and ESC, and text after them.
  scratch.write("art.ans",
                "\xe2\x80\xa2\xe2\x97\x98\xe2\x97\x8b\xe2\x97\x99\xe2\x99\xaa\xe2\x86\x92"
                "\xe2\x86\x90[2J!\r\n");
  const ProgramResult prepared = runPrepareProgram({"--bbs", "art.ans"});
  ASSERT_EQ(prepared.status, 0) << prepared.errors;
  EXPECT_EQ(prepared.output, "ART-P01.BBS\n");
  EXPECT_EQ(prepared.errors,
            std::string("tavik-prepare: art.ans") + kReadAsUtf8 +
                "tavik-prepare: art.ans: wrote 7 glyphs of BEL, BS, TAB, LF, CR, 0x1A and ESC as "
                "their look-alikes 249, 219, 111, 219, 14, 62 and 60\n");
  EXPECT_EQ(fileBytes("ART-P01.BBS"), "@X07\xf9\xdbo\xdb\x0e><[2J!\r\n");
}

TEST(PrepareUtf8Art, DataThatIsNotUtf8IsCodePage437UnlessToldOtherwise) {
  ScratchDir scratch;
  // A box of UTF-8, then a block of code page 437.
  scratch.write("art.ans", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xdb\r\n");
  scratch.write("box.ans", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n");
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
    std::string firstRow;  // the glyphs of the page's first line
  } cases[] = {
      {{"art.ans"}, "", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xdb"},
      {{"--encoding=cp437", "art.ans"}, "", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xdb"},
      {{"--encoding=utf-8", "art.ans"},
       "tavik-prepare: art.ans: drew ? in 1 place where the bytes are not UTF-8\n",
       "\xc9\xcd\xbb ?"},
      {{"box.ans"}, std::string("tavik-prepare: box.ans") + kReadAsUtf8, "\xc9\xcd\xbb"},
      {{"-q", "box.ans"}, "", "\xc9\xcd\xbb"},
      {{"--encoding=utf-8", "box.ans"}, "", "\xc9\xcd\xbb"},
      {{"--encoding=cp437", "box.ans"}, "", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult prepared = runPrepareProgram(c.arguments);
    EXPECT_EQ(prepared.status, 0);
    EXPECT_EQ(prepared.errors, c.errors);
    ASSERT_EQ(linesOf(prepared.output).size(), 1u);
    const std::string lead = "\033[1;1H\033[0;37;40m";
    const std::string page = fileBytes(linesOf(prepared.output)[0]);
    EXPECT_EQ(page.substr(lead.size(), c.firstRow.size()), c.firstRow);
  }
}

}  // namespace
}  // namespace tavik
