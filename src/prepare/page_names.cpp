#include "prepare/page_names.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/file_names.h"
#include "prepare/canvas.h"

namespace tavik {

namespace {

std::string_view fileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Where the last extension of `name` starts: its dot; npos without one. A
// name's first dot starts no extension (".hidden").
std::size_t extensionAt(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 ? dot : std::string_view::npos;
}

// `text` holding only what tavik takes in a name: every other byte as "_",
// and, where it starts a name, each space it starts with and a first dot;
// letters in upper case.
std::string spelledForTavik(std::string_view text, bool leading) {
  std::string spelled(text);
  // tavik skips the blanks a name starts with, which would name another file.
  const std::size_t leadingSpaces =
      leading ? std::min(spelled.find_first_not_of(' '), spelled.size()) : 0;
  for (std::size_t index = 0, skip = 0; index < spelled.size(); index += skip) {
    const std::size_t control = terminalControlAt(spelled, index, skip);
    for (std::size_t at = index; at < index + skip; ++at) {
      const auto byte = static_cast<unsigned char>(spelled[at]);
      const bool kept = control == 0 && isNameByte(byte) && at >= leadingSpaces;
      spelled[at] = kept ? toAsciiUpper(spelled[at]) : '_';
    }
  }
  if (leading && spelled.starts_with('.')) spelled[0] = '_';
  return spelled;
}

constexpr std::size_t digitsOf(int number) {
  std::size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// The longest page name beyond its stem: "-P", the most digits a page number
// of the canvas can have, ".ANS".
constexpr std::size_t kLongestPageSuffix = std::string_view("-P").size() +
                                           digitsOf((kCanvasRows + kGridRows - 1) / kGridRows) +
                                           std::string_view(".ANS").size();

}  // namespace

std::string pageStem(std::string_view picturePath) {
  const std::string_view name = fileNameOf(picturePath);
  return spelledForTavik(name.substr(0, extensionAt(name)), true);
}

std::string extensionSuffix(std::string_view picturePath) {
  const std::string_view name = fileNameOf(picturePath);
  const std::size_t dot = extensionAt(name);
  if (dot == std::string_view::npos) return "_2";
  // In steps: g++ 12 misjudges "_" + a new string as an overlapping copy.
  std::string suffix = "_";
  suffix += spelledForTavik(name.substr(dot + 1), false);
  return suffix;
}

std::size_t longestStem(std::size_t nameMax) {
  return nameMax > kLongestPageSuffix ? nameMax - kLongestPageSuffix : 1;
}

std::string fittedStem(std::string_view stem, std::string_view suffix, std::size_t limit) {
  std::size_t length = stem.size();
  if (length + suffix.size() > limit) {
    length = limit > suffix.size() ? limit - suffix.size() : 0;
    // Not inside a character of UTF-8: its continuation bytes go with it.
    for (int back = 0; back < 3 && length > 0 && length < stem.size() &&
                       (static_cast<unsigned char>(stem[length]) & 0xC0) == 0x80;
         ++back) {
      --length;
    }
  }
  return std::string(stem.substr(0, length)) + std::string(suffix);
}

std::string pageFileName(std::string_view stem, int page) {
  return std::string(stem) + (page < 10 ? "-P0" : "-P") + std::to_string(page) + ".ANS";
}

int mostPages() { return (kCanvasRows + kGridRows - 1) / kGridRows; }

std::optional<PageNameParts> pageNameParts(std::string_view name) {
  constexpr std::size_t kExtension = std::string_view(".ANS").size();
  if (name.size() < kExtension) return std::nullopt;
  const std::string_view extension = name.substr(name.size() - kExtension);
  const bool display = equalIgnoringAsciiCase(extension, ".BBS");
  if (!display && !equalIgnoringAsciiCase(extension, ".ANS")) return std::nullopt;
  const std::string_view rest = name.substr(0, name.size() - kExtension);
  const std::size_t mark = rest.rfind('-');
  if (mark == std::string_view::npos || mark == 0 || mark + 2 >= rest.size() ||
      toAsciiUpper(rest[mark + 1]) != 'P') {
    return std::nullopt;
  }
  const std::string_view digits = rest.substr(mark + 2);
  if (digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int page = 0;
  for (const char digit : digits) page = page * 10 + (digit - '0');
  // Exactly as pageFileName spells the number.
  if (page < 1 || page > mostPages() || (digits.size() == 3) != (page >= 100) ||
      digits.size() < 2) {
    return std::nullopt;
  }
  return PageNameParts{rest.substr(0, mark), page, display};
}

std::string pathIn(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace tavik
