#pragma once
// What the tests of whole runs of tavik share: the ways a run may end, the
// work file of a picture with one row of content, and a small picture for
// the tests where only the phase of a failure matters.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/program.h"
#include "support/work_file_text.h"

namespace tavik {

// "Hi" in yellow on row 2, and what the program makes of it.
inline const std::string kPicture = "\033[2;3H\033[1;33mHi\r\n";
inline const std::string kPictureRow = "@X07  @X0EHi@X07" + std::string(75, ' ') + "@X07";
inline const std::string kPictureWorkFile = workFileWith(2, kPictureRow);

// Whether `output` ends with the fatal report for `message`.
inline bool endsWithReport(const std::string& output, const std::string& message) {
  static const std::regex tail(" in module MORVENT  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  std::smatch match;
  if (!std::regex_search(output, match, tail)) return false;
  const std::string before = output.substr(0, static_cast<std::size_t>(match.position(0)));
  const std::string lead = "\r\n" + message;
  return before.size() >= lead.size() &&
         before.compare(before.size() - lead.size(), lead.size(), lead) == 0;
}

// Whether a run ended in one of its three ways: the usage text (exit 2),
// "Done." (exit 0) or a fatal report (exit 1).
inline ::testing::AssertionResult endedProperly(const ProgramResult& result) {
  static const std::regex report(
      "\r\n[A-Za-z/ ]+ in module MORVENT  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  const std::string& out = result.output;
  if (result.status == 0 && out.size() >= 7 && out.compare(out.size() - 7, 7, "Done.\r\n") == 0)
    return ::testing::AssertionSuccess();
  if (result.status == 1 && std::regex_search(out, report)) return ::testing::AssertionSuccess();
  if (result.status == 2 && out.find("Usage:  TAVIK <FILENAME.ANS>") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "exit status " << result.status << ", output ending \""
         << out.substr(out.size() > 120 ? out.size() - 120 : 0) << "\"";
}

}  // namespace tavik
