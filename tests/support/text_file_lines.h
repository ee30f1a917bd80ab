#pragma once
// The lines of a file as a run meets them, read through the table of open
// files: for the tests of the reader and of the table.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/stop_message.h"
#include "support/test_site.h"
#include "text/text_files.h"

namespace tavik {

// The next line as a string; its padding must be there to read.
inline std::string nextLine(TextFiles& files, int fileNumber, PaddedBuffer& spill) {
  const PaddedText line = files.readLine(fileNumber, spill, kTestSite);
  volatile char padding = 0;
  for (std::size_t index = 0; index < PaddedText::kPadding; ++index) {
    padding = static_cast<char>(padding ^ line.end()[index]);
  }
  return std::string(line.view());
}

// How the second reading meets empty lines: each read on its own, or runs of
// them passed over first, as a run reads them.
enum class EmptyLines { kRead, kPassed };

// Where the lines come from: the file, or its bytes read into memory first.
enum class LineSource { kFile, kMemory };

// Every line of `name` as a run meets them: counted, then read again into a
// buffer that starts out holding other text. A further read must meet the end
// of the data.
inline std::vector<std::string> readAllLines(TextFiles& files, const std::string& name,
                                             EmptyLines empty = EmptyLines::kRead,
                                             LineSource source = LineSource::kFile) {
  std::string bytes;
  if (source == LineSource::kMemory) {
    std::ifstream in(name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto open = [&] {
    if (source == LineSource::kMemory) {
      files.openForReading(TypedName{name, name}, bytes, kSourceFileNumber, kTestSite);
    } else {
      files.openForReading(name, kSourceFileNumber, kTestSite);
    }
  };
  open();
  const std::size_t count = files.countLines(kSourceFileNumber, kTestSite);
  files.closeFile(kSourceFileNumber, kTestSite);
  open();
  PaddedBuffer spill;
  spill.hold(std::string(1000, 'o'));
  std::vector<std::string> lines;
  while (lines.size() < count) {
    if (empty == EmptyLines::kPassed) {
      const std::size_t passed =
          files.skipEmptyLines(kSourceFileNumber, count - lines.size(), kTestSite);
      EXPECT_LE(passed, count - lines.size());
      lines.insert(lines.end(), passed, "");
      if (lines.size() >= count) break;
    }
    lines.push_back(nextLine(files, kSourceFileNumber, spill));
  }
  EXPECT_EQ(stopMessage([&] { files.readLine(kSourceFileNumber, spill, kTestSite); }),
            kInputPastEndOfFile);
  files.closeFile(kSourceFileNumber, kTestSite);
  return lines;
}

}  // namespace tavik
