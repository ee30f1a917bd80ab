#include "files/name_lookup.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace tavik {
namespace {

// The first line of the file `opened` found (up to its CR), or what refused it.
std::string firstLineOf(const OpenedFile& opened) {
  if (opened.refusal) return "refused: error " + std::to_string(opened.refusal->error);
  char bytes[64];
  const ssize_t got = pread(opened.fd.get(), bytes, sizeof bytes, 0);
  const std::string text(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
  return text.substr(0, text.find('\r'));
}

// The name as typed and in upper case.
TypedName typedAs(const std::string& typed, std::string& upper) {
  upper = typed;
  for (char& letter : upper) letter = static_cast<char>(std::toupper(letter));
  return {typed, upper};
}

TEST(NameLookup, FindsNamesWithoutLetterCase) {
  ScratchDir dir;
  dir.write("PIC.ANS", "upper\r\n");
  dir.write("lower.ans", "lower\r\n");
  dir.write("Art/Sub/Deep.Ans", "deep\r\n");
  dir.write("ab.txt", "ab\r\n");
  dir.write("AB.TXT", "AB\r\n");
  dir.write("Ab.txt", "Ab\r\n");
  const struct {
    const char* name;
    std::string firstLine;
  } cases[] = {
      {"pic.ans", "upper"},
      {"LOWER.ANS", "lower"},
      {"ART/SUB/DEEP.ANS", "deep"},
      {"art//./sub/../Sub/deep.ans", "deep"},
      {"aB.TXT", "AB"},
      {"Ab.txt", "Ab"},
      {"ab.txt", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstLineOf(openRegularFile(TypedName{c.name, c.name}, Opening::kRead)), c.firstLine);
  }
  const std::string absolute = (dir.path() / "art/sub/deep.ans").string();
  const OpenedFile deep = openRegularFile(TypedName{absolute, absolute}, Opening::kRead);
  EXPECT_EQ(firstLineOf(deep), "deep");
  EXPECT_EQ(deep.location.path, (dir.path() / "Art/Sub/Deep.Ans").string());
}

// A component is tried as typed, then in upper case, then as each
// entry that equals it without case in byte order, going on to the next
// where the rest of the path does not resolve below it.
TEST(NameLookup, TakesTheFirstSpellingThatLeadsToTheFile) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "Art");
  std::filesystem::create_directories(dir.path() / "ART");
  dir.write("art/Pic.ans", "art Pic\r\n");
  dir.write("art/pic.ans", "art pic\r\n");
  dir.write("aRT/x/PIC.ANS", "aRT x\r\n");
  dir.write("aRt/x/y/PIC.ANS", "aRt x y\r\n");
  const struct {
    const char* typed;
    std::string firstLine;
    const char* found;
  } cases[] = {
      {"art/pic.ans", "art pic", "art/pic.ans"},
      {"art/Pic.ans", "art Pic", "art/Pic.ans"},
      {"Art/pic.ans", "art pic", "art/pic.ans"},
      {"ART/PIC.ANS", "art Pic", "art/Pic.ans"},
      {"art/x/pic.ans", "aRT x", "aRT/x/PIC.ANS"},
      {"art/X/Y/pic.ans", "aRt x y", "aRt/x/y/PIC.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string upper;
    const OpenedFile opened = openRegularFile(typedAs(c.typed, upper), Opening::kRead);
    EXPECT_EQ(firstLineOf(opened), c.firstLine);
    EXPECT_EQ(opened.location.path, c.found);
  }
  // Where nothing resolves, the refusal is the one the first candidates meet:
  // the file missing from a directory that is there, or a directory missing.
  std::string upper;
  const OpenedFile noFile = openRegularFile(typedAs("aRT/x/no.ans", upper), Opening::kRead);
  ASSERT_TRUE(noFile.refusal);
  EXPECT_EQ(noFile.refusal->error, ENOENT);
  EXPECT_EQ(noFile.refusal->part, PartOfName::kFile);
  const OpenedFile noDirectory = openRegularFile(typedAs("art/z/pic.ans", upper), Opening::kRead);
  ASSERT_TRUE(noDirectory.refusal);
  EXPECT_EQ(noDirectory.refusal->error, ENOENT);
  EXPECT_EQ(noDirectory.refusal->part, PartOfName::kDirectory);
}

// What is no regular file is refused before anything opens it, a FIFO without
// a writer included, and a file written never through a link at its name.
TEST(NameLookup, RefusesWhatIsNoRegularFile) {
  ScratchDir dir;
  dir.write("FILE.TXT", "x\r\n");
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  std::filesystem::create_directory(dir.path() / "DIR");
  std::filesystem::create_symlink("FILE.TXT", dir.path() / "LINK");
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "SOCKET");
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    const char* name;
    Opening opening;
    Refusal::Reason reason;
    std::string_view kind;  // kNotRegular
    int error;              // kSystem
  } cases[] = {
      {"FIFO", Opening::kRead, Refusal::Reason::kNotRegular, "a FIFO", 0},
      {"FIFO", Opening::kReplace, Refusal::Reason::kNotRegular, "a FIFO", 0},
      {"SOCKET", Opening::kWriteOver, Refusal::Reason::kNotRegular, "a socket", 0},
      {"/dev/null", Opening::kRead, Refusal::Reason::kNotRegular, "a character device", 0},
      {"DIR", Opening::kRead, Refusal::Reason::kSystem, {}, EISDIR},
      {"LINK", Opening::kReplace, Refusal::Reason::kLink, {}, 0},
      {"LINK", Opening::kWriteOver, Refusal::Reason::kLink, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedFile opened = openRegularFile(TypedName{c.name, c.name}, c.opening);
    ASSERT_TRUE(opened.refusal);
    EXPECT_EQ(opened.refusal->reason, c.reason);
    EXPECT_EQ(opened.refusal->kind, c.kind);
    EXPECT_EQ(opened.refusal->error, c.error);
    EXPECT_EQ(opened.fd.get(), -1);
  }
  close(listening);
  // Read, a link is followed; a file to replace need not be there yet.
  EXPECT_EQ(firstLineOf(openRegularFile(TypedName{"LINK", "LINK"}, Opening::kRead)), "x");
  const OpenedFile missing = openRegularFile(TypedName{"NEW.BBS", "NEW.BBS"}, Opening::kReplace);
  EXPECT_FALSE(missing.refusal);
  EXPECT_EQ(missing.fd.get(), -1);
  EXPECT_EQ(missing.location.entry, "NEW.BBS");
  EXPECT_FALSE(dir.exists("NEW.BBS"));
}

}  // namespace
}  // namespace tavik
