#include "prepare/target_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/ascii.h"
#include "common/display_file_name.h"
#include "common/file_names.h"
#include "common/write_all.h"
#include "prepare/page_form.h"
#include "prepare/page_names.h"
#include "prepare/picture_file.h"

namespace tavik {

namespace {

constexpr const char* kSymbolicLink = "Is a symbolic link, which is not followed";
constexpr const char* kNotRegular = "Is not a regular file";
constexpr const char* kSource = "Is a picture of this run, which is never written over";
constexpr const char* kReplaced = "Was replaced by another folder while the run went on";

// A folder below the target is opened from its parent as itself, never
// through a link.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// A slot of the index: the high 48 bits a hash of the stem's upper-case
// form; for a page, its number in bits 6 to 15 and its flags below; for a
// stem, the stem mark, its highest page in bits 6 to 15 and its flags.
constexpr std::uint64_t kHashBits = ~std::uint64_t{0xFFFF};
constexpr std::uint64_t kStemMark = 0x20;
constexpr int kPageShift = 6;
constexpr std::uint64_t kPageMatch = kHashBits | std::uint64_t{0x3FF} << kPageShift | kStemMark;
constexpr std::uint64_t kStemMatch = kHashBits | kStemMark;
// A page's flags.
constexpr std::uint64_t kPageStands = 1;
constexpr std::uint64_t kDisplayStands = 2;  // under the upper-case spelling
constexpr std::uint64_t kOtherSpellings = 4;
constexpr std::uint64_t kMade = 8;
// A stem's flag.
constexpr std::uint64_t kStemTaken = 1;

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = toAsciiUpper(c);
  return upper;
}

std::uint64_t stemHash(std::string_view stem) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : stem)
    hash = (hash ^ static_cast<unsigned char>(toAsciiUpper(c))) * 0x100000001B3u;
  hash = (hash ^ hash >> 30) * 0xBF58476D1CE4E5B9u;
  hash = (hash ^ hash >> 27) * 0x94D049BB133111EBu;
  return (hash ^ hash >> 31) & kHashBits;
}

std::uint64_t pageKey(std::string_view stem, int page) {
  return stemHash(stem) | static_cast<std::uint64_t>(page) << kPageShift;
}

std::uint64_t slotIndex(std::uint64_t key, std::size_t capacity) {
  std::uint64_t mixed = key * 0x9E3779B97F4A7C15u;
  return (mixed ^ mixed >> 29) & (capacity - 1);
}

std::string strerrorOf(int error) { return std::strerror(error); }

