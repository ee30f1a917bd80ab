#pragma once
// The folders a run writes its pages into: each opened from its parent
// without following a link, known by its identity, held open a few at a time,
// and read once, keeping of its names what the run needs, current with what
// the run changes; and the one writer of pages and display files, into a
// folder's descriptor.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/descriptor.h"
#include "files/file_replacement.h"

namespace tavik {

struct IdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(identity.inode) * 31 +
                                      static_cast<std::uint64_t>(identity.device));
  }
};
// The files the run reads: none of them is ever written over or removed.
using Sources = std::unordered_set<FileIdentity, IdentityHash>;

// The names of a folder in the form of a page's or a display file's, kept as
// hashes of their upper-case form, with the exact spelling only where it is
// not upper case: a few bytes a name, whatever the folder holds.
class PageIndex {
 public:
  // Takes note of `name` standing in the folder, or of its going.
  void add(std::string_view name);
  void remove(std::string_view name);
  // Whether the page `page` of the stem `stem` (upper case) stands, as far
  // as the index knows.
  bool hasPage(std::string_view stem, int page) const;
  // Whether its display file stands under some spelling.
  bool hasDisplayFile(std::string_view stem, int page) const;
  // The spellings other than upper case under which its display file
  // stands, in byte order.
  std::vector<std::string> otherSpellings(std::string_view stem, int page) const;
  // The highest page of `stem` that may stand; 0 for none.
  int highestPage(std::string_view stem) const;
  // The stems and pages the run made, and the stems its pictures take.
  void markMade(std::string_view stem, int page);
  bool made(std::string_view stem, int page) const;
  void takeStem(std::string_view stem);
  bool stemTaken(std::string_view stem) const;
  // The bytes the index holds.
  std::size_t bytes() const;

 private:
  // A slot: a hash of the stem in the high 48 bits; below them, for a
  // page, its number and flags, and for a stem, the highest page and the
  // stem's own flags.
  std::uint64_t* find(std::uint64_t key, std::uint64_t mask) const;
  std::uint64_t& slot(std::uint64_t key, std::uint64_t mask);
  void grow();
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  std::unordered_map<std::uint64_t, std::vector<std::string>> spellings_;  // by page slot key
};

// How a run writes: the features of the system it uses, the permissions
// withheld from the files of a picture, and whether it holds the ending
// signals back itself.
struct WriteRules {
  ReplacementFeatures features;
  mode_t withheld = 0;
};

// What a write did.
enum class Written { kNew, kReplaced, kUnchanged };

// What a message about a picture says before the failure of its folder.
inline constexpr std::string_view kFolderOfItsPages = "the folder of its pages, ";

// A folder of the run's target, `name` in the folder `parent` (null for the
// target). Its writing and removing may run in several threads at once. The
// calls that look at its files (list, write, displayFileName, pagesPast,
// notMade, remove) need it held open by a lease of its tree.
class TargetFolder {
 public:
  TargetFolder(std::string path, FileIdentity identity, TargetFolder* parent, std::string name,
               const Sources& sources);
  TargetFolder(const TargetFolder&) = delete;
  TargetFolder& operator=(const TargetFolder&) = delete;

  // As the run names it: the target's path and the folders below it.
  const std::string& path() const { return path_; }
  FileIdentity identity() const { return identity_; }
  // The longest name its file system takes, once listed.
  std::size_t longestName() const { return longestName_; }

  // Reads the folder's names, once: what the index keeps, the sources that
  // stand at page names, and the new files of replacements killed runs left,
  // which go.
  void list();
  bool listed() const { return listed_; }

  // For the planning, in one thread: whether the stem `stem` is free here,
  // taken neither by a picture planned before nor by a source standing at a
  // name of its pages; then takes it. `source` is set to the name of such a
  // source.
  bool takeStem(const std::string& stem, std::string& source);

  // Writes `bytes` as the page or display file `name` (upper case; a display
  // file under the letter case it stands in): a regular file that holds them
  // is left, another replaced whole, keeping its mode less rules.withheld,
  // its owner and group. Returns the name written and what was done.
  // Throws FileFailure for anything else there, a source, or a refusal.
  std::pair<std::string, Written> write(const std::string& name, std::string_view bytes,
                                        const WriteRules& rules);

  // The name the display file of `pageName` has here: the page's with
  // ".BBS", or the spelling under another letter case where one stands.
  std::string displayFileName(std::string_view pageName);

  // The pages of `stem` past page `last` that stand here and are pages of
  // this program, and their display files: the names to remove, highest
  // page first, each display file before its page.
  std::vector<std::string> pagesPast(const std::string& stem, int last);

  // The pages of this program here, and their display files, that the run
  // neither made nor reads, in byte order: read from the folder again.
  std::vector<std::string> notMade();

  // Removes `name` where it is a regular file that is no source; returns
  // whether it did.
  bool remove(const std::string& name);

  // Adds to the index a name another process made here.
  void addToIndex(std::string_view name);

  // Whether pictures go here; a folder only on the way to others is closed
  // once the run is planned.
  bool used = false;
  // Whether the run mirrors a folder of its sources here.
  bool mirrored = false;
  // The bytes the folder's index holds.
  std::size_t indexBytes() const { return index_.bytes(); }

