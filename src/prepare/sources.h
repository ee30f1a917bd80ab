#pragma once
// The pictures a run prepares, found from the sources on its command line,
// and the directory and name of each one's pages.

#include <optional>
#include <string>
#include <vector>

#include "files/file_replacement.h"

namespace tavik {

class TargetFolder;
class TargetTree;

// The extensions of the pictures a folder stands for, in lower case.
inline const std::vector<std::string> kPictureExtensions = {".ans", ".ice", ".asc", ".diz", ".nfo"};

// A picture of the run and where its pages go.
struct Picture {
  std::string path;  // as it is opened and named in messages; "-" for standard input
  // The file name its pages are named after where it is not its path: the
  // NAME of --name, or "stdin" for standard input; empty otherwise.
  std::string namedAfter;
  // The file it is, where known: as the walk of its folder found it, or where
  // its name led as the run began.
  std::optional<FileIdentity> identity;
  // Found in a folder: it is read only where it is still that file.
  bool foundInAFolder = false;
  // Why it is neither prepared nor failed, said in a line: the same file came
  // before it in the run, or it is the target directory met in a walk; empty
  // otherwise.
  std::string passedOver;
  std::string directory;  // where its pages go; empty for the current directory
  // Its folder below its source's, which the run makes in the run's
  // directory; empty for a picture of the source's own folder.
  std::string subdirectory;
  std::string stem;  // the NAME of its pages
  // The stem it would have had, where a picture before it in the run took
  // that in the same folder, or a picture of the run stands at a name of its
  // pages; empty otherwise.
  std::string stemTaken;
  // The picture of the run that stands at a name of the pages of stemTaken,
  // where one does; empty otherwise.
  std::string stemOnAPicture;
  // Its stem before it was cut to fit the longest name the directory's file
  // system takes; empty when it fits.
  std::string stemTooLong;
  // The first picture of a directory whose path tavik cannot take in a name.
  bool firstInAnAwkwardDirectory = false;
  // Why the picture cannot be prepared, when it cannot; empty otherwise.
  std::string failure;
  // The folder of the target its pages go to, once named (namePictures).
  TargetFolder* folder = nullptr;
};

// The pictures of `sources`, in order: a source that is a folder (or a link
// to one) stands for every regular file in it and below it whose name ends in
// one of `extensions` in any letter case, in byte order of their paths, and
// for the links among them that lead to a regular file below it; links to
// folders are not followed, and neither the target `directory` nor anything
// below it is walked. The pages of a picture found in FOLDER/sub go into
// `directory`/sub. Any other source is a picture, read as it is, whose pages
// go into `directory`; "-" is standard input. `name`, where given, is what
// the pages of the one source are named after. A file met again (by its
// device and inode) and the target directory met in a walk are passed over,
// in their place. A stem too long for the page names is cut to fit; a stem
// that a picture before it takes in the same directory is made unique (its
// extensionSuffix, then "_2", "_3"...). What cannot be walked, and names in
// a folder that are not regular files or links to one in the folder, come
// as pictures that fail, in their place.
std::vector<Picture> picturesOf(const std::vector<std::string>& sources,
                                const std::string& directory,
                                const std::vector<std::string>& extensions,
                                const std::optional<std::string>& name = std::nullopt);

// Gives each picture, in order, its folder of `tree` (made where missing)
// and its stem there: cut to fit the longest name the folder's file system
// takes, and made unique where a picture before it takes it in the same
// folder, or a picture of the run stands at a name of its pages (its
// extensionSuffix, then "_2", "_3"...). A picture whose folder cannot be
// had fails, the folder named.
void namePictures(std::vector<Picture>& pictures, TargetTree& tree);

}  // namespace tavik
