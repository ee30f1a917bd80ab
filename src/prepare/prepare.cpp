#include "prepare/prepare.h"

#include <optional>
#include <string_view>

#include "prepare/art_parser.h"
#include "prepare/pages.h"
#include "prepare/picture_file.h"

#ifndef TAVIK_VERSION
#error "TAVIK_VERSION names the project's version"
#endif

namespace tavik {

namespace {

constexpr std::string_view kHelp =
    "Usage: tavik-prepare [--wrap=immediate|deferred] PICTURE [DIRECTORY]\n"
    "Renders an ANSI art picture as art viewers do and writes it as positioned\n"
    "pages of 23 rows that tavik converts as the art looks: NAME-P01.ANS,\n"
    "NAME-P02.ANS, ... in DIRECTORY (default: the current directory), where NAME\n"
    "is the picture's file name without its last extension, in upper case.\n"
    "Prints the path of every page written, one a line.\n"
    "\n"
    "  --wrap=immediate  a glyph in the last column moves the cursor to the next\n"
    "                    row at once, as art viewers, editors and the DOS console\n"
    "                    do (the default; --wrap=dos is another name for it):\n"
    "                    right for art drawn in an art editor or under DOS\n"
    "  --wrap=deferred   the move waits for the next glyph, as terminal emulators\n"
    "                    do: for art made on a terminal emulator, whose full rows\n"
    "                    end in a line end that must not leave an empty row\n"
    "  -h, --help        show this text and exit\n"
    "  --version         show the version and exit\n";

struct Options {
  Wrap wrap = Wrap::kImmediate;
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
};

// The options in `arguments`, or the usage error they make.
std::optional<std::string> readOptions(const std::vector<std::string>& arguments,
                                       Options& options) {
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--wrap=immediate" || argument == "--wrap=dos") {
      options.wrap = Wrap::kImmediate;
    } else if (argument == "--wrap=deferred") {
      options.wrap = Wrap::kDeferred;
    } else if (argument.starts_with("--wrap")) {
      return "--wrap takes immediate, dos or deferred: '" + argument + "'";
    } else {
      return "unknown option '" + argument + "'";
    }
  }
  if (options.help || options.version) return std::nullopt;
  if (options.operands.empty()) return "no PICTURE given";
  if (options.operands.size() > 2) return "too many arguments: '" + options.operands[2] + "'";
  return std::nullopt;
}

std::string pathIn(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + '/' + name;
}

std::string glyphsOf(const PageRow& cells) {
  std::string glyphs;
  for (const CanvasCell& cell : cells) glyphs += static_cast<char>(cell.glyph);
  return glyphs;
}

// One line for each row whose glyphs hold text that boards read as codes.
void warnOfBoardCodes(const Canvas& canvas, const std::string& picture, const std::string& stem,
                      std::ostream& err) {
  for (int row = 1; row <= canvas.rows(); ++row) {
    const std::vector<std::string> codes = boardCodesIn(glyphsOf(boardSafeRow(canvas, row)));
    if (codes.empty()) continue;
    err << "tavik-prepare: " << picture << ": row " << row << " ("
        << pageFileName(stem, (row - 1) / kPageRows + 1) << " line " << (row - 1) % kPageRows + 1
        << ") holds text that boards read as codes:";
    for (const std::string& code : codes) err << ' ' << code;
    err << '\n';
  }
}

}  // namespace

Rendering renderPicture(const std::string& path, Wrap wrap) {
  PictureFile file(path);
  Rendering rendering{Canvas(file.width() > 0 ? file.width() : kDefaultCanvasWidth, wrap), {}};
  ArtParser parser(rendering.canvas, rendering.losses);
  for (std::string_view block = file.nextBlock(); !block.empty(); block = file.nextBlock()) {
    parser.read(block);
  }
  parser.finish();
  rendering.losses.lookAlikes = lookAlikeCells(rendering.canvas);
  return rendering;
}

int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Options options;
  if (const std::optional<std::string> error = readOptions(arguments, options)) {
    err << "tavik-prepare: " << *error << "\n"
        << "Try 'tavik-prepare --help' for more information.\n";
    return kUsageExit;
  }
  if (options.help) {
    out << kHelp;
    return kPreparedExit;
  }
  if (options.version) {
    out << "tavik-prepare " TAVIK_VERSION "\n";
    return kPreparedExit;
  }
  const std::string& picture = options.operands[0];
  const std::string directory = options.operands.size() > 1 ? options.operands[1] : "";
  try {
    const Rendering rendering = renderPicture(picture, options.wrap);
    if (rendering.losses.any()) {
      err << "tavik-prepare: " << picture << ": " << lossesText(rendering.losses) << '\n';
    }
    const std::string stem = pageStem(picture);
    warnOfBoardCodes(rendering.canvas, picture, stem, err);
    const int pages = pageCount(rendering.canvas);
    for (int page = 1; page <= pages; ++page) {
      const std::string path = pathIn(directory, pageFileName(stem, page));
      writeWholeFile(path, pageText(rendering.canvas, page));
      out << path << '\n' << std::flush;
    }
  } catch (const FileFailure& failure) {
    err << "tavik-prepare: " << failure.path << ": " << failure.reason << '\n';
    return kFileFailureExit;
  }
  return kPreparedExit;
}

}  // namespace tavik