int openAt(int directory, const char* name, int flags) {
  int fd;
  do {
    fd = openat(directory, name, flags | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The bytes of the regular file `name` of `directory`, up to `most` of them
// (its size, as `status` says: one read); nothing where it is not that file,
// or cannot be read.
std::optional<std::string> bytesOf(int directory, const std::string& name,
                                   const struct stat& status, std::size_t most) {
  const Descriptor fd(openAt(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  struct stat opened {};
  if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      identityOf(opened) != identityOf(status)) {
    return std::nullopt;
  }
  std::string bytes(most, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Why the folder `name` of the folder `parent`, `path` as the run names it,
// could not be opened with the error `error`: a link is refused as one,
// whichever refusal the open gave.
std::string refusal(int parent, const std::string& name, const std::string& path, int error) {
  struct stat status {};
  const bool link = (error == ELOOP || error == ENOTDIR) &&
                    fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(status.st_mode);
  return shownName(path) + ": " + (link ? kSymbolicLink : strerrorOf(error));
}

}  // namespace

// The index.

std::uint64_t* PageIndex::find(std::uint64_t key, std::uint64_t mask) const {
  if (slots_.empty()) return nullptr;
  const std::size_t capacity = slots_.size();
  for (std::size_t at = slotIndex(key & mask, capacity);; at = (at + 1) & (capacity - 1)) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return nullptr;
    if ((slot & mask) == (key & mask)) return const_cast<std::uint64_t*>(&slots_[at]);
  }
}

std::uint64_t& PageIndex::slot(std::uint64_t key, std::uint64_t mask) {
  if (std::uint64_t* found = find(key, mask)) return *found;
  if (4 * (used_ + 1) > 3 * slots_.size()) grow();
  const std::size_t capacity = slots_.size();
  std::size_t at = slotIndex(key & mask, capacity);
  while (slots_[at] != 0) at = (at + 1) & (capacity - 1);
  slots_[at] = key & mask;
  ++used_;
  return slots_[at];
}

void PageIndex::grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
  for (const std::uint64_t key : old) {
    if (key == 0) continue;
    const std::uint64_t mask = key & kStemMark ? kStemMatch : kPageMatch;
    std::size_t at = slotIndex(key & mask, slots_.size());
    while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = key;
  }
}

void PageIndex::add(std::string_view name) {
  const std::optional<PageNameParts> parts = pageNameParts(name);
  if (!parts) return;
  const std::string stem = upperCase(parts->stem);
  std::string upper = pageFileName(stem, parts->page);
  if (parts->display) upper = displayFileNameOf(upper);
  const std::uint64_t key = pageKey(stem, parts->page);
  if (name != upper && !parts->display) return;  // not a page name this program makes
  std::uint64_t& page = slot(key, kPageMatch);
  if (name == upper) {
    page |= parts->display ? kDisplayStands : kPageStands;
  } else {
    std::vector<std::string>& spellings = spellings_[key];
    const auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
    if (at == spellings.end() || *at != name) spellings.insert(at, std::string(name));
    page |= kOtherSpellings;
  }
  std::uint64_t& summary = slot(stemHash(stem) | kStemMark, kStemMatch);
  const auto highest = static_cast<int>((summary >> kPageShift) & 0x3FF);
  if (parts->page > highest) {
    summary = (summary & ~(std::uint64_t{0x3FF} << kPageShift)) |
              static_cast<std::uint64_t>(parts->page) << kPageShift;
  }
}

void PageIndex::remove(std::string_view name) {
  const std::optional<PageNameParts> parts = pageNameParts(name);
  if (!parts) return;
  const std::string stem = upperCase(parts->stem);
  const std::uint64_t key = pageKey(stem, parts->page);
  std::uint64_t* page = find(key, kPageMatch);
  if (page == nullptr) return;
  std::string upper = pageFileName(stem, parts->page);
  if (parts->display) upper = displayFileNameOf(upper);
  if (name == upper) {
    *page &= ~(parts->display ? kDisplayStands : kPageStands);
    return;
  }
  const auto spellings = spellings_.find(key);
  if (spellings == spellings_.end()) return;
  std::erase(spellings->second, std::string(name));
  if (spellings->second.empty()) {
    spellings_.erase(spellings);
    *page &= ~kOtherSpellings;
  }
}

bool PageIndex::hasPage(std::string_view stem, int page) const {
  const std::uint64_t* slot = find(pageKey(stem, page), kPageMatch);
  return slot != nullptr && (*slot & kPageStands) != 0;
}

bool PageIndex::hasDisplayFile(std::string_view stem, int page) const {
  const std::uint64_t* slot = find(pageKey(stem, page), kPageMatch);
  return slot != nullptr && (*slot & (kDisplayStands | kOtherSpellings)) != 0;
}

std::vector<std::string> PageIndex::otherSpellings(std::string_view stem, int page) const {
  const auto found = spellings_.find(pageKey(stem, page));
  return found == spellings_.end() ? std::vector<std::string>{} : found->second;
}

int PageIndex::highestPage(std::string_view stem) const {
  const std::uint64_t* slot = find(stemHash(stem) | kStemMark, kStemMatch);
  return slot == nullptr ? 0 : static_cast<int>((*slot >> kPageShift) & 0x3FF);
}

void PageIndex::markMade(std::string_view stem, int page) {
  slot(pageKey(stem, page), kPageMatch) |= kMade;
}

bool PageIndex::made(std::string_view stem, int page) const {
  const std::uint64_t* slot = find(pageKey(stem, page), kPageMatch);
  return slot != nullptr && (*slot & kMade) != 0;
}

void PageIndex::takeStem(std::string_view stem) {
  slot(stemHash(stem) | kStemMark, kStemMatch) |= kStemTaken;
}

bool PageIndex::stemTaken(std::string_view stem) const {
  const std::uint64_t* slot = find(stemHash(stem) | kStemMark, kStemMatch);
  return slot != nullptr && (*slot & kStemTaken) != 0;
}

std::size_t PageIndex::bytes() const {
  std::size_t bytes = slots_.capacity() * sizeof(std::uint64_t);
  for (const auto& [key, spellings] : spellings_) {
    for (const std::string& spelling : spellings) bytes += sizeof spelling + spelling.capacity();
  }
  return bytes;
}

// A folder.

TargetFolder::TargetFolder(std::string path, FileIdentity identity, TargetFolder* parent,
                           std::string name, const Sources& sources)
    : path_(std::move(path)),
      identity_(identity),
      parent_(parent),
      name_(std::move(name)),
      sources_(sources) {}

void TargetFolder::list() {
  if (!listed_) {
    const long longest = fpathconf(directory_.get(), _PC_NAME_MAX);
    if (longest > 0) longestName_ = static_cast<std::size_t>(longest);
  }
  listed_ = true;
  const int listing = openAt(directory_.get(), ".", O_RDONLY | O_DIRECTORY);
  DIR* stream = listing < 0 ? nullptr : fdopendir(listing);
  if (stream == nullptr) {
    if (listing >= 0) ::close(listing);
    return;
  }
  const std::lock_guard lock(mutex_);
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (isReplacementName(name)) {
      removeAbandonedReplacement(dirfd(stream), entry->d_name);
      continue;
    }
    const std::optional<PageNameParts> parts = pageNameParts(name);
    if (!parts) continue;
    index_.add(name);
    // A source of the run at a page name: known by the inode the listing
    // gives, then looked at.
    struct stat status {};
    if (sources_.count({identity_.device, static_cast<ino_t>(entry->d_ino)}) != 0 &&
        fstatat(dirfd(stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        isSource(status)) {
      sourceStems_.try_emplace(upperCase(parts->stem), std::string(name));
    }
  }
  closedir(stream);
}

bool TargetFolder::takeStem(const std::string& stem, std::string& source) {
  const std::lock_guard lock(mutex_);
  if (index_.stemTaken(stem)) return false;
  if (const auto found = sourceStems_.find(stem); found != sourceStems_.end()) {
    source = found->second;
    return false;
  }
  index_.takeStem(stem);
  return true;
}

void TargetFolder::addToIndex(std::string_view name) {
  const std::lock_guard lock(mutex_);
  index_.add(name);
}

std::string TargetFolder::displayFileName(std::string_view pageName) {
  const std::string upper = displayFileNameOf(pageName);
  const std::optional<PageNameParts> parts = pageNameParts(upper);
  if (!parts) return upper;
  std::vector<std::string> spellings;
  {
    const std::lock_guard lock(mutex_);
    if (!index_.hasDisplayFile(parts->stem, parts->page)) return upper;
    spellings = index_.otherSpellings(parts->stem, parts->page);
  }
  // As tavik finds it: its own spelling first, then the others in byte order.
  struct stat status {};
  if (spellings.empty() ||
      fstatat(directory_.get(), upper.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return upper;
  }
  for (const std::string& spelling : spellings) {
    if (fstatat(directory_.get(), spelling.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      return spelling;
    }
    const std::lock_guard lock(mutex_);
    index_.remove(spelling);
  }
  return upper;
}

std::pair<std::string, Written> TargetFolder::write(const std::string& name, std::string_view bytes,
                                                    const WriteRules& rules) {
  const std::optional<PageNameParts> parts = pageNameParts(name);
  const bool display = parts && parts->display;
  std::string target = display ? displayFileName(name) : name;
  const auto fail = [&](const std::string& reason) {
    throw FileFailure{pathIn(path_, target), reason};
  };
  const auto noteWritten = [&] {
    const std::lock_guard lock(mutex_);
    index_.add(target);
    if (parts) index_.markMade(upperCase(parts->stem), parts->page);
  };
  bool known = true;
  if (parts) {
    const std::lock_guard lock(mutex_);
    known = target != name || (display ? index_.hasDisplayFile(parts->stem, parts->page)
                                       : index_.hasPage(parts->stem, parts->page));
  }
  // The bytes written to a new file that takes the name where `replaced` is
  // null, or replaces the file of that status; the error number.
  const auto replace = [&](const struct stat* replaced) {
    ReplacementFeatures features = rules.features;
    features.unnamedFiles = rules.features.unnamedFiles && unnamedFiles_;
    features.newNameOnly = replaced == nullptr;
    FileReplacement replacement;
    int error =
        replacement.begin(directory_.get(), target.c_str(), replaced, features, rules.withheld);
    if (error == 0 && features.unnamedFiles && !replacement.unnamed()) unnamedFiles_ = false;
    errno = 0;
    if (error == 0 && !writeAll(replacement.fd(), bytes.data(), bytes.size())) {
      error = errno != 0 ? errno : EIO;
    }
    return error == 0 ? replacement.commit() : (replacement.abandon(), error);
  };
  // A name that another process takes or gives up meanwhile is looked at
  // again, a few times at most.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (!known) {
      // Where nothing stands, the new file takes the name in one step, or
      // learns that something came there meanwhile.
      const int error = replace(nullptr);
      if (error == 0) {
        noteWritten();
        return {target, Written::kNew};
      }
      if (error != EEXIST) fail(strerrorOf(error));
      known = true;
      continue;
    }
    struct stat status {};
    if (fstatat(directory_.get(), target.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) fail(strerrorOf(errno));
      const std::lock_guard lock(mutex_);
      index_.remove(target);
      known = false;
      if (display && target != displayFileNameOf(name)) {
        target = displayFileNameOf(name);
        known = true;
      }
      continue;
    }
    if (S_ISLNK(status.st_mode)) fail(kSymbolicLink);
    if (S_ISDIR(status.st_mode)) fail(strerrorOf(EISDIR));
    if (!S_ISREG(status.st_mode)) fail(kNotRegular);
    if (isSource(status)) fail(kSource);
    if (static_cast<std::uint64_t>(status.st_size) == bytes.size()) {
      const std::optional<std::string> there =
          bytesOf(directory_.get(), target, status, bytes.size());
      if (there && *there == bytes) {
        noteWritten();
        return {target, Written::kUnchanged};
      }
    }
    // A file that may not be written is not replaced either. Opening it
    // neither follows a link nor waits for a FIFO that came meanwhile.
    {
      const Descriptor probe(
          openAt(directory_.get(), target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK));
      if (probe.get() < 0) {
        if (errno == ELOOP) fail(kSymbolicLink);
        if (errno == ENXIO) fail(kNotRegular);
        if (errno == ENOENT) continue;
        fail(strerrorOf(errno));
      }
      struct stat opened {};
      if (fstat(probe.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) fail(kNotRegular);
    }
    if (const int error = replace(&status); error != 0) fail(strerrorOf(error));
    noteWritten();
    return {target, Written::kReplaced};
  }
  fail(strerrorOf(EAGAIN));
  return {};
}

bool TargetFolder::holdsAPage(const std::string& name) const {
  struct stat status {};
  if (fstatat(directory_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode) || isSource(status)) {
    return false;
  }
  constexpr std::size_t kMostPageBytes = 64 * 1024;
  if (static_cast<std::uint64_t>(status.st_size) > kMostPageBytes) return false;
  const std::optional<std::string> bytes =
      bytesOf(directory_.get(), name, status, static_cast<std::size_t>(status.st_size));
  return bytes && isPageOfThisProgram(*bytes);
}

std::vector<std::string> TargetFolder::pagesPast(const std::string& stem, int last) {
  std::vector<std::pair<int, bool>> pages;  // and whether a display file stands
  {
    const std::lock_guard lock(mutex_);
    for (int page = index_.highestPage(stem); page > last; --page) {
      if (index_.hasPage(stem, page)) pages.emplace_back(page, index_.hasDisplayFile(stem, page));
    }
  }
  std::vector<std::string> names;
  for (const auto& [page, display] : pages) {
    const std::string pageName = pageFileName(stem, page);
    if (!holdsAPage(pageName)) continue;
    if (display) names.push_back(displayFileName(pageName));
    names.push_back(pageName);
  }
  return names;
}

bool TargetFolder::remove(const std::string& name) {
  struct stat status {};
  if (fstatat(directory_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode) || isSource(status) ||
      unlinkat(directory_.get(), name.c_str(), 0) != 0) {
    return false;
  }
  const std::lock_guard lock(mutex_);
  index_.remove(name);
  return true;
}

std::vector<std::string> TargetFolder::notMade() {
  std::vector<std::string> pages;
  const int listing = openAt(directory_.get(), ".", O_RDONLY | O_DIRECTORY);
  DIR* stream = listing < 0 ? nullptr : fdopendir(listing);
  if (stream == nullptr) {
    if (listing >= 0) ::close(listing);
    return pages;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::optional<PageNameParts> parts = pageNameParts(entry->d_name);
    if (!parts || parts->display) continue;
    const std::string stem = upperCase(parts->stem);
    if (pageFileName(stem, parts->page) != entry->d_name) continue;
    const std::lock_guard lock(mutex_);
    if (!index_.made(stem, parts->page)) pages.emplace_back(entry->d_name);
  }
  closedir(stream);
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> names;
  for (const std::string& page : pages) {
    if (!holdsAPage(page)) continue;
    const std::string display = displayFileName(page);
    struct stat status {};
    if (fstatat(directory_.get(), display.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && !isSource(status)) {
      names.push_back(display);
    }
    names.push_back(page);
  }
  return names;
}

// The tree.

std::size_t openFolderLimit(std::size_t jobs) {
  // Kept aside: the standard streams, the target, the watch and what the
  // libraries open; and in each thread, the picture it reads, the file it
  // writes, one it reads back and a folder it lists. The folders get half of
  // the rest, so that what this count misses finds room too, and at least a
  // folder and the one above it.
  constexpr std::size_t kKept = 16, kEachThread = 4, kLeast = 2;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) {
    return kMostOpenFolders;
  }
  const std::size_t kept = kKept + kEachThread * jobs;
  const auto limit = static_cast<std::size_t>(files.rlim_cur);
  return limit <= kept ? kLeast : std::clamp((limit - kept) / 2, kLeast, kMostOpenFolders);
}

TargetTree::Lease::~Lease() {
  if (folder_ != nullptr) tree_->release(*folder_);
}

TargetTree::TargetTree(std::string path, const Sources& sources, bool watching,
                       std::size_t mostOpen)
    : path_(std::move(path)),
      sources_(sources),
      mostOpen_(std::max<std::size_t>(mostOpen, 1)),
      watching_(watching) {
  const char* at = path_.empty() ? "." : path_.c_str();
  Descriptor directory(openAt(AT_FDCWD, at, O_RDONLY | O_DIRECTORY));
  if (directory.get() < 0 && errno == ENOENT) {
    if (mkdir(at, 0777) != 0 && errno != EEXIST) {
      failure_ = shownName(at) + ": " + strerrorOf(errno);
      return;
    }
    directory = Descriptor(openAt(AT_FDCWD, at, O_RDONLY | O_DIRECTORY));
  }
  struct stat status {};
  if (directory.get() < 0 || fstat(directory.get(), &status) != 0) {
    failure_ = shownName(at) + ": " + strerrorOf(errno);
    return;
  }
  folders_.push_back(
      std::make_unique<TargetFolder>(path_, identityOf(status), nullptr, "", sources_));
  folders_.back()->directory_ = std::move(directory);
  byPath_[""] = folders_.back().get();
  byIdentity_[identityOf(status)] = folders_.back().get();
  if (watching_) watch_ = Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
}

// The folders below the target are opened from their parents, as many as a
// run needs and as few as the limit of open files allows: a tree of
// thousands of folders keeps a few dozen open, the ones used last, and a
// folder of many pictures stays open while they are written. A folder whose
// descriptor was closed is opened again by the name it had in its parent and
// used only where it is still the folder first opened: one swapped meanwhile
// for a link or another folder leads nowhere else. A lease is a count of
// users under one lock, taken once a picture; the opening and closing happen
// under it too, which keeps a parent open while its child is opened from it.
// They are few: where pictures come folder by folder, as the run's order has
// them, a folder past the limit is opened again once for its pictures and
// once for the leftovers after them.
TargetTree::Lease TargetTree::lease(TargetFolder& folder, std::string& failure) {
  const std::lock_guard lock(openMutex_);
  if (!reopen(folder, failure)) return {};
  ++folder.users_;
  return {*this, folder};
}

void TargetTree::release(TargetFolder& folder) {
  const std::lock_guard lock(openMutex_);
  --folder.users_;
  touch(folder);
  closeIdle(mostOpen_);
}

bool TargetTree::reopen(TargetFolder& folder, std::string& failure) {
  // The target is never closed: the folders to open, from the one below the
  // nearest open one down, without a call for each level.
  std::vector<TargetFolder*> closed;
  for (TargetFolder* at = &folder; at->directory_.get() < 0; at = at->parent_) {
    closed.push_back(at);
  }
  for (; !closed.empty(); closed.pop_back()) {
    TargetFolder& child = *closed.back();
    TargetFolder& parent = *child.parent_;
    ++parent.users_;  // room is made for its child, not by it
    closeIdle(mostOpen_ - 1);
    Descriptor directory(openAt(parent.directory_.get(), child.name_.c_str(), kFolderFlags));
    struct stat status {};
    const bool opened = directory.get() >= 0 && fstat(directory.get(), &status) == 0;
    const int error = errno;
    --parent.users_;
    if (!opened) {
      failure = refusal(parent.directory_.get(), child.name_, child.path_, error);
      return false;
    }
    if (identityOf(status) != child.identity_) {
      failure = shownName(child.path_) + ": " + kReplaced;
      return false;
    }
    touch(parent);
    keepOpen(child, std::move(directory));
  }
  return true;
}

void TargetTree::touch(TargetFolder& folder) {
  if (folder.parent_ != nullptr) recent_.splice(recent_.end(), recent_, folder.recent_);
}

void TargetTree::keepOpen(TargetFolder& folder, Descriptor directory) {
  folder.directory_ = std::move(directory);
  folder.recent_ = recent_.insert(recent_.end(), &folder);
}

void TargetTree::closeIdle(std::size_t keep, Idle which) {
  for (auto at = recent_.begin(); recent_.size() > keep && at != recent_.end();) {
    if ((*at)->users_ > 0 || (which == Idle::kUnused && (*at)->used)) {
      ++at;
      continue;
    }
    (*at)->directory_ = Descriptor(-1);
    at = recent_.erase(at);
  }
}

TargetFolder* TargetTree::folderAt(const std::string& subdirectory, std::string& failure) {
  if (const auto found = byPath_.find(subdirectory); found != byPath_.end()) return found->second;
  // The nearest folder above it that is known already, then down from there.
  std::size_t end = subdirectory.size();
  TargetFolder* folder = nullptr;
  while (folder == nullptr) {
    end = end == 0 ? 0 : subdirectory.rfind('/', end - 1);
    if (end == std::string::npos) end = 0;
    const auto found = byPath_.find(subdirectory.substr(0, end));
    if (found != byPath_.end()) folder = found->second;
  }
  while (end < subdirectory.size()) {
    const std::size_t start = end == 0 ? 0 : end + 1;
    end = std::min(subdirectory.find('/', start), subdirectory.size());
    const std::string name = subdirectory.substr(start, end - start);
    const std::string path = subdirectory.substr(0, end);
    const Lease parent = lease(*folder, failure);
    if (!parent) return nullptr;
    {
      const std::lock_guard lock(openMutex_);
      closeIdle(mostOpen_ - 1);
    }
    const int above = folder->directory_.get();
    const char* entry = name.c_str();
    Descriptor directory(openAt(above, entry, kFolderFlags));
    if (directory.get() < 0 && errno == ENOENT &&
        (mkdirat(above, entry, 0777) == 0 || errno == EEXIST)) {
      directory = Descriptor(openAt(above, entry, kFolderFlags));
    }
    struct stat status {};
    if (directory.get() < 0 || fstat(directory.get(), &status) != 0) {
      const int error = errno;
      failure = refusal(above, name, pathIn(path_, path), error);
      return nullptr;
    }
    folder = opened(std::move(directory), path, folder, name);
  }
  return folder;
}

TargetFolder* TargetTree::opened(Descriptor directory, const std::string& path,
                                 TargetFolder* parent, const std::string& name) {
  struct stat status {};
  fstat(directory.get(), &status);
  TargetFolder* same = nullptr;
  if (const auto found = byIdentity_.find(identityOf(status)); found != byIdentity_.end()) {
    same = found->second;
    // Opened anew by another path: the descriptor serves where it was closed.
    const std::lock_guard lock(openMutex_);
    if (same->directory_.get() < 0) keepOpen(*same, std::move(directory));
  } else {
    // A file system that ignores letter case may give each spelling of a
    // name an identity of its own: a folder opened under another spelling is
    // the same where the parent does not list this one.
    for (const auto& [key, child] : children_) {
      if (key.first != parent || key.second == name || !equalIgnoringAsciiCase(key.second, name)) {
        continue;
      }
      bool listed = false;
      const int listing = openAt(parent->directory_.get(), ".", O_RDONLY | O_DIRECTORY);
      if (DIR* stream = listing < 0 ? nullptr : fdopendir(listing)) {
        while (const dirent* entry = readdir(stream)) listed = listed || name == entry->d_name;
        closedir(stream);
      } else if (listing >= 0) {
        ::close(listing);
      }
      if (!listed) same = child;
      break;
    }
  }
  if (same == nullptr) {
    folders_.push_back(std::make_unique<TargetFolder>(pathIn(path_, path), identityOf(status),
                                                      parent, name, sources_));
    same = folders_.back().get();
    byIdentity_[identityOf(status)] = same;
    const std::lock_guard lock(openMutex_);
    keepOpen(*same, std::move(directory));
  }
  byPath_[path] = same;
  children_[{parent, name}] = same;
  return same;
}

bool TargetTree::use(TargetFolder& folder, std::string& failure) {
  folder.used = true;
  if (folder.listed()) return true;
  const Lease held = lease(folder, failure);
  if (!held) return false;
  // Watched before it is listed, so that nothing made meanwhile is missed.
  if (watch_.get() >= 0) {
    char path[40];
    snprintf(path, sizeof path, "/proc/self/fd/%d", folder.directory_.get());
    const int watch = inotify_add_watch(watch_.get(), path, IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch >= 0) {
      const std::lock_guard lock(watchMutex_);
      watched_[watch] = &folder;
    }
  }
  folder.list();
  return true;
}

void TargetTree::closeUnused() {
  const std::lock_guard lock(openMutex_);
  closeIdle(0, Idle::kUnused);
}

void TargetTree::readWatchEvents() {
  if (watch_.get() < 0) return;
  const std::lock_guard lock(watchMutex_);
  alignas(inotify_event) char buffer[64 * 1024];
  // A read that leaves room in the buffer took every event there was.
  for (ssize_t got = sizeof buffer; got > static_cast<ssize_t>(sizeof buffer / 2);) {
    got = read(watch_.get(), buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        // Names went by unseen: each folder is read again.
        for (const auto& [watch, folder] : watched_) {
          std::string failure;
          if (const Lease held = lease(*folder, failure)) folder->list();
        }
        continue;
      }
      const auto folder = watched_.find(event->wd);
      if (folder != watched_.end() && event->len > 0) folder->second->addToIndex(event->name);
    }
  }
}

std::vector<TargetFolder*> TargetTree::folders() const {
  std::vector<TargetFolder*> folders;
  for (const auto& folder : folders_) folders.push_back(folder.get());
  return folders;
}

}  // namespace tavik
