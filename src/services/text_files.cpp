/*
 * Keeps a table of open text files, one slot per file number, and reports failures by stopping the
 * run. An open checks name and number, looks up the directory entry, opens it without blocking,
 * verifies what was opened and fills the slot last, so a stop on the way leaves the number free.
 * Reading and writing then reach the slot's LineReader or FileWriter through openFile. A close
 * moves the entry out of its slot before finishing it, so a failed close is not tried again.
 * Separately, the identity of standard output can be stored and names compared with it.
 */
#include "services/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "common/file_names.h"
#include "services/descriptor.h"
#include "services/file_errors.h"
#include "services/file_writer.h"
#include "services/line_reader.h"

namespace tavik {

namespace {

bool isFileNumber(int number) { return number >= kFirstFileNumber && number <= kLastFileNumber; }

}  // namespace

// A file of the table: read or written, never both.
struct TextFiles::OpenFile {
  std::string name;  // as the program opened it, for the explanation of a stop
  std::string path;  // as it was found: each component as its directory holds it
  // Device and inode identify the file whatever name led to it. Both are 0 for a file replaced
  // whole that did not exist at the open, which is why openForWriting compares paths as well.
  dev_t device;
  ino_t inode;
  // Once the entry is in the table, exactly one of reader and writer is set, and the methods tell
  // the file's mode by which one is not null.
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<FileWriter> writer;
};

// Defined here and not in the header, where OpenFile is only declared: destroying the table's
// unique_ptr elements needs the complete type.
TextFiles::TextFiles() = default;

TextFiles::~TextFiles() { closeAllFilesQuietly(); }

bool TextFiles::isOpen(int fileNumber) const {
  // The range test comes first, so a slot is looked at only for a number that isFileNumber
  // accepts.
  return isFileNumber(fileNumber) && files_[static_cast<std::size_t>(fileNumber)];
}

void TextFiles::openForReading(TypedName name, int fileNumber, CallSite site) {
  checkOpening(name.spelled, fileNumber, "reading", site);
  const Location location = locate(name, false, site);
  refuseOtherKinds(location, false, false, name.spelled, site);
  // Not blocking, so that a FIFO that came under the name after the check
  // cannot hold the open until someone writes to it.
  Descriptor fd(openat(location.directory.get(), location.entry.c_str(),
                       O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) openStop(errno, false, false, name.spelled, site);
  const struct stat status = regularFileStatus(fd.get(), false, name.spelled, site);
  auto file = std::make_unique<OpenFile>(OpenFile{std::string(name.spelled), location.path,
                                                  status.st_dev, status.st_ino, nullptr, nullptr});
  // The LineReader takes over the descriptor and closes it when destroyed, so closing a file open
  // for reading needs no more than dropping its entry.
  file->reader = std::make_unique<LineReader>(fd.release(), name.spelled);
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

void TextFiles::openForWriting(std::string_view name, int fileNumber, Writing writing,
                               CallSite site) {
  checkOpening(name, fileNumber, "writing", site);
  Location location = locate(TypedName{name, name}, true, site);
  refuseOtherKinds(location, true, true, name, site);
  const bool whole = writing == Writing::kWhole;
  // Not truncated on opening: the file may be one that is open already, whose
  // content must survive the refusal. A file replaced whole is opened only to
  // learn that it may be written and what it is. Not blocking, so that a FIFO
  // that came under the name after the check is refused at once instead of
  // waiting for a reader.
  Descriptor fd(openat(
      location.directory.get(), location.entry.c_str(),
      O_WRONLY | (whole ? 0 : O_CREAT) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666));
  const bool exists = fd.get() >= 0;
  // A missing entry is acceptable only for a file replaced whole, which is opened without O_CREAT.
  // The status below then stays all zero.
  if (!exists && !(whole && errno == ENOENT)) {
    // The directories are open already: a loop here is the refused link.
    if (errno == ELOOP) {
      fileStop(kPathFileAccessError, "writing", name,
               "a symbolic link stands under its name, and it is not followed", site);
    }
    // A write-only, non-blocking open of a FIFO that has no reader fails with ENXIO.
    if (errno == ENXIO) fileStop(kPathFileAccessError, "writing", name, notRegular("a FIFO"), site);
    openStop(errno, true, false, name, site);
  }
  struct stat status {};
  if (exists) {
    status = regularFileStatus(fd.get(), true, name, site);
    for (const auto& file : files_) {
      if (file && file->device == status.st_dev && file->inode == status.st_ino) {
        fileStop(kFileAlreadyOpen, "writing", name, "the same file is open as " + file->name, site);
      }
    }
    // Only writing into the existing file reaches its other names, so a file replaced whole is let
    // through.
    if (!whole && status.st_nlink > 1) {
      fileStop(kPathFileAccessError, "writing", name,
               "the file has other names (hard links), and writing it over would change them too",
               site);
    }
  }
  // A file replaced whole exists only once it is closed: another writer of
  // the same name is known by it.
  for (const auto& file : files_) {
    // Two opens of the same new name show the need: the first records device 0 and inode 0, the
    // second finds no file and skips the identity check, and only the equal path stops it.
    if (file && file->writer && file->path == location.path) {
      fileStop(kFileAlreadyOpen, "writing", name, "the same file is open as " + file->name, site);
    }
  }
  auto file = std::make_unique<OpenFile>(
      OpenFile{std::string(name), location.path, status.st_dev, status.st_ino, nullptr, nullptr});
  if (whole) {
    fd = Descriptor(-1);
    file->writer = std::make_unique<FileWriter>(std::move(location.directory), location.entry,
                                                exists ? &status : nullptr, name);
  } else {
    file->writer = std::make_unique<FileWriter>(fd.release(), name);
  }
  // Started before the slot is filled, so that a stop in here leaves the file number free.
  file->writer->start(site);
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

void TextFiles::setStandardOutput(int fd) {
  struct stat status;
  // Anything but a regular file, such as a terminal or a pipe, is not recorded, and
  // refuseStandardOutputAt then has nothing to compare with.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) standardOutput_ = identityOf(status);
}

// Returns the path found when reading; the result is empty when writing, and when there is nothing
// to compare or nothing is found. An empty or bad name is passed over here because checkOpening
// reports it at the open.
std::string TextFiles::refuseStandardOutputAt(TypedName name, bool writing, CallSite site) const {
  if (!standardOutput_ || name.spelled.empty() || isBadFileName(name.spelled)) return {};
  const std::optional<Location> location = locateQuietly(name, writing);
  struct stat status;
  // Links are treated as the opens treat them: reading follows a link at the last component, while
  // writing looks at the link itself.
  if (!location || fstatat(location->directory.get(), location->entry.c_str(), &status,
                           writing ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return {};
  }
  if (identityOf(status) == *standardOutput_) {
    StopContext context{activityOf(writing), std::string(name.spelled), 0, 0,
                        "standard output is this same file, and what the console prints would "
                        "go into it"};
    context.outputRefused = true;
    fatalStop(kFileAlreadyOpen, std::move(context), site);
  }
  return writing ? std::string() : location->path;
}

std::string TextFiles::pathFound(int fileNumber) const {
  return isOpen(fileNumber) ? files_[static_cast<std::size_t>(fileNumber)]->path : std::string();
}

// The order of the tests decides which stop is reported when several apply. Both opens index the
// table afterwards without testing the number again.
void TextFiles::checkOpening(std::string_view name, int fileNumber, std::string_view activity,
                             CallSite site) const {
  const auto stop = [&](std::string_view message, std::string what) {
    fileStop(message, activity, name, std::move(what), site);
  };
  if (!isFileNumber(fileNumber)) stop(kBadFileNameOrNumber, "no such file number");
  if (name.empty()) stop(kBadFileNameOrNumber, "an empty name");
  if (isOpen(fileNumber)) {
    stop(kFileAlreadyOpen,
         "its file number is taken by " + files_[static_cast<std::size_t>(fileNumber)]->name);
  }
  // "C:NAME" passes, while "AB:C" is refused because its colon is third.
  if (isBadFileName(name)) {
    stop(kBadFileName,
         "a name may hold no control character, none of \"+,;<=>[]|*?, and a colon only after "
         "a drive letter");
  }
}

TextFiles::OpenFile& TextFiles::openFile(int fileNumber, CallSite site) {
  if (!isOpen(fileNumber)) {
    fatalStop(kBadFileNameOrNumber, StopContext{{}, {}, 0, 0, "no file is open as that number"},
              site);
  }
  return *files_[static_cast<std::size_t>(fileNumber)];
}

PaddedText TextFiles::readLine(int fileNumber, PaddedBuffer& spill, CallSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (!file.reader || file.reader->dataEnded(site)) {
    fileStop(kInputPastEndOfFile, "reading", file.name,
             file.writer ? "the file is open for writing"
                         : "its data ended before the lines counted in it: the file changed",
             site);
  }
  spill.clear();
  // The test below is on the pointer, not the length: an empty line lying in the read buffer has
  // length 0 but non-null data, and only null data means that the line went to the spill.
  const std::string_view whole = file.reader->frameLine(&spill, site);
  // The read buffer's spare bytes after its end pad a line that lies in it.
  if (whole.data() != nullptr) return {whole.data(), whole.size()};
  return spill.pad();
}

std::size_t TextFiles::passEmptyLines(int fileNumber, std::size_t most, CallSite site) {
  OpenFile& file = openFile(fileNumber, site);
  return file.reader ? file.reader->passEmptyLines(most) : 0;
}

std::size_t TextFiles::countLines(int fileNumber, CallSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (!file.reader) fileStop(kBadFileMode, "reading", file.name, "it is open for writing", site);
  std::size_t count = 0;
  try {
    // For the lines "A", "" and "B", framing "A" makes the count 1, passing the empty line makes
    // it 2 and framing "B" makes it 3. If passEmptyLines stops early before an empty line,
    // frameLine takes that line, so it is still counted once.
    for (;;) {
      count += file.reader->passEmptyLines(~std::size_t{0});
      if (file.reader->dataEnded(site)) break;
      file.reader->frameLine(nullptr, site);
      ++count;
    }
  } catch (FatalStop& stop) {
    explain(stop, [count](StopContext& context) { context.line = count + 1; });
    throw;
  }
  return count;
}

void TextFiles::writeText(int fileNumber, std::string_view text, CallSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (!file.writer) fileStop(kBadFileMode, "writing", file.name, "it is open for reading", site);
  const Failure failure = file.writer->write(text);
  if (!failure.message.empty()) {
    // The file leaves the table before the stop, so nothing retries the write.
    const std::unique_ptr<OpenFile> failed =
        std::move(files_[static_cast<std::size_t>(fileNumber)]);
    // This must come before stop, which does not return. The local owner keeps the writer alive
    // while stop uses its name.
    failed->writer->abandon();
    failed->writer->stop(failure, site);
  }
}

void TextFiles::writeLine(int fileNumber, std::string_view text, CallSite site) {
  writeText(fileNumber, text, site);
  writeText(fileNumber, "\r\n", site);
}

void TextFiles::closeFile(int fileNumber, CallSite site) {
  if (!isOpen(fileNumber)) return;
  const std::unique_ptr<OpenFile> file = std::move(files_[static_cast<std::size_t>(fileNumber)]);
  if (!file->writer) return;
  const Failure failure = file->writer->finish();
  if (!failure.message.empty()) file->writer->stop(failure, site);
}

// Finishes every writer before any stop, so one failure does not keep the others from being
// closed. If files 2 and 5 both fail, the run stops with the failure of file 2; its entry is kept
// because its writer makes the report.
void TextFiles::closeAllFiles(CallSite site) {
  std::unique_ptr<OpenFile> firstFailed;
  Failure firstFailure;
  for (auto& slot : files_) {
    if (!slot) continue;
    std::unique_ptr<OpenFile> file = std::move(slot);
    if (!file->writer) continue;
    const Failure failure = file->writer->finish();
    if (firstFailure.message.empty() && !failure.message.empty()) {
      firstFailure = failure;
      firstFailed = std::move(file);
    }
  }
  if (firstFailed) firstFailed->writer->stop(firstFailure, site);
}

// Slots are emptied as they are passed, so when the destructor runs this again it finds nothing
// left to do.
void TextFiles::closeAllFilesQuietly() noexcept {
  for (auto& slot : files_) {
    if (!slot) continue;
    const std::unique_ptr<OpenFile> file = std::move(slot);
    if (file->writer) file->writer->abandon();
  }
}

}  // namespace tavik
