// Fuzz target: tavik-prepare in-process, with the fuzzer's bytes as a picture.
// Whatever the bytes: reading them in pieces leaves what reading them whole
// leaves; the canvas stays within its limit; every page has its form (23
// positioned lines of 79 glyphs, then the line below them), uses only the
// colour selections tavik reads and glyph bytes that both programs draw, and
// reads back through tavik's own colour selection to exactly its board-safe
// rows; and the whole command, on the bytes as a file, writes those pages and
// ends with status 0. A broken rule aborts, so libFuzzer keeps the input.
//
// The canvas width, the wrap mode and the encoding of the rendering in
// pieces follow from the input's size, so that narrow and wide canvases,
// both wraps and both encodings are exercised; the command reads the bytes
// as UTF-8 where they are UTF-8 text.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/render_art.h"
#include "ansi/color_selection.h"
#include "app/conversion.h"
#include "prepare/art_parser.h"
#include "prepare/canvas.h"
#include "prepare/page_form.h"
#include "prepare/page_names.h"
#include "prepare/pages.h"
#include "prepare/prepare.h"
#include "prepare/rendering.h"

namespace {

using namespace tavik;

void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

bool sameLosses(const Losses& a, const Losses& b) {
  return a.cellsPastColumn79 == b.cellsPastColumn79 && a.rowsPastLimit == b.rowsPastLimit &&
         a.notActedOn == b.notActedOn && a.approximatedForegrounds == b.approximatedForegrounds &&
         a.approximatedBackgrounds == b.approximatedBackgrounds &&
         a.lookAlikeCharacters == b.lookAlikeCharacters &&
         a.unknownCharacters == b.unknownCharacters &&
         a.zeroWidthCharacters == b.zeroWidthCharacters && a.brokenCharacters == b.brokenCharacters;
}

bool sameCanvas(const Canvas& a, const Canvas& b) {
  if (a.rows() != b.rows() || a.cursorRow() != b.cursorRow() ||
      a.cursorColumn() != b.cursorColumn() || a.wrapPending() != b.wrapPending() ||
      a.cellsPastColumn79() != b.cellsPastColumn79() || a.rowsPastLimit() != b.rowsPastLimit()) {
    return false;
  }
  for (int row = 1; row <= a.rows(); ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (!(a.cellAt(row, column) == b.cellAt(row, column))) return false;
    }
  }
  return true;
}

