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

// The open files of a run. main owns the one instance and passes it by reference.
//
// Names: "/" separates directories. Each component is looked up as typed,
// then as the program spells it, then as every entry of its directory that
// equals it with ASCII letters compared without case, in byte order; reading
// takes the first of these below which the rest of the path resolves. A file
// written over keeps its own spelling; a new file gets the name as spelled.
// Only regular files are read and written: a FIFO, a device or a socket under
// a name is refused before anything opens it. Lines are framed as LineReader
// frames them.
class TextFiles {
 public:
  TextFiles();
  // Closes what is still open, as closeAllFilesQuietly does.
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Opens an existing regular file; reading starts at its first byte.
  // Stops: "Bad file name or number", "File already open", "Bad file name"
  // (checked on the name as spelled), "Path not found", "Permission denied",
  // "Path/File access error" (also for anything but a regular file), "Too
  // many files" (no descriptor left), "File not found".
  void openForReading(TypedName name, int fileNumber, StopSite site);
  void openForReading(std::string_view name, int fileNumber, StopSite site) {
    openForReading(TypedName{name, name}, fileNumber, site);
  }
  // Opens `bytes`, which must outlive the file, as the file `name` would be
  // opened if it held them: the checks of the name and number apply, then
  // nothing is looked up.
  // Stops: "Bad file name or number", "File already open", "Bad file name".
  void openForReading(TypedName name, std::string_view bytes, int fileNumber, StopSite site);

  // How a file is written. kWhole: to a new file beside it, which the close
  // puts in its place in one step, so that the name holds the old file or the
  // new one, whole, whatever happens meanwhile; a file that is not closed
  // whole (a stop, a full disk) is removed, and the old one stays as it was.
  // kOver: over from its beginning under the file's exclusive lock, and cut
  // to the bytes written at the close, for a file that runs in one directory
  // share and take turns at; it must have no other name (hard link), which
  // the writing would change too.
  enum class Writing { kWhole, kOver };

  // Opens the file to be written as `writing` says; writing starts at its
  // beginning. A symbolic link at the name's last component is never
  // followed: the directory may be shared, and a link someone left under the
  // name must not lead the write to a file of theirs. Written over, the file
  // is held under an exclusive lock until it is closed: a run waits up to ten
  // seconds for another process to let go of its lock on the file.
  // Stops: as openForReading, with "Too many files" where no file can be made,
  // "File already open" when the same file is open under any number,
  // "Path/File access error" for a link, for anything but a regular file and
  // for a file written over that has other names, and "Permission denied"
  // when the wait for the lock runs out, each before anything is changed.
  void openForWriting(std::string_view name, int fileNumber, Writing writing, StopSite site);

  // The next line, without its line end, as a view followed by padding, valid
  // until the next operation on the file or on `spill`: the read buffer's own
  // bytes when the line lies there whole, as nearly every line does, else a
  // copy in `spill`.
  // Stops: "Bad file name or number" (not open); "Input past end of file" at
  // the end of the data or on a file open for writing; "Illegal function call"
  // for a line of 32767 bytes or more; "Permission denied" or "Path/File
  // access error" when the system refuses the read.
  PaddedText readLine(int fileNumber, PaddedBuffer& spill, StopSite site);
  // Passes over up to `most` of the next lines while they are empty, as
  // readLine would frame them, and returns how many: 0 when the next line is
  // not empty, and it may stop early before an empty one too, which is then
  // readLine's. Reads nothing from the file; a file open for writing has no
  // lines to pass.
  // Stops: "Bad file name or number" (not open).
  std::size_t skipEmptyLines(int fileNumber, std::size_t most, StopSite site);
  // Passes over every line left, each framed as readLine frames it (the same
  // line ends, end of the data and stops, the line limit included), and
  // returns how many: for the pass that only counts them. The data passed
  // over goes to `check` too, where one is given.
  // Stops: as readLine, with "Bad file mode" on a file open for writing.
  std::size_t countLines(int fileNumber, StopSite site, Utf8Check* check = nullptr);

  // Writes the bytes of `text` (writeLine: then CR LF).
  // Stops: "Bad file mode" on a file open for reading; "Disk full" when the disk
  // takes fewer bytes than were written (the file is closed first).
  void writeText(int fileNumber, std::string_view text, StopSite site);
  void writeLine(int fileNumber, std::string_view text, StopSite site);

  // Flushes and closes the file; a number that is not open is passed over.
  // Stops: "Disk full" when the last bytes do not reach the disk (closeAllFiles
  // closes every file first, then reports the first failure).
  void closeFile(int fileNumber, StopSite site);
  void closeAllFiles(StopSite site);

  // For the end of a run that has already stopped: flushes what it can of
  // the files written over and closes them; a file being replaced whole is
  // removed, and the old one stays as it was. Never stops.
  void closeAllFilesQuietly() noexcept;

  // Takes `fd` as the run's standard output. Where it is a regular file, the
  // run must neither read nor write that file: what the console prints would
  // go into it (refuseStandardOutputAt).
  void setStandardOutput(int fd);
  bool standardOutputIsAFile() const { return standardOutput_.has_value(); }
  // Stops with "File already open" when `name` leads to the file that is
  // standard output: read (the picture's way, its spellings tried) or written
  // (the entry a write takes; a link is not followed). A name that leads
  // nowhere, or nowhere that can be looked at, passes: the open says why
  // later. Returns the path by which a name read was found, empty where it
  // was not.
  std::string refuseStandardOutputAt(TypedName name, Access access, StopSite site) const;
  std::string refuseStandardOutputAt(std::string_view name, Access access, StopSite site) const {
    return refuseStandardOutputAt(TypedName{name, name}, access, site);
  }

  bool isOpen(int fileNumber) const;
  // The path by which the open file `fileNumber` was found, each component
  // spelled as its directory holds it; empty when the number is not open.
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
