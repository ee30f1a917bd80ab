#include "files/name_lookup.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "files/file_replacement.h"

namespace tavik {

namespace {

// Directories on the way to a file are held only to look names up in them, so
// search permission is all they need where the system allows that.
#if defined(O_PATH)
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Whether `directory` holds an entry `name` (a link counts as itself).
bool hasEntry(int directory, const std::string& name) {
  struct stat status;
  return fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether a listing also removes the new files of replacements that killed
// runs left in the directory: in the directory of a file to be written.
enum class Cleaning { kNone, kAbandonedFiles };

// The entries of `directory` that equal `component` with ASCII letters
// compared without case, in byte order; none when it cannot be listed.
std::vector<std::string> entriesLike(int directory, std::string_view component, Cleaning cleaning) {
  std::vector<std::string> entries;
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return entries;
  DIR* stream = fdopendir(listing);
  if (stream == nullptr) {
    close(listing);
    return entries;
  }
  while (const dirent* entry = readdir(stream)) {
    if (equalIgnoringAsciiCase(entry->d_name, component)) entries.emplace_back(entry->d_name);
    if (cleaning == Cleaning::kAbandonedFiles && isReplacementName(entry->d_name)) {
      removeAbandonedReplacement(dirfd(stream), entry->d_name);
    }
  }
  closedir(stream);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The components of `name` that lead somewhere: empty ones and "." are passed over.
std::vector<std::string> pathComponents(std::string_view name) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (!component.empty() && component != ".") components.emplace_back(component);
    start = end + 1;
  }
  return components;
}

// The candidates a component is looked up by, in order: as typed, in upper
// case, then every entry of `directory` that equals it without
// ASCII case, in byte order. `accept` is called on each in turn until it
// takes one; returns whether one was taken.
template <class Accept>
bool tryCandidates(int directory, const std::string& typed, const std::string& upper,
                   Accept&& accept, Cleaning cleaning = Cleaning::kNone) {
  if (accept(typed)) return true;
  if (upper != typed && accept(upper)) return true;
  for (const std::string& entry : entriesLike(directory, typed, cleaning)) {
    if (entry != typed && entry != upper && accept(entry)) return true;
  }
  return false;
}

// A search of the candidates of a name's components for the first whose rest
// resolves. Where a directory was found not to lead to the rest of the path,
// it is not searched again, so a tree of many like-named directories costs
// one search of each directory, not one of each way to it.
class NameSearch {
 public:
  NameSearch(const std::vector<std::string>& typed, const std::vector<std::string>& upper)
      : typed_(typed), upper_(upper) {}

  // Whether the components from `index` on resolve below `directory`; if so,
  // `found` holds where the last one leads and `path` the components taken.
  bool resolve(Descriptor& directory, std::size_t index, Location& found,
               std::vector<std::string>& path) {
    const bool last = index + 1 == typed_.size();
    return tryCandidates(
        directory.get(), typed_[index], upper_[index], [&](const std::string& name) {
          if (last) {
            if (!hasEntry(directory.get(), name)) return false;
            found.directory = std::move(directory);
            found.entry = name;
            path.push_back(name);
            return true;
          }
          Descriptor next(openat(directory.get(), name.c_str(), kDirectoryFlags));
          struct stat status;
          if (next.get() < 0 || fstat(next.get(), &status) != 0) return false;
          const DeadEnd deadEnd{status.st_dev, status.st_ino, index + 1};
          if (std::find(deadEnds_.begin(), deadEnds_.end(), deadEnd) != deadEnds_.end())
            return false;
          path.push_back(name);
          if (resolve(next, index + 1, found, path)) return true;
          path.pop_back();
          deadEnds_.push_back(deadEnd);
          return false;
        });
  }

