#pragma once
// Files replaced whole, for both programs: the new content goes to a new file in
// the same directory, which then takes the old one's place in one step. A
// reader, a second writer, a kill or a full disk meets the old file or the new
// one, whole, never a mix or a file cut short.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

namespace tavik {

// The signals that end a run and that the programs handle, by holding them
// back while a file they replace has a name beside the old one.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Which file a name leads to: what tells two names of one file apart from two
// files.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
inline FileIdentity identityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// The features of the system a replacement uses where the file system has
// them; a test or a benchmark takes them away to try the ways without them.
struct ReplacementFeatures {
  // A new file without a name until it is put in place (O_TMPFILE), so that
  // a run killed while it writes leaves nothing behind. Without: a hidden
  // name beside the file, ".tavik-" and ten letters or digits.
  bool unnamedFiles = true;
  // The old file and the new one swapped by their names (RENAME_EXCHANGE),
  // then the old one removed. Without: a plain rename over the old one, which
  // some file systems make wait for the new data to reach the disk.
  bool exchange = true;
  // The caller holds the ending signals back already, in every thread, for as
  // long as it replaces files: they are not held again for each file.
  bool signalsHeld = false;
  // Where nothing stood at the entry when begin looked, commit gives the new
  // file the name only if none stands there by then, and returns EEXIST
  // otherwise: the caller looks again at what came.
  bool newNameOnly = false;
};

// Whether `name` is one a replacement gives its new file for a moment:
// ".tavik-" and ten letters or digits.
bool isReplacementName(std::string_view name);

// Removes `name` of `directory` where it is a regular file under a
// replacement's name that no live replacement holds: the new file of a run
// killed before its end. Returns whether it removed it.
bool removeAbandonedReplacement(int directory, const char* name) noexcept;

// One file replaced whole: begin, write to fd(), then commit or abandon. Each
// replacement is its own: it needs no signal handler, changes no directory
// and may run in several threads at once. While the new file has a name
// beside the old one, SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back in the
// thread that replaces (they are delivered at the end), so that no ending a
// program handles leaves that name behind, and the file is locked (flock), so
// that removeAbandonedReplacement passes it over.
class FileReplacement {
 public:
  FileReplacement() = default;
  // Abandons a replacement begun and not committed.
  ~FileReplacement() { abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Makes the new, empty file that is to replace `entry` (one name, no "/")
  // in `directory`, a descriptor of the directory or AT_FDCWD, which must stay
  // open until the end. `replaced` is the status of the regular file there
  // now, whose permission bits the new file takes, and its owner and group
  // where the system allows; null when there is none (the new file then gets
  // 0666 less the umask). The permission bits in `withheld` are taken away
  // from either. Returns 0, or the system's error number, with nothing made.
  int begin(int directory, const char* entry, const struct stat* replaced,
            ReplacementFeatures features = {}, mode_t withheld = 0) noexcept;

  // The new file, open for writing; -1 when no replacement is under way.
  int fd() const { return fd_; }
  // Whether the new file is an unnamed one (begin made it so).
  bool unnamed() const { return fd_ >= 0 && !named_; }

  // Closes the new file and puts it at `entry` in one step; the old file
  // (this name of it) goes. Returns 0, or the system's error number: then the
  // new file is gone and the name holds what it held (EEXIST with
  // newNameOnly: a name came where none stood).
  int commit() noexcept;

  // Closes and removes the new file; the name holds what it held.
  void abandon() noexcept;

 private:
  // Holds the signals back until the new file's name of its own is gone.
  void holdSignals() noexcept;
  void releaseSignals() noexcept;
  // Puts the new file, which has the name temporary_, at entry_.
  int putInPlace() noexcept;
  // Makes a new file under a name of its own beside the entry, locked; the
  // error number.
  int makeNamed(mode_t mode) noexcept;
  // Closes the new file, keeping its lock until releaseLock.
  int closeKeepingLock() noexcept;
  void releaseLock() noexcept;

  int directory_ = AT_FDCWD;
  int fd_ = -1;
  bool replacing_ = false;  // a file stood at the entry when begin looked
  bool named_ = false;      // the new file has the name temporary_
  bool exchange_ = true;
  bool signalsHeld_ = false;
  bool newNameOnly_ = false;
  int lock_ = -1;         // a descriptor of the new file that keeps its lock after fd_ is closed
  bool holding_ = false;  // the signals are held back; previous_ is the mask to restore
  sigset_t previous_{};
  char entry_[NAME_MAX + 1] = {};
  char temporary_[32] = {};
};

}  // namespace tavik
