#pragma once
// The pictures of tavik-prepare: read in blocks, with what their SAUCE
// record says. A file the system refuses throws FileFailure with the
// system's reason.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/sauce.h"
#include "files/file_replacement.h"

namespace tavik {

struct FileFailure {
  std::string path;
  std::string reason;  // the system's words, "No such file or directory"
};

// The path of standard input, as a lone "-" on a command line names it.
inline constexpr std::string_view kStandardInput = "-";

// A picture's data: its bytes up to the first 0x1A, or up to a SAUCE record
// (and its comments) that no 0x1A precedes. The SAUCE record is looked for in
// regular files only.
class PictureFile {
 public:
  // Opens `path` for reading (kStandardInput: standard input, read from where
  // it stands) and reads its SAUCE record. Where `expected` is given, the file
  // must be that regular file: another one at `path` is refused unread, and
  // nothing waits for a FIFO there.
  explicit PictureFile(const std::string& path,
                       const std::optional<FileIdentity>& expected = std::nullopt);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // The canvas width the picture asks for; 0 when it asks for none.
  int width() const { return sauce_.width; }
  // The next block of the data, valid until the next call; empty at its end.
  std::string_view nextBlock();
  // For a regular file, which can be read twice: hands the data that
  // nextBlock has not yet given, up to `most` bytes, to `take` in blocks,
  // until it returns false, without moving where nextBlock reads on; true.
  // False for any other file, handing nothing.
  bool readAhead(std::uint64_t most, const std::function<bool(std::string_view)>& take);
  // The file opened, a picture of the run, which no page may be.
  FileIdentity identity() const { return identity_; }
  // Whether it is a regular file, and then its size and permission bits.
  bool regular() const { return regular_; }
  std::uint64_t size() const { return size_; }
  mode_t mode() const { return mode_; }

 private:
  [[noreturn]] void fail() const;

  std::string path_;
  int descriptor_ = -1;
  Sauce sauce_;
  FileIdentity identity_;
  bool regular_ = false;
  std::uint64_t size_ = 0;
  mode_t mode_ = 0;
  std::uint64_t left_;        // bytes of the data not yet read, at most
  std::uint64_t offset_ = 0;  // where nextBlock reads on
  std::string buffer_;
};

}  // namespace tavik