 private:
  struct DeadEnd {
    dev_t device;
    ino_t inode;
    std::size_t index;
    friend bool operator==(const DeadEnd&, const DeadEnd&) = default;
  };
  const std::vector<std::string>& typed_;
  const std::vector<std::string>& upper_;
  std::vector<DeadEnd> deadEnds_;
};

std::string joinedPath(bool absolute, const std::vector<std::string>& components) {
  std::string path = absolute ? "/" : "";
  for (std::size_t index = 0; index < components.size(); ++index) {
    if (index > 0) path += '/';
    path += components[index];
  }
  return path;
}

// locate, with the error number of a directory on the way that cannot be
// opened.
std::optional<Location> walk(TypedName name, Access access, int& error) {
  const std::vector<std::string> typed = pathComponents(name.typed);
  const std::vector<std::string> upper = pathComponents(name.upper);
  const bool absolute = name.upper.front() == '/';
  Descriptor start(AT_FDCWD);
  if (absolute) {
    start = Descriptor(open("/", kDirectoryFlags));
    if (start.get() < 0) {
      error = errno;
      return std::nullopt;
    }
  }
  if (upper.empty()) return Location{std::move(start), ".", absolute ? "/" : "."};
  std::vector<std::string> path;
  if (access == Access::kRead && typed.size() == upper.size()) {
    Location found{Descriptor(AT_FDCWD), {}, {}};
    Descriptor directory(start.get() == AT_FDCWD ? AT_FDCWD : dup(start.get()));
    if (NameSearch(typed, upper).resolve(directory, 0, found, path)) {
      found.path = joinedPath(absolute, path);
      return found;
    }
    path.clear();
  }
  const std::vector<std::string>& first = typed.size() == upper.size() ? typed : upper;
  Location location{std::move(start), {}, {}};
  for (std::size_t index = 0; index < upper.size(); ++index) {
    // A candidate that cannot be looked at counts as there, so that the open
    // says why.
    std::string entry = first[index];
    const int directory = location.directory.get();
    const bool last = index + 1 == upper.size();
    tryCandidates(
        directory, first[index], upper[index],
        [&](const std::string& candidate) {
          struct stat status;
          const bool missing =
              fstatat(directory, candidate.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
              errno == ENOENT;
          if (!missing) entry = candidate;
          return !missing;
        },
        last && access == Access::kWrite ? Cleaning::kAbandonedFiles : Cleaning::kNone);
    path.push_back(entry);
    if (last) {
      location.entry = entry;
      break;
    }
    Descriptor next(openat(location.directory.get(), entry.c_str(), kDirectoryFlags));
    if (next.get() < 0) {
      error = errno;
      return std::nullopt;
    }
    location.directory = std::move(next);
  }
  location.path = joinedPath(absolute, path);
  return location;
}

// A file opened without blocking made blocking again, as files are read and
// written.
bool madeBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

OpenedFile refused(Refusal refusal) {
  OpenedFile opened;
  opened.refusal = refusal;
  return opened;
}

}  // namespace

std::string_view otherKindOf(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode) || S_ISLNK(mode)) return {};
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::optional<Location> locate(TypedName name, Access access) {
  int error = 0;
  return walk(name, access, error);
}

std::optional<struct stat> statusAt(const Location& location, Access access) {
  struct stat status;
  const int flags = access == Access::kWrite ? AT_SYMLINK_NOFOLLOW : 0;
  if (fstatat(location.directory.get(), location.entry.c_str(), &status, flags) != 0) {
    return std::nullopt;
  }
  return status;
}

OpenedFile openRegularFile(TypedName name, Opening opening) {
  const Access access = opening == Opening::kRead ? Access::kRead : Access::kWrite;
  int error = 0;
  std::optional<Location> location = walk(name, access, error);
  if (!location) return refused(Refusal::bySystem(error, PartOfName::kDirectory));
  // A name that is not there yet, a directory and a link written go on to the
  // open, which says what it makes of them.
  if (const std::optional<struct stat> there = statusAt(*location, access)) {
    const std::string_view kind = otherKindOf(there->st_mode);
    if (!kind.empty()) return refused(Refusal::notRegular(kind));
  }
  // Not truncated on opening: the file may be one that is open already, whose
  // content must survive a refusal.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= opening == Opening::kRead ? O_RDONLY : O_WRONLY | O_NOFOLLOW;
  if (opening == Opening::kWriteOver) flags |= O_CREAT;
  OpenedFile opened;
  opened.fd = Descriptor(openat(location->directory.get(), location->entry.c_str(), flags, 0666));
  if (opened.fd.get() < 0) {
    const int failed = errno;
    if (opening == Opening::kReplace && failed == ENOENT) {
      opened.location = std::move(*location);
      return opened;
    }
    if (access == Access::kWrite) {
      // The directories are open already: a loop here is the refused link,
      // and no reader the FIFO that came under the name.
      if (failed == ELOOP) return refused(Refusal::link());
      if (failed == ENXIO) return refused(Refusal::notRegular("a FIFO"));
    }
    return refused(Refusal::bySystem(failed));
  }
  // What was opened, which came under the name after the look if it is not
  // what was seen there.
  if (fstat(opened.fd.get(), &opened.status) != 0) return refused(Refusal::bySystem(errno));
  if (S_ISDIR(opened.status.st_mode)) return refused(Refusal::bySystem(EISDIR));
  if (!S_ISREG(opened.status.st_mode)) {
    return refused(Refusal::notRegular(otherKindOf(opened.status.st_mode)));
  }
  if (!madeBlocking(opened.fd.get())) return refused(Refusal::bySystem(errno));
  opened.location = std::move(*location);
  return opened;
}

}  // namespace tavik