 private:
  friend class TargetTree;
  // Whether the regular file `name` holds a page of this program.
  bool holdsAPage(const std::string& name) const;
  bool isSource(const struct stat& status) const { return sources_.count(identityOf(status)) != 0; }

  Descriptor directory_{-1};  // -1 while it is closed
  std::string path_;
  FileIdentity identity_;
  TargetFolder* parent_;
  std::string name_;
  // What the tree holds of it, under the tree's lock: the leases of it, and
  // its place among the open folders.
  int users_ = 0;
  std::list<TargetFolder*>::iterator recent_;
  const Sources& sources_;
  std::mutex mutex_;  // for index_
  PageIndex index_;
  // The stems (their upper-case form) at whose page names a source stands,
  // with that source's name.
  std::unordered_map<std::string, std::string> sourceStems_;
  // Whether the folder's file system has unnamed files; learnt once.
  std::atomic<bool> unnamedFiles_{true};
  bool listed_ = false;
  std::size_t longestName_ = 255;
};

// The folders below the target a run holds open at most at once: 64, fewer
// where the process may open few files, for `jobs` threads that prepare
// pictures at once.
inline constexpr std::size_t kMostOpenFolders = 64;
std::size_t openFolderLimit(std::size_t jobs);

// The folders of the run's target, from the target itself down. The target
// stays open; of the folders below it, at most `mostOpen` are open at once,
// more only while more are held by leases, and one that is not held may be
// closed and opened again. lease and readWatchEvents may run in several threads at
// once; the rest plans the run, in one thread.
class TargetTree {
 public:
  // The run's directory `path` ("" for the current one), made where it is
  // missing and opened; `sources` are the files the run reads.
  // With `watching`, the folders pictures go to are watched from their
  // listing on for display files another process makes under another
  // letter case while the run goes on (readWatchEvents).
  TargetTree(std::string path, const Sources& sources, bool watching,
             std::size_t mostOpen = kMostOpenFolders);
  // Why the target cannot be had, when it cannot: "PATH: REASON".
  const std::optional<std::string>& failure() const { return failure_; }

  // A folder held open: its descriptor is not closed while the lease lives.
  // Empty where the folder could not be had.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept
        : tree_(std::exchange(other.tree_, nullptr)),
          folder_(std::exchange(other.folder_, nullptr)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    explicit operator bool() const { return folder_ != nullptr; }

   private:
    friend class TargetTree;
    Lease(TargetTree& tree, TargetFolder& folder) : tree_(&tree), folder_(&folder) {}
    TargetTree* tree_ = nullptr;
    TargetFolder* folder_ = nullptr;
  };
  // Holds `folder` open; where it was closed, it is opened again from its
  // parent (opened again likewise where that was closed) without following
  // a link, and only where it is still the folder of its identity. An empty
  // lease where it is not, or cannot be opened: `failure` then says why,
  // naming the folder.
  Lease lease(TargetFolder& folder, std::string& failure);

  // The folder `subdirectory` below the target ("" for the target itself),
  // made where it is missing, each folder on the way opened from its parent
  // without following a link; the same folder under two paths is one. Null
  // when it cannot be had: `failure` then says why, naming the folder.
  TargetFolder* folderAt(const std::string& subdirectory, std::string& failure);

  // Lists `folder` where it is not listed yet, watching it first, and takes
  // note that pictures go there. False, with `failure` as lease gives it,
  // where it cannot be listed.
  bool use(TargetFolder& folder, std::string& failure);
  // Closes the folders no picture goes to, once the run is planned.
  void closeUnused();
  // Adds to their folders' indexes the names the watch saw made so far.
  void readWatchEvents();

  std::vector<TargetFolder*> folders() const;

 private:
  // The folder `directory` just opened as `name` below `parent`: one
  // opened before under another path, or a new one.
  TargetFolder* opened(Descriptor directory, const std::string& path, TargetFolder* parent,
                       const std::string& name);
  // Under openMutex_: opens `folder` and the folders above it where they
  // are closed; gives `folder` its descriptor `directory` among the open
  // ones; makes an open folder the most recently used; closes the least
  // recently used folders that no lease holds (and that no picture goes to,
  // for kUnused) while more than `keep` are open.
  bool reopen(TargetFolder& folder, std::string& failure);
  void keepOpen(TargetFolder& folder, Descriptor directory);
  void touch(TargetFolder& folder);
  enum class Idle { kAny, kUnused };
  void closeIdle(std::size_t keep, Idle which = Idle::kAny);
  void release(TargetFolder& folder);

  std::string path_;
  const Sources& sources_;
  std::optional<std::string> failure_;
  std::vector<std::unique_ptr<TargetFolder>> folders_;
  std::map<std::string, TargetFolder*> byPath_;  // by subdirectory
  std::unordered_map<FileIdentity, TargetFolder*, IdentityHash> byIdentity_;
  // The names opened below each folder, for the file systems that ignore
  // letter case but give each spelling an identity of its own.
  std::map<std::pair<TargetFolder*, std::string>, TargetFolder*> children_;
  std::size_t mostOpen_;
  std::mutex openMutex_;
  std::list<TargetFolder*> recent_;  // the open folders below the target, least recently used first
  bool watching_;
  Descriptor watch_{-1};
  std::unordered_map<int, TargetFolder*> watched_;
  std::mutex watchMutex_;
};

}  // namespace tavik
