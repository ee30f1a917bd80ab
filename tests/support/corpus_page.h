#pragma once
// The pages of the corpus of real art laid out as positioned pages
// (../shared/corpus beside the repository), with the grid each page shows:
// read from the page's JSON file, whose values are plain strings, numbers and
// arrays of strings.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// The corpus beside the source directory `sourceDir`, if it is there.
inline std::optional<std::filesystem::path> corpusDir(const std::filesystem::path& sourceDir) {
  const std::filesystem::path corpus = sourceDir / ".." / "shared" / "corpus";
  if (!std::filesystem::is_directory(corpus / "real") ||
      !std::filesystem::is_directory(corpus / "positioned")) {
    return std::nullopt;
  }
  return corpus;
}

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CorpusPage {
  std::string source;  // the real file's name
  int page = 0;
  int pages = 0;
  // Per row, 79 glyph bytes, and one colour number a cell.
  std::vector<std::string> glyphs;
  std::vector<std::vector<int>> foreground, background;
};

namespace json {

// Where the value of `key` starts in `text`.
inline std::size_t valueAt(std::string_view text, std::string_view key) {
  // In steps: g++ 12 misjudges "\"" + a new string as an overlapping copy.
  std::string quoted = "\"";
  quoted += key;
  quoted += '"';
  std::size_t at = text.find(quoted);
  if (at == std::string_view::npos) throw std::runtime_error("no key " + quoted);
  at = text.find(':', at + quoted.size());
  return text.find_first_not_of(" \t\r\n", at + 1);
}

// The string that starts at `at` (a quote), without escapes; `at` moves past it.
inline std::string stringAt(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('"', at + 1);
  std::string value(text.substr(at + 1, end - at - 1));
  at = end + 1;
  return value;
}

inline std::string stringValue(std::string_view text, std::string_view key) {
  std::size_t at = valueAt(text, key);
  return stringAt(text, at);
}

inline int numberValue(std::string_view text, std::string_view key) {
  return std::stoi(std::string(text.substr(valueAt(text, key), 12)));
}

inline std::vector<std::string> stringsValue(std::string_view text, std::string_view key) {
  std::vector<std::string> values;
  std::size_t at = valueAt(text, key) + 1;
  for (at = text.find_first_of("\"]", at); text[at] == '"'; at = text.find_first_of("\"]", at)) {
    values.push_back(stringAt(text, at));
  }
  return values;
}

}  // namespace json

inline int hexDigitValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The page whose JSON file is `path`.
inline CorpusPage readCorpusPage(const std::filesystem::path& path) {
  const std::string text = fileBytes(path);
  CorpusPage page;
  page.source = json::stringValue(text, "source");
  page.page = json::numberValue(text, "page");
  page.pages = json::numberValue(text, "pages");
  for (const std::string& hex : json::stringsValue(text, "glyphs")) {
    std::string glyphs;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
      glyphs += static_cast<char>(hexDigitValue(hex[at]) * 16 + hexDigitValue(hex[at + 1]));
    }
    page.glyphs.push_back(glyphs);
  }
  using Plane = std::pair<const char*, std::vector<std::vector<int>>*>;
  for (const auto& [key, rows] : {Plane{"fg", &page.foreground}, Plane{"bg", &page.background}}) {
    for (const std::string& digits : json::stringsValue(text, key)) {
      std::vector<int>& row = rows->emplace_back();
      for (const char digit : digits) row.push_back(hexDigitValue(digit));
    }
  }
  return page;
}

}  // namespace tavik
