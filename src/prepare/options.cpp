#include "prepare/options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "common/ascii.h"
#include "common/file_names.h"
#include "prepare/page_names.h"
#include "prepare/picture_file.h"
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
    "name, a pipe too; - reads standard input) or a folder, which stands for every\n"
    "picture in it and below it, links to pictures within it too; the pages of\n"
    "FOLDER/sub/pic.ans go into DIRECTORY/sub. Prints the path of every page\n"
    "written, one a line.\n"
    "\n"
    "  --bbs                  also write each page's display file (NAME-P01.BBS ...),\n"
    "                         as tavik makes it, and print their paths instead\n"
    "  -t, --target-directory=DIRECTORY  write into DIRECTORY; every operand is then a\n"
    "                         SOURCE\n"
    "  --extensions=LIST      the pictures of a folder: names ending in one of LIST,\n"
    "                         in any letter case (default: ans,ice,asc,diz,nfo)\n"
    "  -j, --jobs=N           prepare N pictures at once (default: one for each\n"
    "                         processor); the output is the same for every N\n"
    "  --name=NAME            name the pages of the picture read from a pipe or -\n"
    "                         as those of a file NAME (default for -: stdin)\n"
    "  --delete               remove the pages and display files in the folders of a\n"
    "                         folder SOURCE that no picture makes any more (only\n"
    "                         pages of this program are ever removed)\n"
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

// The values that getopt_long returns for the options with no short form.
enum LongOnly : int { kBbs = 256, kDelete, kEncoding, kExtensions, kName, kWrap, kVersion };

