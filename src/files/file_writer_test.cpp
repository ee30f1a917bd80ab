#include "files/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/scratch_dir.h"
#include "support/test_site.h"

namespace tavik {
namespace {

// How a test writes `name`: over from its start, or whole, with what stands
// there now replaced.
enum class Way { kOver, kWhole };

std::unique_ptr<FileWriter> writerOf(const std::string& name, Way way) {
  if (way == Way::kOver) {
    return std::make_unique<FileWriter>(open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666),
                                        name);
  }
  struct stat status {};
  const bool there = stat(name.c_str(), &status) == 0;
  return std::make_unique<FileWriter>(Descriptor(AT_FDCWD), name, there ? &status : nullptr, name);
}

TEST(FileWriter, WritesExactlyTheBytesGiven) {
  std::string everyByte;
  for (int byte = 0; byte <= 0xFF; ++byte) everyByte += static_cast<char>(byte);
  // More than the buffer holds, so that full buffers go out on their own.
  const std::string big(200000, 'z');
  for (const Way way : {Way::kOver, Way::kWhole}) {
    SCOPED_TRACE(way == Way::kOver ? "over" : "whole");
    ScratchDir dir;
    const auto writer = writerOf("OUT.BBS", way);
    writer->start(kTestSite);
    for (const std::string& text :
         {std::string("\r\nAB"), std::string(), std::string("C\r\n"), everyByte, big}) {
      EXPECT_TRUE(writer->write(text).message.empty());
    }
    EXPECT_TRUE(writer->finish().message.empty());
    EXPECT_EQ(dir.read("OUT.BBS"), "\r\nABC\r\n" + everyByte + big);
  }
}

// What stood under the name is gone at the close: cut to the bytes written,
// or replaced by the new file.
TEST(FileWriter, LeavesOnlyTheBytesWritten) {
  for (const Way way : {Way::kOver, Way::kWhole}) {
    for (const std::string& written : {std::string(), std::string("new")}) {
      SCOPED_TRACE((way == Way::kOver ? "over, " : "whole, ") + written);
      ScratchDir dir;
      dir.write("EDIT1.TMP", "old content");
      const auto writer = writerOf("EDIT1.TMP", way);
      writer->start(kTestSite);
      EXPECT_TRUE(writer->write(written).message.empty());
      EXPECT_TRUE(writer->finish().message.empty());
      EXPECT_EQ(dir.read("EDIT1.TMP"), written);
    }
  }
}

}  // namespace
}  // namespace tavik
