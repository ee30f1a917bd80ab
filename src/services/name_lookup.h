#pragma once
// Where a name leads: the look-up of each component of a path whatever its
// letter case, and what stands at the end of it.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "services/descriptor.h"
#include "services/fatal_stop.h"

namespace tavik {

// A name in the two spellings it is looked up by: as the user typed it, and
// as the program spells it (letters in upper case). A name the program makes
// has the one spelling.
struct TypedName {
  std::string_view typed;
  std::string_view spelled;
};

// Where a name leads: the directory that holds the file, the file's entry name
// in it, and the path by which it was found, each component as it stands in
// its directory.
struct Location {
  Descriptor directory;
  std::string entry;
  std::string path;
};

// Where `name` leads. Reading, the first candidates below which the rest of
// the path resolves are taken; where none does, and when writing, the walk
// along the first candidate of each component that exists, which stops the
// run where a directory cannot be opened and otherwise leads to an entry that
// the open then reports on.
// Stops as the open of a directory on the way fails (openStop).
Location locate(TypedName name, bool writing, CallSite site);
// The same without a stop: nothing where a directory on the way cannot be
// opened.
std::optional<Location> locateQuietly(TypedName name, bool writing);

// Stops the run where `location` holds something that is neither a regular
// file nor a directory, before anything opens it: a FIFO would hold the open
// until another process came, a device could be read or written for ever. A
// name that does not exist yet, a directory and, where `refuseLink`, a link
// go on to the open, which reports on them.
void refuseOtherKinds(const Location& location, bool writing, bool refuseLink,
                      std::string_view name, CallSite site);

// The status of the file just opened as `fd`, which must be a regular file;
// it is made blocking again, as files are read and written. Stops with
// "Path/File access error" for anything else, which came under the name
// after refuseOtherKinds looked.
struct stat regularFileStatus(int fd, bool writing, std::string_view name, CallSite site);

// The explanation for a name that leads to `kind` ("a FIFO"), which is not
// a regular file.
std::string notRegular(std::string_view kind);

}  // namespace tavik
