#include "prepare/page_names.h"

#include <algorithm>

#include "services/ascii.h"
#include "services/file_names.h"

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

// `text` holding only what tavik takes in a name: every other byte, and each
// space it starts with when `leading`, as "_"; letters in upper case.
std::string spelledForTavik(std::string_view text, bool leading) {
  std::string spelled(text);
  // tavik skips the blanks a name starts with, which would name another file.
  const std::size_t leadingSpaces =
      leading ? std::min(spelled.find_first_not_of(' '), spelled.size()) : 0;
  for (std::size_t index = 0; index < spelled.size(); ++index) {
    const auto byte = static_cast<unsigned char>(spelled[index]);
    const bool kept = isNameByte(byte) && !isControlByte(byte) && index >= leadingSpaces;
    spelled[index] = kept ? toAsciiUpper(spelled[index]) : '_';
  }
  return spelled;
}

}  // namespace

std::string pageStem(std::string_view picturePath) {
  const std::string_view name = fileNameOf(picturePath);
  return spelledForTavik(name.substr(0, extensionAt(name)), true);
}

std::string stemWithExtension(std::string_view picturePath) {
  const std::string_view name = fileNameOf(picturePath);
  const std::size_t dot = extensionAt(name);
  if (dot == std::string_view::npos) return pageStem(picturePath) + "_2";
  return pageStem(picturePath) + "_" + spelledForTavik(name.substr(dot + 1), false);
}

std::string pageFileName(std::string_view stem, int page) {
  return std::string(stem) + (page < 10 ? "-P0" : "-P") + std::to_string(page) + ".ANS";
}

std::string pathIn(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace tavik
