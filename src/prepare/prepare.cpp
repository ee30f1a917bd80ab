#include "prepare/prepare.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "common/display_file_name.h"
#include "common/file_names.h"
#include "prepare/ending_signals.h"
#include "prepare/options.h"
#include "prepare/page_names.h"
#include "prepare/picture_file.h"
#include "prepare/progress.h"
#include "prepare/target_folders.h"

#ifndef TAVIK_VERSION
#error "TAVIK_VERSION names the project's version"
#endif

namespace tavik {

namespace {

// Writes `text` to the standard output `out` at once. The list of files is
// what the commands it is piped into work from: a line of it lost fails the
// run as a page that cannot be written does.
void emit(std::ostream& out, std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  out << text << std::flush;
  if (!out) {
    throw FileFailure{"standard output", std::strerror(errno != 0 ? errno : EIO)};
  }
}

// The pictures of a run, prepared by several threads, and handed on in the
// order of the pictures as each is done.
class Batch {
 public:
  Batch(const std::vector<Picture>& pictures, PictureSettings settings)
      : pictures_(pictures), settings_(std::move(settings)), outcomes_(pictures.size()) {}

  // Prepares the pictures with `jobs` threads at once (the caller's own
  // when 1, or where no thread can be started).
  void start(std::size_t jobs) {
    if (jobs <= 1) return;
    for (std::size_t thread = 0; thread < jobs; ++thread) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // the threads started do the work, or the caller does
      }
    }
  }

  // The outcome of picture `index`, once it is done, preparing it here when
  // no thread does. Rethrows what a thread could not handle. `waiting` is
  // called about five times a second while it waits.
  template <class Waiting>
  PictureOutcome take(std::size_t index, Waiting&& waiting) {
    if (threads_.empty()) return preparePicture(pictures_[index], settings_);
    constexpr auto kRedrawn = std::chrono::milliseconds(200);
    std::unique_lock lock(mutex_);
    for (auto redraw = std::chrono::steady_clock::now() + kRedrawn;
         !outcomes_[index] && !failure_;) {
      if (done_.wait_until(lock, redraw) == std::cv_status::no_timeout) continue;
      lock.unlock();
      waiting();
      lock.lock();
      redraw += kRedrawn;
    }
    if (failure_) std::rethrow_exception(failure_);
    PictureOutcome outcome = std::move(*outcomes_[index]);
    outcomes_[index].reset();
    return outcome;
  }

  // Lets no thread start another picture, and waits for them to end.
  void stop() {
    started_ = pictures_.size();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  ~Batch() { stop(); }

 private:
  void work() {
    for (;;) {
      const std::size_t index = started_++;
      if (index >= pictures_.size()) return;
      try {
        PictureOutcome outcome = preparePicture(pictures_[index], settings_);
        const std::lock_guard lock(mutex_);
        outcomes_[index] = std::move(outcome);
      } catch (...) {
        // Only std::bad_alloc comes here: the run ends as it would in one thread.
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        started_ = pictures_.size();
      }
      done_.notify_all();
    }
  }

  const std::vector<Picture>& pictures_;
  PictureSettings settings_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> started_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::optional<PictureOutcome>> outcomes_;
  std::exception_ptr failure_;
};

// Whether `name` is a page of `stem` ("STEM-P01.ANS", ...), or with
// `displayFiles` the display file of one.
bool isFileOf(std::string_view stem, std::string_view name, bool displayFiles) {
  const std::optional<PageNameParts> parts = pageNameParts(name);
  if (!parts || parts->stem != stem || (parts->display && !displayFiles)) return false;
  const std::string page = pageFileName(stem, parts->page);
  return name == (parts->display ? displayFileNameOf(page) : page);
}

// The file of the run that standard output, the file `output`, is: one of the
// pictures, or a page or display file of one in its directory, found by the
// directory's entries of that inode. Empty when it is none of them.
std::string fileOfTheRunAt(const std::vector<Picture>& pictures, const FileIdentity& output,
                           bool displayFiles) {
  std::set<std::string> directories;
  for (const Picture& picture : pictures) {
    if (picture.identity == output) return picture.path;
    if (picture.failure.empty()) directories.insert(picture.directory);
  }
  for (const std::string& directory : directories) {
    DIR* entries = opendir(directory.empty() ? "." : directory.c_str());
    if (entries == nullptr) continue;
    std::string found;
    while (const dirent* entry = readdir(entries)) {
      struct stat status {};
      if (entry->d_ino != output.inode ||
          fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          identityOf(status) != output) {
        continue;
      }
      for (const Picture& picture : pictures) {
        if (picture.directory == directory && picture.failure.empty() &&
            isFileOf(picture.stem, entry->d_name, displayFiles)) {
          found = pathIn(directory, entry->d_name);
        }
      }
      if (!found.empty()) break;
    }
    closedir(entries);
    if (!found.empty()) return found;
  }
  return {};
}

// After a run over folders: the pages of this program and their display
// files in the mirrored folders that no picture of the run made, named in a
// line for each folder, and with --delete removed. Nothing is removed after
// a picture failed, whose pages may be among them.
void tellOfLeftovers(TargetTree& tree, const Options& options, std::int64_t failed,
                     std::ostream& err) {
  for (TargetFolder* folder : tree.folders()) {
    if (!folder->mirrored) continue;
    if (failed > 0) {
      if (options.deleteLeftovers && !options.quiet) {
        err << kMessagePrefix << "--delete removes nothing after a picture failed\n";
      }
      return;
    }
    std::string unavailable;
    const TargetTree::Lease held = tree.lease(*folder, unavailable);
    if (!held) continue;
    std::vector<std::string> names = folder->notMade();
    if (options.deleteLeftovers)
      std::erase_if(names, [&](const std::string& name) { return !folder->remove(name); });
    if (names.empty() || options.quiet) continue;
    err << kMessagePrefix << (folder->path().empty() ? "." : shownName(folder->path())) << ": "
        << (options.deleteLeftovers ? "removed " : "")
        << counted(static_cast<std::int64_t>(names.size()), "file")
        << " that no picture of the run makes any more"
        << (options.deleteLeftovers ? "" : " (--delete removes them)") << ":";
    for (const std::string& name : names) err << ' ' << shownName(name);
    err << '\n';
  }
}

}  // namespace

