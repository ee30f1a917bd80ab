#include "files/file_errors.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace tavik {

namespace {

bool isOneOf(int error, std::initializer_list<int> errors) {
  for (const int e : errors) {
    if (error == e) return true;
  }
  return false;
}

// Access refused because the file is busy or held by someone else: there is no
// share locking on this system, so these are the nearest the kernel reports.
bool isHeldElsewhere(int error) { return isOneOf(error, {ETXTBSY, EBUSY, EAGAIN, EWOULDBLOCK}); }

}  // namespace

// The report for a failed open, from errno and where in the name it failed.
//
//   ENOENT        on a directory of the path: "Path not found";
//                 on the file itself: reading "File not found", writing (which
//                 creates a missing file) "Path not found"
//   ENOTDIR       a directory of the path is a file: "Path not found"
//   ELOOP         too many symbolic links on the way: "Path not found"
//   ENAMETOOLONG  "Bad file name"
//   EACCES, EPERM, EROFS, EISDIR, ENXIO
//                 "Path/File access error"
//   ETXTBSY, EBUSY, EAGAIN/EWOULDBLOCK
//                 "Permission denied"
//   EMFILE, ENFILE
//                 "Too many files": the file may well be there
//   on creating ENOSPC, EDQUOT
//                 writing "Too many files"
//   anything else reading "File not found", writing "Path/File access error"
std::string_view openFailure(int error, Access access, PartOfName part) {
  const bool writing = access == Access::kWrite;
  if (error == ENOENT) {
    return part == PartOfName::kDirectory || writing ? kPathNotFound : kFileNotFound;
  }
  if (isOneOf(error, {ENOTDIR, ELOOP})) return kPathNotFound;
  if (error == ENAMETOOLONG) return kBadFileName;
  if (isOneOf(error, {EACCES, EPERM, EROFS, EISDIR, ENXIO})) return kPathFileAccessError;
  if (isHeldElsewhere(error)) return kPermissionDenied;
  if (isOneOf(error, {EMFILE, ENFILE})) return kTooManyFiles;
  if (writing) {
    if (part == PartOfName::kFile && isOneOf(error, {ENOSPC, EDQUOT})) return kTooManyFiles;
    return kPathFileAccessError;
  }
  return kFileNotFound;
}

std::string_view readFailure(int error) {
  return isHeldElsewhere(error) ? kPermissionDenied : kPathFileAccessError;
}

std::string_view writeFailure(int error) {
  if (isOneOf(error, {ENOSPC, EFBIG, EDQUOT})) return kDiskFull;
  return isHeldElsewhere(error) ? kPermissionDenied : kPathFileAccessError;
}

std::string reasonOf(int error) {
  return error != 0 ? std::strerror(error) : "the disk took fewer bytes than were written";
}

void fileStop(std::string_view message, std::string_view activity, std::string_view name,
              std::string what, StopSite site) {
  fatalStop(message,
            StopContext{.activity = activity, .file = std::string(name), .what = std::move(what)},
            site);
}

void refusalStop(const Refusal& refusal, Access access, std::string_view name, StopSite site) {
  switch (refusal.reason) {
    case Refusal::Reason::kNotRegular:
      fileStop(kPathFileAccessError, activityOf(access), name,
               "the name leads to " + std::string(refusal.kind) + ", which is not a regular file",
               site);
    case Refusal::Reason::kLink:
      fileStop(kPathFileAccessError, activityOf(access), name,
               "a symbolic link stands under its name, and it is not followed", site);
    case Refusal::Reason::kSystem:
      break;
  }
  fileStop(openFailure(refusal.error, access, refusal.part), activityOf(access), name,
           reasonOf(refusal.error), site);
}

}  // namespace tavik