// Whether `text`, the parameters of a colour selection, holds only codes tavik reads.
bool readByTavik(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string code(text.substr(start, end - start));
    const bool known = code == "0" || code == "1" || code == "5" ||
                       (code.size() == 2 && (code[0] == '3' || code[0] == '4') && code[1] >= '0' &&
                        code[1] <= '7');
    if (!known) return false;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// Checks the form of page `page` of `canvas`, and reads it back as tavik
// does: its colour selections through tavik's own, which must reach the
// board-safe rows' colours glyph by glyph.
void checkPage(const BoardRows& rows, int page) {
  const std::string text = pageText(rows, page);
  std::size_t at = 0;
  Pen pen;
  for (int line = 1; line <= kGridRows; ++line) {
    const std::string lead = "\033[" + std::to_string(line) + ";1H";
    require(text.compare(at, lead.size(), lead) == 0, "each line starts with its position");
    at += lead.size();
    require(text.compare(at, 2, "\033[") == 0, "a colour selection follows the position");
    const PageRow& cells = rows[(page - 1) * kGridRows + line];
    int glyphs = 0;
    while (text.compare(at, 2, "\r\n") != 0) {
      if (text[at] == '\033') {
        const std::size_t end = text.find('m', at);
        require(end != std::string::npos, "a selection ends in m");
        const std::string_view parameters = std::string_view(text).substr(at + 2, end - at - 2);
        require(readByTavik(parameters), "only the codes 0, 1, 5, 30-37 and 40-47");
        require(applyKnownColorSelection(parameters, pen), "tavik knows every code");
        at = end + 1;
        continue;
      }
      const auto glyph = static_cast<unsigned char>(text[at]);
      require(glyph != 0 && glyph != 0x07 && glyph != '\b' && glyph != '\t' && glyph != '\n' &&
                  glyph != '\r' && glyph != 0x1A && glyph != 0x1B,
              "glyph bytes that both programs draw");
      require(glyphs < kGridColumns, "79 glyphs a line");
      const CanvasCell& cell = cells[static_cast<std::size_t>(glyphs)];
      require(glyph == cell.glyph, "a page holds its board-safe rows' glyphs");
      require(colorByte(pen.foreground, pen.background) == cell.colors,
              "tavik reads each glyph's colours from the page");
      ++glyphs;
      ++at;
    }
    require(glyphs == kGridColumns, "79 glyphs a line");
    at += 2;
  }
  require(text.substr(at) == "\033[24;1H\r\n", "the page ends below its lines");
}

// Where the command runs: made once, removed when the fuzzer exits normally
// (after a crash it stays, with the picture that broke a rule).
struct ScratchDirectory {
  ScratchDirectory() {
    char pattern[] = "/tmp/tavik-prepare-fuzz-XXXXXX";
    require(mkdtemp(pattern) != nullptr, "the scratch directory can be made");
    path = pattern;
  }
  ~ScratchDirectory() {
    unlink((path + "/FUZZ.ANS").c_str());
    rmdir(path.c_str());
  }
  std::string path;
};

// The command on the bytes as the file FUZZ.ANS in a directory of its own.
void checkCommand(const std::uint8_t* data, std::size_t size, WrapChoice wrap) {
  static const ScratchDirectory scratch;
  const std::string& directory = scratch.path;
  const std::string picture = directory + "/FUZZ.ANS";
  const int fd = open(picture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0, "the picture can be written");
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = write(fd, data + done, size - done);
    require(put > 0, "the picture can be written");
    done += static_cast<std::size_t>(put);
  }
  close(fd);

  const Rendering rendering = renderPicture(picture, wrap);
  require(rendering.canvas.rows() <= kCanvasRows, "the canvas keeps its limit");
  const int pages = pageCount(rendering.boardRows);
  // Writing hundreds of pages for each input would slow the fuzzer down.
  if (pages > 3) return;
  std::ostringstream out, err;
  constexpr const char* kWrapOptions[] = {"--wrap=auto", "--wrap=immediate", "--wrap=deferred"};
  const std::vector<std::string> arguments{kWrapOptions[static_cast<int>(wrap)], picture,
                                           directory};
  const int status = runPrepare(arguments, out, err);
  // A page of this program fed back in would only give itself.
  if (rendering.isAPage) {
    require(status == kExitUsage && out.str().empty(), "a page fed back in is passed over");
    return;
  }
  require(status == kExitDone, "the command prepares any bytes");
  std::string expected;
  for (int page = 1; page <= pages; ++page) {
    const std::string path = directory + "/" + pageFileName("FUZZ", page);
    expected += path + "\n";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    require(file != nullptr, "a named page exists");
    std::string bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(file);
    require(bytes == pageText(rendering.boardRows, page), "the page written is the page made");
    // Made from the page in memory, its display file is the one tavik
    // writes of the page on disk, or tavik stops on both alike.
    std::string inMemory, onDisk;
    try {
      inMemory = displayFileBytes(pageFileName("FUZZ", page), bytes);
    } catch (const FatalStop& stop) {
      inMemory = "stop: " + std::string(stop.message);
    }
    std::string display;
    try {
      display = convertToDisplayFile(path);
      std::FILE* file = std::fopen(display.c_str(), "rb");
      require(file != nullptr, "tavik writes the display file");
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        onDisk.append(buffer, got);
      }
      std::fclose(file);
    } catch (const FatalStop& stop) {
      onDisk = "stop: " + std::string(stop.message);
    }
    require(inMemory == onDisk, "the display file made in memory is the one tavik writes");
    if (!display.empty()) unlink(display.c_str());
    unlink(path.c_str());
  }
  require(out.str() == expected, "the paths of the pages, one a line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kWidths[8] = {80, 80, 40, 132, 1, 79, 81, 160};
  const int width = kWidths[size % 8];
  constexpr WrapChoice kChoices[] = {WrapChoice::kAuto, WrapChoice::kImmediate,
                                     WrapChoice::kDeferred};
  const WrapChoice choice = kChoices[size / 8 % 3];
  const Wrap wrap = choice == WrapChoice::kDeferred ? Wrap::kDeferred : Wrap::kImmediate;
  // The data of a picture ends at its first 0x1A.
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bytes = bytes.substr(0, bytes.find('\x1a'));

  const Encoding encoding = size / 24 % 2 == 0 ? Encoding::kCp437 : Encoding::kUtf8;

  Canvas whole(width, wrap);
  Losses wholeLosses;
  renderArt(bytes, whole, wholeLosses, encoding);
  require(whole.rows() <= kCanvasRows, "the canvas keeps its limit");

  Canvas pieces(width, wrap);
  Losses piecesLosses;
  ArtParser parser(pieces, piecesLosses, encoding);
  const std::size_t piece = size == 0 ? 1 : data[0] % 7 + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) parser.read(bytes.substr(at, piece));
  parser.finish();
  require(sameCanvas(whole, pieces) && sameLosses(wholeLosses, piecesLosses),
          "pieces read as the whole");

  const BoardRows rows(whole);
  const int pages = pageCount(rows);
  for (int page = 1; page <= pages && page <= 3; ++page) checkPage(rows, page);
  if (pages > 3) checkPage(rows, pages);

  checkCommand(data, size, choice);
  return 0;
}
