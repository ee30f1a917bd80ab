#include "prepare/sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "common/ascii.h"
#include "common/file_names.h"
#include "prepare/page_names.h"
#include "prepare/target_folders.h"
#include "services/name_lookup.h"

namespace tavik {

namespace {

// A file found below a folder source, or what kept it or its folder from
// being read.
struct Found {
  std::string path;
  std::string subdirectory;  // its folder below the source's; empty for the source's own
  std::string failure;
  FileIdentity identity = {};
};

bool hasExtension(std::string_view name, const std::vector<std::string>& extensions) {
  return std::any_of(extensions.begin(), extensions.end(), [name](const std::string& extension) {
    return name.size() >= extension.size() &&
           equalIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
  });
}

// Every file below `folder` (a source's folder) that `extensions` take, and
// the failures on the way, in any order. Folders are walked without
// following links, by an explicit stack: a deep tree cannot exhaust the
// program's own stack.
void walk(const std::string& folder, const std::vector<std::string>& extensions,
          std::vector<Found>& found) {
  std::vector<std::string> subdirectories{""};
  while (!subdirectories.empty()) {
    const std::string subdirectory = std::move(subdirectories.back());
    subdirectories.pop_back();
    const std::string path = pathIn(folder, subdirectory);
    int descriptor = -1;
    do {
      descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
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
      const std::string entrySubdirectory = pathIn(subdirectory, name);
      struct stat status {};
      if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (hasExtension(name, extensions)) {
          found.push_back({entryPath, subdirectory, std::strerror(errno)});
        }
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        subdirectories.push_back(entrySubdirectory);
        continue;
      }
      if (!hasExtension(name, extensions)) continue;
      if (S_ISLNK(status.st_mode)) {
        // A link is read as the picture it leads to; a link to a folder is
        // not followed, and nothing else but a regular file is read.
        if (fstatat(dirfd(directory), entry->d_name, &status, 0) != 0) {
          found.push_back({entryPath, subdirectory, std::strerror(errno)});
          continue;
        }
        if (S_ISDIR(status.st_mode)) continue;
      }
      if (S_ISREG(status.st_mode)) {
        found.push_back({entryPath, subdirectory, {}, identityOf(status)});
      } else {
        found.push_back({entryPath, subdirectory,
                         std::string(otherKindOf(status.st_mode)) +
                             " in a folder is not read: only regular files are"});
      }
    }
    closedir(directory);
  }
}

// Whether `path` is a folder; `identity` is set to what it leads to.
bool isFolder(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  identity = identityOf(status);
  return S_ISDIR(status.st_mode);
}

}  // namespace

std::vector<Picture> picturesOf(const std::vector<std::string>& sources,
                                const std::string& directory,
                                const std::vector<std::string>& extensions) {
  std::vector<Picture> pictures;
  for (const std::string& source : sources) {
    Picture picture;
    picture.path = source;
    picture.directory = directory;
    if (!isFolder(source, picture.identity)) {
      pictures.push_back(std::move(picture));
      continue;
    }
    picture.identity = {};
    std::vector<Found> found;
    walk(source, extensions, found);
    if (found.empty()) {
      std::string failure = "holds no picture: no name ends in";
      for (const std::string& extension : extensions) failure += " " + extension;
      picture.failure = std::move(failure);
      pictures.push_back(std::move(picture));
      continue;
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.path < b.path; });
    for (Found& file : found) {
      picture.path = std::move(file.path);
      picture.directory =
          file.subdirectory.empty() ? directory : pathIn(directory, file.subdirectory);
      picture.subdirectory = file.subdirectory;
      picture.failure = std::move(file.failure);
      picture.identity = file.identity;
      picture.foundInAFolder = true;
      // The list of pages holds the paths as they are, for the commands it is
      // piped into; shown escaped, they would name files that do not exist.
      if (picture.failure.empty() && holdsTerminalControls(file.subdirectory)) {
        picture.failure =
            "its folder's name holds control characters, which the list of pages cannot show";
      }
      pictures.push_back(picture);
    }
  }
  return pictures;
}

void namePictures(std::vector<Picture>& pictures, TargetTree& tree) {
  std::set<std::string> awkwardDirectories;
  for (Picture& picture : pictures) {
    if (!picture.failure.empty()) continue;
    std::string failure;
    TargetFolder* folder = tree.folderAt(picture.subdirectory, failure);
    if (folder == nullptr) {
      picture.failure = "the folder of its pages, " + failure;
      continue;
    }
    tree.use(*folder);
    folder->mirrored = folder->mirrored || picture.foundInAFolder;
    picture.folder = folder;
    // The first picture in a folder keeps its stem; a later one that would
    // write the same pages, or pages over a picture of the run, takes its
    // extension into its name.
    const std::string stem = pageStem(picture.path);
    const std::size_t limit = longestStem(folder->longestName());
    picture.stem = fittedStem(stem, "", limit);
    if (picture.stem != stem) picture.stemTooLong = stem;
    std::string onAPicture;
    if (!folder->takeStem(picture.stem, onAPicture)) {
      picture.stemTaken = picture.stem;
      picture.stemOnAPicture = onAPicture;
      const std::string suffix = extensionSuffix(picture.path);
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
