#pragma once
// Sequential text files under file numbers 1 to 255, read and written a line at
// a time. Bytes pass through unchanged; every failure stops the run.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "services/fatal_stop.h"

namespace tavik {

// The file numbers the program uses.
inline constexpr int kWorkFileNumber = 1;
inline constexpr int kSourceFileNumber = 2;
inline constexpr int kDisplayFileNumber = 5;

// The open files of a run. main owns the one instance and passes it by reference.
//
// Names: "/" separates directories; each component is first looked up with its
// exact spelling, then, failing that, as the first entry of its directory (in
// byte order) that equals it with ASCII letters compared without case. A file
// written over keeps its own spelling; a new file gets the name as given.
//
// Lines: a CR ends a line, and a LF right after it belongs to that line end; a
// LF is an ordinary character of the line, and so is a CR right after it; NUL
// bytes are dropped; the byte 0x1A ends the data of the file for good.
class TextFiles {
 public:
  TextFiles();
  // Closes what is still open, as closeAllFilesQuietly does.
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Opens an existing file; reading starts at its first byte.
  // Stops: "Bad file name or number", "File already open", "Bad file name",
  // "Path not found", "Permission denied", "Path/File access error", "File not found".
  void openForReading(std::string_view name, int fileNumber, CallSite site = CallSite::here());

  // Whether a symbolic link at the name's last component is followed. A file
  // of a fixed name in a shared directory is refused there: a link someone left
  // under that name must not lead the write to a file of theirs.
  enum class LastLink { kFollow, kRefuse };

  // Creates the file, or empties an existing one; writing starts at its beginning.
  // Stops: as openForReading, with "Too many files" where no file can be made,
  // "File already open" when the same file is open under any number, and
  // "Path/File access error" for a refused link, before anything is changed.
  void openForWriting(std::string_view name, int fileNumber, LastLink lastLink = LastLink::kFollow,
                      CallSite site = CallSite::here());

  // True when no further byte can be read; consumes nothing.
  // Stops: "Bad file name or number" (not open), "Bad file mode" (open for writing).
  bool atEndOfFile(int fileNumber, CallSite site = CallSite::here());

  // The next line, without its line end.
  // Stops: "Input past end of file" at the end of the data or on a file open for
  // writing; "Illegal function call" for a line of 32767 bytes or more; "Out of
  // string space" when memory runs out; "Permission denied" or "Path/File access
  // error" when the system refuses the read (atEndOfFile likewise).
  std::string readLine(int fileNumber, CallSite site = CallSite::here());
  // The same, into `line` (its old content replaced), whose memory is reused:
  // a reader of many lines allocates once.
  void readLine(int fileNumber, std::string& line, CallSite site = CallSite::here());
  // The next line as readLine reads it, as a view that stays valid until the
  // next operation on the file or on `spill`, followed in memory by at least
  // kLinePadding readable bytes: the read buffer's own bytes when the line lies
  // there whole and plain, else a copy in `spill`, whose memory is reused.
  // Stops as readLine does.
  static constexpr std::size_t kLinePadding = 32;
  std::string_view readLineInPlace(int fileNumber, std::string& spill,
                                   CallSite site = CallSite::here());
  // Passes over the next line exactly as readLine reads it (the same line ends,
  // end of the data and stops, the line limit included) without keeping it:
  // for a reader that only counts lines.
  void skipLine(int fileNumber, CallSite site = CallSite::here());
  // Passes over every line left, as skipLine does until atEndOfFile holds, and
  // returns how many: for the pass that only counts them. Stops as those do.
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

 private:
  struct OpenFile;
  // The framing of readLine: hands the bytes of the next line, NUL bytes left
  // out, to consume(bytes, length) in pieces.
  template <class Consume>
  void passLine(int fileNumber, CallSite site, Consume&& consume);
  std::array<std::unique_ptr<OpenFile>, 256> files_;
};

}  // namespace tavik
