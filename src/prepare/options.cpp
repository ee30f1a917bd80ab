#include "prepare/options.h"

#include <algorithm>
#include <cctype>

#include "common/ascii.h"
#include "common/file_names.h"
#include "prepare/sources.h"

namespace tavik {

const std::string_view kHelp =
    "Usage: tavik-prepare [OPTION]... SOURCE [DIRECTORY]\n"
    "  or:  tavik-prepare [OPTION]... -t DIRECTORY SOURCE...\n"
    "Renders ANSI art as art viewers do and writes each picture as positioned pages\n"
    "of 23 rows that tavik converts as the art looks: NAME-P01.ANS, NAME-P02.ANS, ...\n"
    "in DIRECTORY (default: the current directory, made when missing), where NAME is\n"
    "the picture's file name without its last extension, in upper case, with \"_\"\n"
    "for each character that tavik refuses in a name. A SOURCE is a picture (any\n"
    "name, a pipe too) or a folder, which stands for every picture in it and below\n"
    "it; the pages of FOLDER/sub/pic.ans go into DIRECTORY/sub. Prints the path of\n"
    "every page written, one a line.\n"
    "\n"
    "  --bbs                  also write each page's display file (NAME-P01.BBS ...),\n"
    "                         as tavik makes it, and print their paths instead\n"
    "  -t, --target-directory=DIRECTORY  write into DIRECTORY; every operand is then a\n"
    "                         SOURCE\n"
    "  --extensions=LIST      the pictures of a folder: names ending in one of LIST,\n"
    "                         in any letter case (default: ans,ice,asc,diz,nfo)\n"
    "  -j, --jobs=N           prepare N pictures at once (default: one for each\n"
    "                         processor); the output is the same for every N\n"
    "  -q, --quiet            report errors only\n"
    "  --wrap=auto            a glyph in the last column moves the cursor to the next\n"
    "                         row at once, as art viewers, editors and the DOS console\n"
    "                         do, unless the picture's full rows end in line ends, as\n"
    "                         art made on a terminal emulator does (the default)\n"
    "  --wrap=immediate       always at once (--wrap=dos is another name for it)\n"
    "  --wrap=deferred        the move waits for the next glyph, as terminal emulators\n"
    "                         do\n"
    "  --encoding=auto        read a picture as UTF-8 when its data is valid UTF-8 that\n"
    "                         holds a character past ASCII, as code page 437 otherwise\n"
    "                         (the default)\n"
    "  --encoding=cp437       always as code page 437, a glyph each byte\n"
    "  --encoding=utf-8       always as UTF-8\n"
    "  -h, --help             show this text and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Exit status: 0 when every picture is prepared, 1 when one could not be read or\n"
    "written (the others are still done), 2 for a usage error.\n";

namespace {

// `text` between quotes, as appendShownName shows it.
std::string quoted(std::string_view text) {
  std::string shown = "'";
  appendShownName(shown, text);
  return shown + "'";
}

// The value of an option that takes one: "--name=VALUE", "--name VALUE",
// "-xVALUE" or "-x VALUE". False when `argument` is not that option.
bool valueOf(const std::vector<std::string>& arguments, std::size_t& index,
             std::string_view longName, std::string_view shortName,
             std::optional<std::string>& value, bool& missing) {
  const std::string_view argument = arguments[index];
  std::string_view rest;
  if (!longName.empty() && argument.starts_with(longName)) {
    rest = argument.substr(longName.size());
    if (!rest.empty() && rest.front() != '=') return false;
    if (!rest.empty()) {
      value = std::string(rest.substr(1));
      return true;
    }
  } else if (!shortName.empty() && argument.starts_with(shortName)) {
    rest = argument.substr(shortName.size());
    if (!rest.empty()) {
      value = std::string(rest);
      return true;
    }
  } else {
    return false;
  }
  if (index + 1 >= arguments.size()) {
    missing = true;
    return true;
  }
  value = arguments[++index];
  return true;
}

std::optional<std::vector<std::string>> extensionsIn(std::string_view list) {
  std::vector<std::string> extensions;
  while (true) {
    const std::size_t comma = list.find(',');
    std::string extension(list.substr(0, comma));
    if (extension.starts_with('.')) extension.erase(0, 1);
    if (extension.empty() || extension.find('.') != std::string::npos) return std::nullopt;
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    extensions.push_back("." + extension);
    if (comma == std::string_view::npos) return extensions;
    list.remove_prefix(comma + 1);
  }
}

std::optional<std::string> checkDirectory(std::string_view directory) {
  if (directory.empty()) return "an empty DIRECTORY: give '.' for the current directory";
  // The list of pages holds the paths as they are, for the commands it is
  // piped into; shown escaped, they would name files that do not exist.
  if (holdsTerminalControls(directory)) {
    return "DIRECTORY holds control characters, which the list of pages cannot show: " +
           quoted(directory);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> readOptions(const std::vector<std::string>& arguments,
                                       Options& options) {
  bool optionsEnded = false;
  std::optional<std::string> target;
  options.extensions = kPictureExtensions;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    std::optional<std::string> value;
    bool missing = false;
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.sources.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--bbs") {
      options.displayFiles = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "--wrap=auto") {
      options.wrap = WrapChoice::kAuto;
    } else if (argument == "--wrap=immediate" || argument == "--wrap=dos") {
      options.wrap = WrapChoice::kImmediate;
    } else if (argument == "--wrap=deferred") {
      options.wrap = WrapChoice::kDeferred;
    } else if (argument.starts_with("--wrap")) {
      return "--wrap takes auto, immediate, dos or deferred: " + quoted(argument);
    } else if (argument == "--encoding=auto") {
      options.encoding = EncodingChoice::kAuto;
    } else if (argument == "--encoding=cp437") {
      options.encoding = EncodingChoice::kCp437;
    } else if (argument == "--encoding=utf-8") {
      options.encoding = EncodingChoice::kUtf8;
    } else if (argument.starts_with("--encoding")) {
      return "--encoding takes auto, cp437 or utf-8: " + quoted(argument);
    } else if (valueOf(arguments, index, "--jobs", "-j", value, missing)) {
      const std::string text = value.value_or("");
      const bool digits =
          !text.empty() && text.size() <= 4 &&
          std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
      options.jobs = digits ? std::stoi(text) : 0;
      if (missing || options.jobs < 1) {
        return "--jobs takes a number of pictures at once, 1 to 9999: " + quoted(text);
      }
    } else if (valueOf(arguments, index, "--target-directory", "-t", value, missing)) {
      if (missing) return "--target-directory takes a DIRECTORY";
      target = *value;
    } else if (valueOf(arguments, index, "--extensions", "", value, missing)) {
      const std::optional<std::vector<std::string>> extensions =
          missing ? std::nullopt : extensionsIn(*value);
      if (!extensions) {
        return "--extensions takes a list such as 'ans,asc': " + quoted(value.value_or(""));
      }
      options.extensions = *extensions;
    } else {
      return "unknown option " + quoted(argument);
    }
  }
  if (options.help || options.version) return std::nullopt;
  if (target) {
    if (std::optional<std::string> error = checkDirectory(*target)) return error;
    options.directory = *target;
    if (options.sources.empty()) return "no SOURCE given";
    return std::nullopt;
  }
  if (options.sources.empty()) return "no SOURCE given";
  if (options.sources.size() > 2) {
    return "too many arguments: " + quoted(options.sources[2]) +
           " (-t DIRECTORY takes several sources)";
  }
  if (options.sources.size() == 2) {
    options.directory = options.sources[1];
    options.sources.pop_back();
    if (std::optional<std::string> error = checkDirectory(options.directory)) return error;
  }
  return std::nullopt;
}

}  // namespace tavik
