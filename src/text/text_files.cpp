#include "text/text_files.h"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "common/file_names.h"
#include "files/descriptor.h"
#include "files/file_errors.h"
#include "files/file_writer.h"
#include "text/line_reader.h"

namespace tavik {

namespace {

bool isFileNumber(int number) { return number >= kFirstFileNumber && number <= kLastFileNumber; }

}  // namespace

// A file of the table: read or written, never both.
struct TextFiles::OpenFile {
  std::string name;  // as the program opened it, for the explanation of a stop
  std::string path;  // as it was found: each component as its directory holds it
  dev_t device;
  ino_t inode;
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<FileWriter> writer;
};

TextFiles::TextFiles() = default;

TextFiles::~TextFiles() { closeAllFilesQuietly(); }

bool TextFiles::isOpen(int fileNumber) const {
  return isFileNumber(fileNumber) && files_[static_cast<std::size_t>(fileNumber)];
}

void TextFiles::openForReading(TypedName name, int fileNumber, StopSite site) {
  checkOpening(name.upper, fileNumber, "reading", site);
  OpenedFile opened = openRegularFile(name, Opening::kRead);
  if (opened.refusal) refusalStop(*opened.refusal, Access::kRead, name.upper, site);
  auto file = std::make_unique<OpenFile>(OpenFile{std::string(name.upper), opened.location.path,
                                                  opened.status.st_dev, opened.status.st_ino,
                                                  nullptr, nullptr});
  file->reader = std::make_unique<LineReader>(opened.fd.release(), name.upper);
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

void TextFiles::openForReading(TypedName name, std::string_view bytes, int fileNumber,
                               StopSite site) {
  checkOpening(name.upper, fileNumber, "reading", site);
  auto file = std::make_unique<OpenFile>(
      OpenFile{std::string(name.upper), std::string(name.upper), 0, 0, nullptr, nullptr});
  file->reader = std::make_unique<LineReader>(bytes, name.upper);
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

// Replaced whole, the name holds the old file or the new one, whole, whatever
// happens meanwhile: a file not closed whole (a stop, a full disk) is removed.
// Written over is for a file that runs in one directory share and take turns
// at; a file with other names (hard links) is refused, since writing it over
// would change them too. A link at the last component is never followed: the
// directory may be shared, and a link left under the name must not lead the
// write to someone else's file.
void TextFiles::openForWriting(std::string_view name, int fileNumber, Writing writing,
                               StopSite site) {
  checkOpening(name, fileNumber, "writing", site);
  const bool whole = writing == Writing::kWhole;
  OpenedFile opened =
      openRegularFile(TypedName{name, name}, whole ? Opening::kReplace : Opening::kWriteOver);
  if (opened.refusal) refusalStop(*opened.refusal, Access::kWrite, name, site);
  const bool exists = opened.fd.get() >= 0;
  const auto stop = [&](std::string_view message, std::string what) {
    fileStop(message, "writing", name, std::move(what), site);
  };
  if (exists) {
    for (const auto& file : files_) {
      if (file && file->device == opened.status.st_dev && file->inode == opened.status.st_ino) {
        stop(kFileAlreadyOpen, "the same file is open as " + file->name);
      }
    }
    if (!whole && opened.status.st_nlink > 1) {
      stop(kPathFileAccessError,
           "the file has other names (hard links), and writing it over would change them too");
    }
  }
  // A file replaced whole exists only once it is closed: another writer of
  // the same name is known by it.
  for (const auto& file : files_) {
    if (file && file->writer && file->path == opened.location.path) {
      stop(kFileAlreadyOpen, "the same file is open as " + file->name);
    }
  }
  auto file = std::make_unique<OpenFile>(OpenFile{std::string(name), opened.location.path,
                                                  opened.status.st_dev, opened.status.st_ino,
                                                  nullptr, nullptr});
  // A file replaced whole was opened only to learn that it may be written and
  // what it is.
  if (whole) {
    opened.fd = Descriptor(-1);
    file->writer =
        std::make_unique<FileWriter>(std::move(opened.location.directory), opened.location.entry,
                                     exists ? &opened.status : nullptr, name);
  } else {
    file->writer = std::make_unique<FileWriter>(opened.fd.release(), name);
  }
  file->writer->start(site);
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

void TextFiles::setStandardOutput(int fd) {
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) standardOutput_ = identityOf(status);
}

// What the console prints would go into a file of the run that is standard
// output. A name is looked up as the open would look it up: read, its
// candidates tried; written, the entry a write takes, a link not followed. A
// name that leads nowhere that can be looked at passes: the open says why.
std::string TextFiles::refuseStandardOutputAt(TypedName name, Access access, StopSite site) const {
  if (!standardOutput_ || name.upper.empty() || isBadFileName(name.upper)) return {};
  const std::optional<Location> location = locate(name, access);
  if (!location) return {};
  const std::optional<struct stat> status = statusAt(*location, access);
  if (!status) return {};
  if (identityOf(*status) == *standardOutput_) {
    fatalStop(kFileAlreadyOpen,
              StopContext{.activity = activityOf(access),
                          .file = std::string(name.upper),
                          .what = "standard output is this same file, and what the console "
                                  "prints would go into it",
                          .outputRefused = true},
              site);
  }
  return access == Access::kRead ? location->path : std::string();
}

std::string TextFiles::pathFound(int fileNumber) const {
  return isOpen(fileNumber) ? files_[static_cast<std::size_t>(fileNumber)]->path : std::string();
}

void TextFiles::checkOpening(std::string_view name, int fileNumber, std::string_view activity,
                             StopSite site) const {
  const auto stop = [&](std::string_view message, std::string what) {
    fileStop(message, activity, name, std::move(what), site);
  };
  if (!isFileNumber(fileNumber)) stop(kBadFileNameOrNumber, "no such file number");
  if (name.empty()) stop(kBadFileNameOrNumber, "an empty name");
  if (isOpen(fileNumber)) {
    stop(kFileAlreadyOpen,
         "its file number is taken by " + files_[static_cast<std::size_t>(fileNumber)]->name);
  }
  if (isBadFileName(name)) {
    stop(kBadFileName,
         "a name may hold no control character, none of \"+,;<=>[]|*?, and a colon only after "
         "a drive letter");
  }
}

TextFiles::OpenFile& TextFiles::openFile(int fileNumber, StopSite site) {
  if (!isOpen(fileNumber)) {
    fatalStop(kBadFileNameOrNumber, StopContext{.what = "no file is open as that number"}, site);
  }
  return *files_[static_cast<std::size_t>(fileNumber)];
}

PaddedText TextFiles::readLine(int fileNumber, PaddedBuffer& spill, StopSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (!file.reader || file.reader->dataEnded(site)) {
    fileStop(kInputPastEndOfFile, "reading", file.name,
             file.writer ? "the file is open for writing"
                         : "its data ended before the lines counted in it: the file changed",
             site);
  }
  spill.clear();
  const std::string_view whole = file.reader->frameLine(&spill, site);
  // The read buffer's spare bytes after its end pad a line that lies in it.
  if (whole.data() != nullptr) return {whole.data(), whole.size()};
  return spill.pad();
}

std::size_t TextFiles::skipEmptyLines(int fileNumber, std::size_t most, StopSite site) {
  OpenFile& file = openFile(fileNumber, site);
  return file.reader ? file.reader->skipEmptyLines(most) : 0;
}

std::size_t TextFiles::countLines(int fileNumber, StopSite site, Utf8Check* check) {
  OpenFile& file = openFile(fileNumber, site);
  if (!file.reader) fileStop(kBadFileMode, "reading", file.name, "it is open for writing", site);
  file.reader->checkData(check);
  std::size_t count = 0;
  try {
    for (;;) {
      count += file.reader->skipEmptyLines(~std::size_t{0});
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

void TextFiles::writeText(int fileNumber, std::string_view text, StopSite site) {
  OpenFile& file = openFile(fileNumber, site);
  if (!file.writer) fileStop(kBadFileMode, "writing", file.name, "it is open for reading", site);
  const Failure failure = file.writer->write(text);
  if (!failure.message.empty()) {
    // The file leaves the table before the stop, so nothing retries the write.
    const std::unique_ptr<OpenFile> failed =
        std::move(files_[static_cast<std::size_t>(fileNumber)]);
    failed->writer->abandon();
    failed->writer->stop(failure, site);
  }
}

void TextFiles::writeLine(int fileNumber, std::string_view text, StopSite site) {
  writeText(fileNumber, text, site);
  writeText(fileNumber, "\r\n", site);
}

void TextFiles::closeFile(int fileNumber, StopSite site) {
  if (!isOpen(fileNumber)) return;
  const std::unique_ptr<OpenFile> file = std::move(files_[static_cast<std::size_t>(fileNumber)]);
  if (!file->writer) return;
  const Failure failure = file->writer->finish();
  if (!failure.message.empty()) file->writer->stop(failure, site);
}

void TextFiles::closeAllFiles(StopSite site) {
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

void TextFiles::closeAllFilesQuietly() noexcept {
  for (auto& slot : files_) {
    if (!slot) continue;
    const std::unique_ptr<OpenFile> file = std::move(slot);
    if (file->writer) file->writer->abandon();
  }
}

}  // namespace tavik