constexpr char kShortOptions[] = "-:t:j:qh";
constexpr option kLongOptions[] = {
    {"bbs", no_argument, nullptr, kBbs},
    {"delete", no_argument, nullptr, kDelete},
    {"encoding", required_argument, nullptr, kEncoding},
    {"target-directory", required_argument, nullptr, 't'},
    {"extensions", required_argument, nullptr, kExtensions},
    {"jobs", required_argument, nullptr, 'j'},
    {"name", required_argument, nullptr, kName},
    {"quiet", no_argument, nullptr, 'q'},
    {"wrap", required_argument, nullptr, kWrap},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The long options whose names start with the name of `argument` ("--e=x"
// gives "e"), as "--name" each.
std::vector<std::string> longOptionsStartingAs(std::string_view argument) {
  std::string_view name = argument.substr(2);
  name = name.substr(0, name.find('='));
  std::vector<std::string> names;
  for (const option* candidate = kLongOptions; candidate->name != nullptr; ++candidate) {
    if (std::string_view(candidate->name).starts_with(name)) {
      names.push_back("--" + std::string(candidate->name));
    }
  }
  return names;
}

// What a refused option makes: `code` is what getopt_long left in optopt,
// `argument` the word it stopped at when that was a long option. The code
// of a long option given a value it does not take is its own; 0 is an
// unknown long option or one that several start as; any other code is an
// unknown short option.
std::string refusedOption(std::string_view argument, int code) {
  if (code != 0) {
    for (const option* known = kLongOptions; known->name != nullptr; ++known) {
      if (known->val == code) {
        return "--" + std::string(known->name) + " takes no value: " + quoted(argument);
      }
    }
    return "unknown option " + quoted(std::string{'-', static_cast<char>(code)});
  }
  const std::vector<std::string> names = longOptionsStartingAs(argument);
  if (names.size() > 1) {
    std::string text = "ambiguous option " + quoted(argument) + ":";
    for (const std::string& name : names) text += " " + name;
    return text;
  }
  return "unknown option " + quoted(argument);
}

// Blanks around a list item are the user's typing, never a part of a name.
std::string_view trimmed(std::string_view item) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t start = item.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return item.substr(start, item.find_last_not_of(kBlanks) + 1 - start);
}

// The extensions of `list`, lower case, each with its dot; none when an item
// is empty, holds a "/" (which no name ends in) or a "." after its first
// character (a picture's extension is what follows its last dot).
std::optional<std::vector<std::string>> extensionsIn(std::string_view list) {
  std::vector<std::string> extensions;
  while (true) {
    const std::size_t comma = list.find(',');
    std::string extension(trimmed(list.substr(0, comma)));
    if (extension.starts_with('.')) extension.erase(0, 1);
    if (extension.empty() || extension.find_first_of("./") != std::string::npos) {
      return std::nullopt;
    }
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    extensions.push_back("." + extension);
    if (comma == std::string_view::npos) return extensions;
    list.remove_prefix(comma + 1);
  }
}

// Gives the error a directory makes, or nothing when it will do. It is called for directories the
// user gave; the empty default in Options, which stands for the current directory, does not pass
// through here.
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

// A picture from a file has a name of its own: --name is for the one picture
// that has none, read from a pipe or from standard input.
std::optional<std::string> checkName(const Options& options) {
  if (!options.name) return std::nullopt;
  if (options.sources.size() > 1) {
    return "--name names the pages of one picture, read from a pipe or '-': " +
           std::to_string(options.sources.size()) + " sources given";
  }
  const std::string& source = options.sources.front();
  struct stat status {};
  if (source != kStandardInput &&
      (stat(source.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))) {
    return "--name names the pages of a picture read from a pipe or '-', which " + quoted(source) +
           " is not";
  }
  return std::nullopt;
}

enum class Value { kGiven, kMissing };

// The choice that `value` names among `choices` of the option --`name`,
// taken into `choice`; the usage error where it names none, which lists
// `names`.
template <class Choice>
std::optional<std::string> chosen(
    std::string_view value, Value given, std::string_view name, std::string_view names,
    std::initializer_list<std::pair<std::string_view, Choice>> choices, Choice& choice) {
  for (const auto& [word, meaning] : choices) {
    if (given == Value::kGiven && value == word) {
      choice = meaning;
      return std::nullopt;
    }
  }
  // Built in steps: g++ 12's release build misjudges "=" + ... as
  // overlapping copies.
  std::string option = "--";
  option += name;
  std::string error = option;
  error += " takes ";
  error += names;
  error += ": ";
  if (given == Value::kGiven) {
    option += '=';
    option += value;
  }
  return error + quoted(option);
}

// The option of getopt_long's `code` with its value `value` (empty when it
// is missing) taken into `options` and `target`; the usage error it makes,
// if any.
std::optional<std::string> takeOption(int code, std::string_view value, Value given,
                                      Options& options, std::optional<std::string>& target) {
  switch (code) {
    case 'h':
      options.help = true;
      break;
    case kVersion:
      options.version = true;
      break;
    case kBbs:
      options.displayFiles = true;
      break;
    case kDelete:
      options.deleteLeftovers = true;
      break;
    case 'q':
      options.quiet = true;
      break;
    case kWrap:
      return chosen(value, given, "wrap", "auto, immediate, dos or deferred",
                    {{"auto", WrapChoice::kAuto},
                     {"immediate", WrapChoice::kImmediate},
                     {"dos", WrapChoice::kImmediate},
                     {"deferred", WrapChoice::kDeferred}},
                    options.wrap);
    case kEncoding:
      return chosen(value, given, "encoding", "auto, cp437 or utf-8",
                    {{"auto", EncodingChoice::kAuto},
                     {"cp437", EncodingChoice::kCp437},
                     {"utf-8", EncodingChoice::kUtf8}},
                    options.encoding);
    case 'j': {
      const bool digits =
          !value.empty() && value.size() <= 4 &&
          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      options.jobs = digits ? std::stoi(std::string(value)) : 0;
      if (options.jobs < 1) {
        return "--jobs takes a number of pictures at once, 1 to 9999: " + quoted(value);
      }
      break;
    }
    case 't':
      if (given == Value::kMissing) return "--target-directory takes a DIRECTORY";
      target = std::string(value);
      break;
    case kName:
      if (given == Value::kMissing) return "--name takes a NAME";
      // The pages are named after the file name alone.
      if (pageStem(value).empty()) {
        return "--name takes a file name such as 'menu.ans': " + quoted(value);
      }
      options.name = std::string(value);
      break;
    case kExtensions: {
      std::optional<std::vector<std::string>> extensions = extensionsIn(value);
      if (!extensions) return "--extensions takes a list such as 'ans,asc': " + quoted(value);
      options.extensions = std::move(*extensions);
      break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> readOptions(const std::vector<std::string>& arguments,
                                       Options& options) {
  // getopt_long reads words it may not change, through pointers it may
  // reorder; its state is the process's, started afresh by optind 0.
  std::vector<std::string> words{"tavik-prepare"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  optind = 0;
  opterr = 0;

  std::optional<std::string> target;
  options.extensions = kPictureExtensions;
  // The leading "-" of the short options hands the operands over in their
  // place, as option 1, whatever POSIXLY_CORRECT says; ":" tells a missing
  // value from an unknown option.
  for (int code;
       (code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
    std::optional<std::string> error;
    if (code == 1) {
      options.sources.push_back(optarg);
    } else if (code == '?') {
      error = refusedOption(argv[optind - 1], optopt);
    } else if (code == ':') {
      error = takeOption(optopt, "", Value::kMissing, options, target);
    } else {
      error = takeOption(code, optarg == nullptr ? "" : optarg, Value::kGiven, options, target);
    }
    if (error) return error;
  }
  // After "--", every word is an operand.
  for (int index = optind; index < argc; ++index) options.sources.push_back(argv[index]);

  if (options.help || options.version) return std::nullopt;
  if (target) {
    if (std::optional<std::string> error = checkDirectory(*target)) return error;
    options.directory = *target;
    if (options.sources.empty()) return "no SOURCE given";
    return checkName(options);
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
  return checkName(options);
}

}  // namespace tavik
