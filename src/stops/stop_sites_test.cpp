#include "stops/stop_sites.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "support/program.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The compiler has checked that the sites of kAllStopSites differ in their
// addresses. These tests see that those are all the program's sites: every
// one defined in stop_sites.h is in the list, none is made anywhere else in
// the program, and each is passed to a check somewhere.
TEST(StopSites, AreAllInTheListAndMadeNowhereElse) {
  const fs::path source = fs::path(sourceDir()) / "src";
  const std::string list = fileText(source / "stops" / "stop_sites.h");
  ASSERT_FALSE(list.empty()) << "no stop_sites.h under " << source;

  const std::regex defined(R"(StopSite\s+(k\w+)\s*\{)");
  const std::string listed(list.substr(list.find("kAllStopSites[]")));
  std::set<std::string> names;
  for (std::sregex_iterator at(list.begin(), list.end(), defined), end; at != end; ++at) {
    const std::string name = (*at)[1];
    names.insert(name);
    EXPECT_TRUE(std::regex_search(listed, std::regex("\\b" + name + ",")))
        << name << " is not in kAllStopSites";
  }
  EXPECT_EQ(names.size(), std::size(kAllStopSites));

  // A site made in place, or named and made, outside the list.
  const std::regex made(R"(StopSite\s*(\w+\s*)?(\{|\(|=)\s*\{?\s*")");
  std::string program;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    const fs::path& path = entry.path();
    const std::string file = path.filename().string();
    if (!entry.is_regular_file() || file.ends_with("_test.cpp") || file == "stop_sites.h" ||
        !(path.extension() == ".h" || path.extension() == ".cpp")) {
      continue;
    }
    const std::string text = fileText(path);
    EXPECT_FALSE(std::regex_search(text, made)) << path << " makes a stop site of its own";
    program += text;
  }
  // Each name is used as a whole word somewhere.
  const auto isWordByte = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (const std::string& name : names) {
    bool used = false;
    for (std::size_t at = program.find(name); at != std::string::npos && !used;
         at = program.find(name, at + 1)) {
      const std::size_t after = at + name.size();
      used = (at == 0 || !isWordByte(program[at - 1])) &&
             (after == program.size() || !isWordByte(program[after]));
    }
    EXPECT_TRUE(used) << name << " is passed to no check";
  }
}

}  // namespace
}  // namespace tavik
