#pragma once
// The table of a run's open files: sequential text files under file numbers
// (kFirstFileNumber to kLastFileNumber), read and written a line at a time.
// Bytes pass through unchanged; every failure stops the run.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "files/file_replacement.h"
#include "files/name_lookup.h"
#include "stops/fatal_stop.h"
#include "text/padded_text.h"

namespace tavik {

// The numbers a file can be open under.
inline constexpr int kFirstFileNumber = 1;
inline constexpr int kLastFileNumber = 255;

// The file numbers the program uses.
inline constexpr int kWorkFileNumber = 1;
inline constexpr int kSourceFileNumber = 2;
inline constexpr int kDisplayFileNumber = 5;

// The open files of a run; main owns the one table. A name's components,
// "/" between them, are looked up as name_lookup.h says; only regular files
// are read and written; lines are framed as LineReader frames them.
class TextFiles {
 public:
  TextFiles();
  ~TextFiles();  // closeAllFilesQuietly
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Opens an existing regular file, read from its first byte.
  // Stops: "Bad file name or number", "File already open", "Bad file name"
  // (of name.upper), "Path not found", "Permission denied", "Path/File access
  // error" (not a regular file), "Too many files", "File not found".
  void openForReading(TypedName name, int fileNumber, StopSite site);
  void openForReading(std::string_view name, int fileNumber, StopSite site) {
    openForReading(TypedName{name, name}, fileNumber, site);
  }
  // Opens `bytes` (which outlive the file) as a file named `name`, looked up
  // nowhere. Stops: "Bad file name or number", "File already open", "Bad file
  // name".
  void openForReading(TypedName name, std::string_view bytes, int fileNumber, StopSite site);

  // kWhole: written beside the file and put in its place whole at the close;
  // the old file stays where the close is not reached. kOver: written over
  // from the start under an exclusive lock, cut at the close.
  enum class Writing { kWhole, kOver };

  // Opens the file to be written from its start, never through a link at its
  // last component; kOver waits up to ten seconds for another process's lock.
  // Stops, before anything changes: as openForReading; "File already open"
  // (the same file under any number); "Path/File access error" (a link, not
  // a regular file, or kOver on a file with other names); "Permission
  // denied" (the lock's wait ran out).
  void openForWriting(std::string_view name, int fileNumber, Writing writing, StopSite site);

  // The next line without its line end, padded, valid until the next call on
  // the file or on `spill` (which holds a line the buffer does not).
  // Stops: "Bad file name or number"; "Input past end of file" (end of the
  // data, or a file being written); "Illegal function call" (a line of 32767
  // bytes or more); "Permission denied", "Path/File access error" (the read
  // refused).
  PaddedText readLine(int fileNumber, PaddedBuffer& spill, StopSite site);
  // Skips up to `most` of the next lines while they are empty, reading
  // nothing; returns how many (it may stop before an empty one, left to
  // readLine). Stops: "Bad file name or number".
  std::size_t skipEmptyLines(int fileNumber, std::size_t most, StopSite site);
  // Skips every line left, framed and stopping as readLine, and returns how
  // many; the data goes to `check` too, where given.
  // Stops: as readLine; "Bad file mode" (a file being written).
  std::size_t countLines(int fileNumber, StopSite site, Utf8Check* check = nullptr);

  // Writes `text` (writeLine: then CR LF).
  // Stops: "Bad file mode" (a file being read); "Disk full" (the file closed).
  void writeText(int fileNumber, std::string_view text, StopSite site);
  void writeLine(int fileNumber, std::string_view text, StopSite site);

  // Flushes and closes the file; a number not open is skipped. closeAllFiles
  // closes every file, then stops with the first failure. Stops: "Disk full".
  void closeFile(int fileNumber, StopSite site);
  void closeAllFiles(StopSite site);

  // After a stop: flushes what it can of the files written over and closes
  // them; a file replaced whole is removed, the old one kept. Never stops.
  void closeAllFilesQuietly() noexcept;

  // Takes `fd` as standard output, which the run may neither read nor write
  // where it is a regular file.
  void setStandardOutput(int fd);
  bool standardOutputIsAFile() const { return standardOutput_.has_value(); }
  // Returns the path by which `name` read was found (empty where not found,
  // or written). A name that leads nowhere passes.
  // Stops: "File already open" where `name` leads to standard output's file.
  std::string refuseStandardOutputAt(TypedName name, Access access, StopSite site) const;
  std::string refuseStandardOutputAt(std::string_view name, Access access, StopSite site) const {
    return refuseStandardOutputAt(TypedName{name, name}, access, site);
  }

  bool isOpen(int fileNumber) const;
  // The path by which the file was found, each component as its directory
  // holds it; empty when the number is not open.
  std::string pathFound(int fileNumber) const;

 private:
  struct OpenFile;
  // The checks of a name and number before either open.
  void checkOpening(std::string_view name, int fileNumber, std::string_view activity,
                    StopSite site) const;
  // The open file under `fileNumber`; stops with "Bad file name or number".
  OpenFile& openFile(int fileNumber, StopSite site);
  std::array<std::unique_ptr<OpenFile>, kLastFileNumber + 1> files_;  // by number
  std::optional<FileIdentity> standardOutput_;
};

}  // namespace tavik
