#include "prepare/prepare.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "prepare/art_parser.h"
#include "prepare/pages.h"
#include "prepare/picture_file.h"
#include "services/file_names.h"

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
    "is the picture's file name without its last extension, in upper case, with\n"
    "\"_\" for each character that tavik refuses in a name.\n"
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

// `name` as it may be printed: each control byte escaped, ESC as \033.
std::string shown(std::string_view name) {
  std::string text;
  appendShownName(text, name);
  return text;
}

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
      return "--wrap takes immediate, dos or deferred: '" + shown(argument) + "'";
    } else {
      return "unknown option '" + shown(argument) + "'";
    }
  }
  if (options.help || options.version) return std::nullopt;
  if (options.operands.empty()) return "no PICTURE given";
  if (options.operands.size() > 2) {
    return "too many arguments: '" + shown(options.operands[2]) + "'";
  }
  if (options.operands.size() == 2) {
    const std::string& directory = options.operands[1];
    if (directory.empty()) return "an empty DIRECTORY: give '.' for the current directory";
    // The list of pages holds the paths as they are, for the commands it is
    // piped into; shown escaped, they would name files that do not exist.
    if (std::any_of(directory.begin(), directory.end(),
                    [](char c) { return isControlByte(static_cast<unsigned char>(c)); })) {
      return "DIRECTORY holds control characters, which the list of pages cannot show: '" +
             shown(directory) + "'";
    }
  }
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

// Writes `text` to the standard output `out` at once. The list of pages is
// what the commands it is piped into work from: a line of it lost fails the
// run as a page that cannot be written does.
void emit(std::ostream& out, std::string_view text) {
  errno = 0;
  out << text << std::flush;
  if (!out) {
    throw FileFailure{"standard output", std::strerror(errno != 0 ? errno : EIO)};
  }
}

// One line for each row whose glyphs hold text that boards read as codes.
void warnOfBoardCodes(const Canvas& canvas, const std::string& picture, const std::string& stem,
                      std::ostream& err) {
  for (int row = 1; row <= canvas.rows(); ++row) {
    const std::vector<std::string> codes = boardCodesIn(glyphsOf(boardSafeRow(canvas, row)));
    if (codes.empty()) continue;
    err << "tavik-prepare: " << shown(picture) << ": row " << row << " ("
        << pageFileName(stem, (row - 1) / kPageRows + 1) << " line " << (row - 1) % kPageRows + 1
        << ") holds text that boards read as codes:";
    for (const std::string& code : codes) err << ' ' << code;
    err << '\n';
  }
}

}  // namespace

Rendering renderPicture(const std::string& path, Wrap wrap, const ReadLimits& limits) {
  PictureFile file(path);
  Rendering rendering{Canvas(file.width() > 0 ? file.width() : kDefaultCanvasWidth, wrap), {}};
  ArtParser parser(rendering.canvas, rendering.losses);
  std::uint64_t read = 0;
  std::uint64_t unchanged = 0;  // the bytes read since the canvas last changed
  // Says that the data left is not read.
  const auto stopReading = [&] {
    rendering.losses.stoppedAfter = static_cast<std::int64_t>(read);
    rendering.losses.unchangedAtStop =
        unchanged >= limits.unchanged ? static_cast<std::int64_t>(unchanged) : 0;
  };
  for (std::string_view block = file.nextBlock(); !block.empty(); block = file.nextBlock()) {
    if (unchanged >= limits.unchanged || read >= limits.total) {
      stopReading();
      break;
    }
    const std::string_view taken = block.substr(0, limits.total - read);
    const std::uint64_t changesBefore = rendering.canvas.changes();
    parser.read(taken);
    read += taken.size();
    unchanged = rendering.canvas.changes() == changesBefore ? unchanged + taken.size() : 0;
    if (taken.size() < block.size()) {
      stopReading();
      break;
    }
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
  try {
    if (options.help || options.version) {
      emit(out, options.help ? kHelp : "tavik-prepare " TAVIK_VERSION "\n");
      return kPreparedExit;
    }
    const std::string& picture = options.operands[0];
    const std::string directory = options.operands.size() > 1 ? options.operands[1] : "";
    const Rendering rendering = renderPicture(picture, options.wrap);
    if (rendering.losses.any()) {
      err << "tavik-prepare: " << shown(picture) << ": " << lossesText(rendering.losses) << '\n';
    }
    const std::string stem = pageStem(picture);
    warnOfBoardCodes(rendering.canvas, picture, stem, err);
    // tavik refuses such a path as a bad file name, or skips the blanks it
    // starts with; the pages' names are safe already.
    if (!directory.empty() && (isBadFileName(directory) || directory.front() == ' ')) {
      err << "tavik-prepare: " << shown(directory)
          << ": tavik cannot take the pages' paths in this directory; convert them from within "
             "it\n";
    }
    const int pages = pageCount(rendering.canvas);
    for (int page = 1; page <= pages; ++page) {
      const std::string path = pathIn(directory, pageFileName(stem, page));
      writeWholeFile(path, pageText(rendering.canvas, page));
      emit(out, path + '\n');
    }
  } catch (const FileFailure& failure) {
    err << "tavik-prepare: " << shown(failure.path) << ": " << failure.reason << '\n';
    return kFailureExit;
  }
  return kPreparedExit;
}

}  // namespace tavik
