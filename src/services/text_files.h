#pragma once
// The table of a run's open files: sequential text files under file numbers 1
// to 255, read and written a line at a time. Bytes pass through unchanged;
// every failure stops the run.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "services/byte_block.h"
#include "services/fatal_stop.h"
#include "services/name_lookup.h"

namespace tavik {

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
  void openForReading(TypedName name, int fileNumber, CallSite site = CallSite::here());
  void openForReading(std::string_view name, int fileNumber, CallSite site = CallSite::here()) {
    openForReading(TypedName{name, name}, fileNumber, site);
  }

  // Whether a symbolic link at the name's last component is followed. A file
  // of a fixed name in a shared directory is refused there: a link someone left
  // under that name must not lead the write to a file of theirs.
  enum class LastLink { kFollow, kRefuse };

  // Creates the file, or writes an existing one over from its beginning; the
  // close cuts it to the bytes written. The file is held under an exclusive
  // lock until it is closed: a run waits up to ten seconds for another
  // process to let go of its lock on the file.
  // Stops: as openForReading, with "Too many files" where no file can be made,
  // "File already open" when the same file is open under any number,
  // "Path/File access error" for a refused link and for anything but a
  // regular file, and "Permission denied" when the wait for the lock runs
  // out, each before anything is changed.
  void openForWriting(std::string_view name, int fileNumber, LastLink lastLink = LastLink::kFollow,
                      CallSite site = CallSite::here());

  // The next line, without its line end, as a view followed by padding, valid
  // until the next operation on the file or on `spill`: the read buffer's own
  // bytes when the line lies there whole, as nearly every line does, else a
  // copy in `spill`.
  // Stops: "Bad file name or number" (not open); "Input past end of file" at
  // the end of the data or on a file open for writing; "Illegal function call"
  // for a line of 32767 bytes or more; "Permission denied" or "Path/File
  // access error" when the system refuses the read.
  PaddedText readLine(int fileNumber, PaddedBuffer& spill, CallSite site = CallSite::here());
  // Passes over up to `most` of the next lines while they are empty, as
  // readLine would frame them, and returns how many: 0 when the next line is
  // not empty, and it may stop early before an empty one too, which is then
  // readLine's. Reads nothing from the file; a file open for writing has no
  // lines to pass.
  // Stops: "Bad file name or number" (not open).
  std::size_t passEmptyLines(int fileNumber, std::size_t most, CallSite site = CallSite::here());
  // Passes over every line left, each framed as readLine frames it (the same
  // line ends, end of the data and stops, the line limit included), and
  // returns how many: for the pass that only counts them.
  // Stops: as readLine, with "Bad file mode" on a file open for writing.
  std::size_t countLines(int fileNumber, CallSite site = CallSite::here());

  // Writes the bytes of `text` (writeLine: then CR LF).
  // Stops: "Bad file mode" on a file open for reading; "Disk full" when the disk
  // takes fewer bytes than were written (the file is closed first).
  void writeText(int fileNumber, std::string_view text, CallSite site = CallSite::here());
  void writeLine(int fileNumber, std::string_view text, CallSite site = CallSite::here());

  // Flushes and closes the file; a number that is not open is passed over.
  // Stops: "Disk full" when the last bytes do not reach the disk (closeAllFiles
  // closes every file first, then reports the first failure).
  void closeFile(int fileNumber, CallSite site = CallSite::here());
  void closeAllFiles(CallSite site = CallSite::here());

  // For the end of a run that has already stopped: flushes what it can and
  // closes every file; never stops.
  void closeAllFilesQuietly() noexcept;

  bool isOpen(int fileNumber) const;
  // The path by which the open file `fileNumber` was found, each component
  // spelled as its directory holds it; empty when the number is not open.
  std::string pathFound(int fileNumber) const;

 private:
  struct OpenFile;
  // The checks of a name and number before either open.
  void checkOpening(std::string_view name, int fileNumber, std::string_view activity,
                    CallSite site) const;
  // The open file under `fileNumber`; stops with "Bad file name or number".
  OpenFile& openFile(int fileNumber, CallSite site);
  std::array<std::unique_ptr<OpenFile>, 256> files_;
};

}  // namespace tavik
