#pragma once
// The files of tavik-prepare: a picture read in blocks, with what its SAUCE
// record says, and pages written whole. A file the system refuses throws
// FileFailure with the system's reason.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/file_replacement.h"

namespace tavik {

struct FileFailure {
  std::string path;
  std::string reason;  // the system's words, "No such file or directory"
};

// What a SAUCE record (the 128 bytes that end a file, from "SAUCE") says.
struct Sauce {
  int width = 0;         // columns of character art; 0 when it gives none
  int commentLines = 0;  // 64-byte lines of the "COMNT" block before the record
};
inline constexpr std::size_t kSauceSize = 128;
// The record in `tail` (the last 128 bytes of a file), if it is one.
bool readSauce(std::string_view tail, Sauce& sauce);

// A picture's data: its bytes up to the first 0x1A, or up to a SAUCE record
// (and its comments) that no 0x1A precedes. The SAUCE record is looked for in
// regular files only.
class PictureFile {
 public:
  // Opens `path` for reading and reads its SAUCE record.
  explicit PictureFile(const std::string& path);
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
  // The file opened, which no page may be (writeWholeFile).
  FileIdentity identity() const { return identity_; }

 private:
  [[noreturn]] void fail() const;

  std::string path_;
  int descriptor_ = -1;
  Sauce sauce_;
  FileIdentity identity_;
  std::uint64_t left_;  // bytes of the data not yet read, at most
  bool regular_ = false;
  std::uint64_t offset_ = 0;  // where nextBlock reads on
  std::string buffer_;
};

// Replaces `path` whole with a file that holds `bytes`: written to a new file
// beside it, which then takes its place in one step, keeping the old one's
// permission bits; the old file's other names (hard links) keep it. A reader
// or another run meets the old file or the new one, whole. Anything at `path`
// but a regular file (a symbolic link, a directory, a FIFO, a device), a file
// that may not be written and, where `picture` is given, that file itself are
// refused and left untouched. A file that cannot be written whole (a full
// disk, a file-size limit) leaves what stood at `path` as it was: FileFailure
// then says why.
void writeWholeFile(const std::string& path, std::string_view bytes,
                    const FileIdentity* picture = nullptr);

}  // namespace tavik
