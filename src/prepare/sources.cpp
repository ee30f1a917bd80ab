#include "prepare/sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "common/ascii.h"
#include "common/file_names.h"
#include "files/descriptor.h"
#include "files/name_lookup.h"
#include "prepare/page_names.h"
#include "prepare/picture_file.h"
#include "prepare/target_folders.h"

namespace tavik {

namespace {

// A file found below a folder source, what kept it or its folder from being
// read, or what the walk passed over.
struct Found {
  std::string path;
  std::string subdirectory;  // its folder below the source's; empty for the source's own
  std::string failure;
  std::optional<FileIdentity> identity;  // of the regular file it is
  std::string passedOver;
};

bool hasExtension(std::string_view name, const std::vector<std::string>& extensions) {
  return std::any_of(extensions.begin(), extensions.end(), [name](const std::string& extension) {
    return name.size() >= extension.size() &&
           equalIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
  });
}

std::string notRegular(mode_t mode) {
  return std::string(otherKindOf(mode)) + " in a folder is not read: only regular files are";
}

// What the walk of one source folder goes by.
struct Bounds {
  const std::string& folder;  // the source, as given
  FileIdentity source;
  std::optional<FileIdentity> target;  // the run's directory, where it exists
};

enum class Place { kBelowTheSource, kInTheTarget, kOutside };

// Where the directory `directory` lies: below the source's folder (or that
// folder itself), in the target directory on the way there, or outside it.
// Known by the identities of its ancestors, from the directory itself up:
// whatever a path said on the way, this is where the directory opened lies.
Place placeOf(Descriptor directory, const Bounds& bounds) {
  bool inTheTarget = false;
  struct stat status {};
  if (fstat(directory.get(), &status) != 0) return Place::kOutside;
  for (;;) {
    const FileIdentity identity = identityOf(status);
    if (identity == bounds.source) {
      return inTheTarget ? Place::kInTheTarget : Place::kBelowTheSource;
    }
    if (bounds.target && identity == *bounds.target) inTheTarget = true;
    Descriptor parent(openat(directory.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The root is its own parent.
    if (parent.get() < 0 || fstat(parent.get(), &status) != 0 || identityOf(status) == identity) {
      return Place::kOutside;
    }
    directory = std::move(parent);
  }
}

// What a symbolic link in a source folder leads to, as the walk takes it: a
// regular file below the folder (`identity`), a folder (not followed, and
// not said), or neither (`failure`).
struct LinkEnd {
  bool folder = false;
  std::optional<FileIdentity> identity;
  std::string failure;
};

// Follows the link at `path` to its end, and opens the directory that holds
// the end, whose place then says whether it lies below the source's folder.
// The file there is the one a reading must meet later: by its identity.
LinkEnd linkEnd(const std::string& path, const Bounds& bounds) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {.failure = std::strerror(errno)};
  const std::string end = resolved;
  std::free(resolved);
  const std::size_t slash = end.rfind('/');
  if (slash == std::string::npos || slash + 1 == end.size()) return {.folder = true};  // the root
  const std::string holder = slash == 0 ? "/" : end.substr(0, slash);
  Descriptor directory(open(holder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (directory.get() < 0 ||
      fstatat(directory.get(), end.c_str() + slash + 1, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return {.failure = std::strerror(errno)};
  }
  if (S_ISDIR(status.st_mode)) return {.folder = true};
  switch (placeOf(std::move(directory), bounds)) {
    case Place::kOutside:
      return {.failure =
                  "a symbolic link to a file outside " + shownName(bounds.folder) + " is not read"};
    case Place::kInTheTarget:
      return {.failure =
                  "a symbolic link into the target directory is not read: the target is never "
                  "a source"};
    case Place::kBelowTheSource:
      break;
  }
  // Changed into a link meanwhile: what it leads to is not looked at again.
  if (S_ISLNK(status.st_mode)) return {.failure = std::strerror(ELOOP)};
  if (!S_ISREG(status.st_mode)) return {.failure = notRegular(status.st_mode)};
  return {.identity = identityOf(status)};
}

// Every file below `bounds.folder` (a source's folder) that `extensions`
// take, the failures on the way, and the target directory where the walk
// meets it (`targetMet` says whether it was met before), in any order.
// Folders are walked without following links, by an explicit stack: a deep
// tree cannot exhaust the program's own stack. A folder is opened by its
// path and walked only where it is the folder its parent's listing showed.
void walk(Bounds& bounds, const std::vector<std::string>& extensions, bool& targetMet,
          std::vector<Found>& found) {
  struct Folder {
    std::string subdirectory;
    std::optional<FileIdentity> listed;  // as its parent's listing showed it; none for the top
  };
  std::vector<Folder> folders{{"", std::nullopt}};
  while (!folders.empty()) {
    const Folder folder = std::move(folders.back());
    folders.pop_back();
    const std::string& subdirectory = folder.subdirectory;
    const std::string path = pathIn(bounds.folder, subdirectory);
    int descriptor = -1;
    do {
      descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    struct stat status {};
    if (descriptor >= 0 && fstat(descriptor, &status) == 0) {
      if (!folder.listed) {
        bounds.source = identityOf(status);
      } else if (identityOf(status) != *folder.listed) {
        found.push_back({path, subdirectory, "was replaced while its folder was read: not walked"});
        close(descriptor);
        continue;
      }
    }
    DIR* directory = descriptor < 0 ? nullptr : fdopendir(descriptor);
    if (directory == nullptr) {
      found.push_back({path, subdirectory, std::strerror(errno)});
      if (descriptor >= 0) close(descriptor);
      continue;
    }
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(directory);
      if (entry == nullptr) {
        if (errno != 0) found.push_back({path, subdirectory, std::strerror(errno)});
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string entryPath = pathIn(path, name);
      if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (hasExtension(name, extensions)) {
          found.push_back({entryPath, subdirectory, std::strerror(errno)});
        }
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        // The pages written there would be pictures of the next run, and
        // their folders would nest one deeper with each.
        if (bounds.target && identityOf(status) == *bounds.target) {
          if (!targetMet) {
            found.push_back({.path = entryPath,
                             .subdirectory = subdirectory,
                             .passedOver = "is the target directory, which is never a source: "
                                           "passed over"});
          }
          targetMet = true;
          continue;
        }
        folders.push_back({pathIn(subdirectory, name), identityOf(status)});
        continue;
      }
      if (!hasExtension(name, extensions)) continue;
      if (S_ISLNK(status.st_mode)) {
        // An archive unpacked into the folder can hold links to any file of
        // the user's: only those to a file of the folder itself are read.
        LinkEnd end = linkEnd(entryPath, bounds);
        if (!end.folder) {
          found.push_back({entryPath, subdirectory, std::move(end.failure), end.identity});
        }
      } else if (S_ISREG(status.st_mode)) {
        found.push_back({entryPath, subdirectory, {}, identityOf(status)});
      } else {
        found.push_back({entryPath, subdirectory, notRegular(status.st_mode)});
      }
    }
    closedir(directory);
  }
}

// A picture's file in the order that finds the names of one file: device,
// inode, then the picture's place in the run; and its source.
std::array<std::uint64_t, 4> fileAt(const FileIdentity& identity, std::size_t place,
                                    std::size_t source) {
  return {identity.device, identity.inode, place, source};
}

// What stands at a source: standard input for "-", else what its name leads
// to. Nothing where the system says nothing.
std::optional<struct stat> statusOf(const std::string& source) {
  struct stat status {};
  const int got =
      source == kStandardInput ? fstat(STDIN_FILENO, &status) : stat(source.c_str(), &status);
  return got == 0 ? std::optional(status) : std::nullopt;
}

}  // namespace

std::vector<Picture> picturesOf(const std::vector<std::string>& sources,
                                const std::string& directory,
                                const std::vector<std::string>& extensions,
                                const std::optional<std::string>& name) {
  std::vector<Picture> pictures;
  const std::optional<struct stat> target = statusOf(directory.empty() ? "." : directory);
  bool targetMet = false;
  // The file each picture is, and the source it came from: (device, inode,
  // place in the run, source).
  std::vector<std::array<std::uint64_t, 4>> files;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const std::string& source = sources[index];
    Picture picture;
    picture.path = source;
    if (name) {
      picture.namedAfter = *name;
    } else if (source == kStandardInput) {
      picture.namedAfter = "stdin";
    }
    picture.directory = directory;
    const std::optional<struct stat> there = statusOf(source);
    if (there) picture.identity = identityOf(*there);
    if (source == kStandardInput || !there || !S_ISDIR(there->st_mode)) {
      if (picture.identity) files.push_back(fileAt(*picture.identity, pictures.size(), index));
      pictures.push_back(std::move(picture));
      continue;
    }
    picture.identity = {};
    std::vector<Found> found;
    Bounds bounds{.folder = source, .source = {}, .target = std::nullopt};
    if (target) bounds.target = identityOf(*target);
    walk(bounds, extensions, targetMet, found);
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.path < b.path; });
    const bool holdsPictures = std::any_of(
        found.begin(), found.end(), [](const Found& file) { return file.passedOver.empty(); });
    Picture folder = picture;
    picture.foundInAFolder = true;
    for (Found& file : found) {
      picture.path = std::move(file.path);
      picture.directory =
          file.subdirectory.empty() ? directory : pathIn(directory, file.subdirectory);
      picture.subdirectory = file.subdirectory;
      picture.failure = std::move(file.failure);
      picture.identity = file.identity;
      picture.passedOver = std::move(file.passedOver);
      // The list of pages holds the paths as they are, for the commands it is
      // piped into; shown escaped, they would name files that do not exist.
      if (picture.failure.empty() && holdsTerminalControls(file.subdirectory)) {
        picture.failure =
            "its folder's name holds control characters, which the list of pages cannot show";
      }
      if (picture.identity && picture.failure.empty() && picture.passedOver.empty()) {
        files.push_back(fileAt(*picture.identity, pictures.size(), index));
      }
      pictures.push_back(picture);
    }
    if (!holdsPictures) {
      std::string failure = "holds no picture: no name ends in";
      for (const std::string& extension : extensions) failure += " " + extension;
      folder.failure = std::move(failure);
      pictures.push_back(std::move(folder));
    }
  }
  // A file is prepared once, at its first place, where the command line names
  // it again (by another path or another of its names, or within another
  // source): it would only be prepared again under a twin's name. Within one
  // folder, each name of a file is mirrored, as copying the folder would.
  std::sort(files.begin(), files.end());
  for (std::size_t at = 0, first = 0; at < files.size(); ++at) {
    if (files[at][0] != files[first][0] || files[at][1] != files[first][1]) first = at;
    if (files[at][3] == files[first][3]) continue;
    pictures[files[at][2]].passedOver = "is the same file as " +
                                        shownName(pictures[files[first][2]].path) +
                                        " before it in the run: passed over";
  }
  return pictures;
}

void namePictures(std::vector<Picture>& pictures, TargetTree& tree) {
  std::set<std::string> awkwardDirectories;
  for (Picture& picture : pictures) {
    if (!picture.failure.empty() || !picture.passedOver.empty()) continue;
    std::string failure;
    TargetFolder* folder = tree.folderAt(picture.subdirectory, failure);
    if (folder == nullptr || !tree.use(*folder, failure)) {
      picture.failure = std::string(kFolderOfItsPages) + failure;
      continue;
    }
    folder->mirrored = folder->mirrored || picture.foundInAFolder;
    picture.folder = folder;
    // The first picture in a folder keeps its stem; a later one that would
    // write the same pages, or pages over a picture of the run, takes its
    // extension into its name.
    const std::string& namedAfter = picture.namedAfter.empty() ? picture.path : picture.namedAfter;
    const std::string stem = pageStem(namedAfter);
    const std::size_t limit = longestStem(folder->longestName());
    picture.stem = fittedStem(stem, "", limit);
    if (picture.stem != stem) picture.stemTooLong = stem;
    std::string onAPicture;
    if (!folder->takeStem(picture.stem, onAPicture)) {
      picture.stemTaken = picture.stem;
      picture.stemOnAPicture = onAPicture;
      const std::string suffix = extensionSuffix(namedAfter);
      picture.stem = fittedStem(stem, suffix, limit);
      for (int number = 2; !folder->takeStem(picture.stem, onAPicture); ++number) {
        picture.stem = fittedStem(stem, suffix + "_" + std::to_string(number), limit);
      }
    }
    // tavik refuses such a path as a bad file name, or skips the blanks it
    // starts with; the pages' names are safe already.
    const std::string& where = picture.directory;
    if (!where.empty() && (isBadFileName(where) || where.front() == ' ') &&
        awkwardDirectories.insert(where).second) {
      picture.firstInAnAwkwardDirectory = true;
    }
  }
  tree.closeUnused();
}

}  // namespace tavik