int runPrepare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
               const StandardStreams& streams) {
  Options options;
  if (const std::optional<std::string> error = readOptions(arguments, options)) {
    err << kMessagePrefix << *error << "\n"
        << "Try 'tavik-prepare --help' for more information.\n";
    return kExitUsage;
  }
  try {
    if (options.help || options.version) {
      emit(out, options.help ? kHelp : "tavik-prepare " TAVIK_VERSION "\n");
      return kExitDone;
    }
  } catch (const FileFailure& failure) {
    err << kMessagePrefix << failure.path << ": " << failure.reason << '\n';
    return kExitFailed;
  }
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads =
      options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : processors;
  // The target is checked before any picture is read.
  Sources sources;
  TargetTree tree(options.directory, sources, options.displayFiles, openFolderLimit(threads));
  if (tree.failure()) {
    err << kMessagePrefix << *tree.failure() << '\n';
    return kExitUsage;
  }
  std::vector<Picture> pictures =
      picturesOf(options.sources, options.directory, options.extensions, options.name);
  for (const Picture& picture : pictures) {
    if (picture.identity) sources.insert(*picture.identity);
  }
  namePictures(pictures, tree);
  // As cat refuses "input file is output file": the list would be written
  // into a picture being read, or into a file the run replaces.
  if (streams.output) {
    const std::string file = fileOfTheRunAt(pictures, *streams.output, options.displayFiles);
    if (!file.empty()) {
      err << kMessagePrefix << "standard output: is " << shownName(file)
          << ", a file of this run, which the list of files would be written into\n";
      return kExitFailed;
    }
  }
  const std::size_t jobs = std::min(threads, pictures.size());
  // What the run passes over is no picture of it.
  const auto prepared = static_cast<std::int64_t>(
      std::count_if(pictures.begin(), pictures.end(),
                    [](const Picture& picture) { return picture.passedOver.empty(); }));
  const bool several = prepared > 1;
  std::optional<ProgressLine> progress;
  if (streams.progressColumns > 0 && several && !options.quiet) {
    progress.emplace(err, streams.progressColumns);
  }

  // Made before the threads, which take its blocked signals; gone after them.
  WritingGate writing;
  const EndingSignals ending(writing, progress ? ProgressLine::kErase : std::string_view{});
  const PictureSettings settings{.wrap = options.wrap,
                                 .encoding = options.encoding,
                                 .displayFiles = options.displayFiles,
                                 .quiet = options.quiet,
                                 .limits = {},
                                 .writing = &writing,
                                 .signalsHeld = ending.signalsHeld(),
                                 .tree = &tree};
  Batch batch(pictures, settings);
  batch.start(jobs);
  std::int64_t pages = 0, displayFiles = 0, withLosses = 0, failed = 0, unchanged = 0;
  std::size_t done = 0, passedOver = 0;
  // The lines of the pictures passed over as pages, held back while every
  // picture so far is one: a run of nothing but pages is a usage error.
  std::vector<std::string> heldBack;
  const auto showProgress = [&] {
    // The picture the list waits for.
    if (progress) progress->show(done, pictures.size(), pages, pictures[done].path);
  };
  const auto tell = [&](const std::string& lines) {
    if (lines.empty()) return;
    if (progress) progress->clear();
    err << lines << std::flush;
  };
  try {
    for (; done < pictures.size(); ++done) {
      showProgress();
      const PictureOutcome outcome = batch.take(done, showProgress);
      if (outcome.passedOver && passedOver == done) {
        heldBack.push_back(outcome.err);
      } else {
        for (const std::string& lines : heldBack) tell(lines);
        heldBack.clear();
        tell(outcome.err);
      }
      emit(out, outcome.out);
      pages += outcome.pages;
      displayFiles += outcome.displayFiles;
      unchanged += outcome.unchanged;
      withLosses += outcome.losses ? 1 : 0;
      failed += outcome.failed ? 1 : 0;
      passedOver += outcome.passedOver ? 1 : 0;
    }
  } catch (const FileFailure& failure) {
    batch.stop();
    if (progress) progress->clear();
    err << kMessagePrefix << failure.path << ": " << failure.reason << '\n';
    return kExitFailed;
  }
  batch.stop();
  if (progress) progress->clear();
  if (passedOver > 0 && static_cast<std::int64_t>(passedOver) == prepared) {
    err << kMessagePrefix
        << "every picture of the sources is a page of this program already; in the form "
           "'tavik-prepare SOURCE DIRECTORY' the pages' DIRECTORY comes last\n"
        << "Try 'tavik-prepare --help' for more information.\n";
    return kExitUsage;
  }
  tellOfLeftovers(tree, options, failed, err);
  if (several && !options.quiet) {
    err << kMessagePrefix << counted(prepared, "picture") << ", " << counted(pages, "page") << ", "
        << counted(displayFiles, "display file") << ", " << counted(withLosses, "picture")
        << " with losses, " << failed << " failed";
    if (passedOver > 0) err << ", " << passedOver << " passed over as pages";
    if (unchanged > 0) err << ", " << counted(unchanged, "file") << " unchanged";
    err << '\n';
  }
  return failed > 0 ? kExitFailed : kExitDone;
}

}  // namespace tavik
