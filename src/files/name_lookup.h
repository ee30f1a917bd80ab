#pragma once
// Where a name leads: the look-up of each component of a path whatever its
// letter case, and the open of what stands at the end of it. Nothing here
// stops the run: each says what it found, or why it found nothing.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "files/descriptor.h"
#include "files/file_errors.h"

namespace tavik {

// A name in the two forms it is looked up by: as the user typed it, and with
// a-z in upper case. A name the program makes is the same in both.
struct TypedName {
  std::string_view typed;
  std::string_view upper;
};

// Where a name leads: the directory that holds the file, the file's entry name
// in it, and the path by which it was found, each component as it stands in
// its directory.
struct Location {
  Descriptor directory{AT_FDCWD};
  std::string entry;
  std::string path;
};

// What stands under a name that is neither a regular file nor a directory,
// in words ("a FIFO"); empty for those two and for a link.
std::string_view otherKindOf(mode_t mode);

// Where `name` leads. Each component's candidates are, in order: as typed,
// in upper case, each entry of its directory equal to it without case in
// byte order. Read, the first candidates below which the rest of the path
// resolves are taken; where none does, and written, the first candidate of
// each component that exists, so that the entry may not exist. Nothing
// where a directory on the way cannot be opened.
std::optional<Location> locate(TypedName name, Access access);

// The status of what stands at the entry of `location`, as an open for
// `access` meets it: written, a symbolic link there is never followed and
// counts as itself. Nothing where there is nothing, or nothing to look at.
std::optional<struct stat> statusAt(const Location& location, Access access);

// How a file is opened at the end of its name: read; written over, made
// where none stands; or replaced whole, where the open only learns whether it
// may be written and what it is, and a file that is not there is none of its
// refusals.
enum class Opening { kRead, kWriteOver, kReplace };

// What opening a name found: the regular file, opened and made blocking, with
// its status and where it was found, or why there is none.
struct OpenedFile {
  Location location;
  Descriptor fd{-1};               // -1 for a file to replace that is not there
  struct stat status {};           // of fd, where it is open
  std::optional<Refusal> refusal;  // where set, nothing else is
};

// Looks `name` up and opens what stands at its end. Something that is
// neither a regular file nor a directory is refused before anything opens
// it: a FIFO would hold the open until another process came, a device could
// be read or written for ever. Not blocking, so that one that came under the
// name after that look cannot hold the open either; a file written is never
// opened through a symbolic link at its name. What is opened must be a
// regular file.
OpenedFile openRegularFile(TypedName name, Opening opening);

}  // namespace tavik
