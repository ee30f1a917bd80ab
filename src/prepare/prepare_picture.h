#pragma once
// One picture of a run prepared: rendered, written as its pages (and, when
// asked, their display files), with older pages of its name removed, and
// what the user is told about it.

#include <condition_variable>
#include <mutex>
#include <string>

#include "prepare/rendering.h"
#include "prepare/sources.h"
#include "prepare/target_folders.h"

namespace tavik {

// What every message of tavik-prepare starts with.
inline constexpr std::string_view kMessagePrefix = "tavik-prepare: ";

// The writing of a run's files, each file let in on its own while the run
// goes on. A signal that ends the run closes it: no file starts being written or
// removed, and the end waits for those under way, so that no file is left
// half in its place, while a thread still reading a picture (a FIFO, say)
// does not hold the end up.
class WritingGate {
 public:
  // begin() and end() around one file, for as long as the object lives;
  // with no gate (null) the file is always begun.
  class FileScope {
   public:
    explicit FileScope(WritingGate* gate)
        : gate_(gate), mayWrite_(gate == nullptr || gate->begin()) {}
    ~FileScope() {
      if (gate_ != nullptr && mayWrite_) gate_->end();
    }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;
    // False when the gate is closed: the file must not be touched.
    bool mayWrite() const { return mayWrite_; }

   private:
    WritingGate* gate_;
    bool mayWrite_;
  };

  // Begins the writing or the removal of one file: false once the gate is
  // closed, and nothing may then be written. Each true is matched by end().
  bool begin() {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++inside_;
    return true;
  }
  void end() {
    const std::lock_guard lock(mutex_);
    --inside_;
    ended_.notify_all();
  }
  // Lets no file begin any more, and returns once every file begun has ended.
  void close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    ended_.wait(lock, [this] { return inside_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int inside_ = 0;
  bool closed_ = false;
};

struct PictureSettings {
  WrapChoice wrap = WrapChoice::kAuto;
  EncodingChoice encoding = EncodingChoice::kAuto;
  bool displayFiles = false;  // also each page's display file, as tavik makes it
  bool quiet = false;         // errors only
  ReadLimits limits;
  WritingGate* writing = nullptr;  // what each file written or removed begins in; not owned
  // The run holds the ending signals back in every thread that writes.
  bool signalsHeld = false;
  TargetTree* tree = nullptr;  // the folders the pictures' pages go to; not owned
};

// What a picture's preparation did and has to say.
struct PictureOutcome {
  std::string out;  // lines for standard output: the pages, or their display files
  std::string err;  // lines for standard error, each "tavik-prepare: ..."
  int pages = 0;    // written, or left as they were
  int displayFiles = 0;
  int unchanged = 0;        // pages and display files that held their bytes already
  bool losses = false;      // the pages could not keep everything
  bool failed = false;      // something could not be read or written
  bool passedOver = false;  // a page of this program already, prepared as nothing
};

// Prepares `picture` into the folder namePictures gave it, held by a lease
// of the settings' tree (one no longer the folder it was fails the picture):
// renders it, passes over a page of this program,
// writes its pages (each whole, or left where it holds its bytes), removes
// the older pages of this program past its last one, and with
// `displayFiles` writes each page's display file beside it, as tavik makes
// it. Pages keep from the group and others what the picture keeps from
// them. Each file begins in the settings' gate; once it is closed, no more
// do. The first failure ends the picture, told in the outcome; files
// written before it stay. One picture a thread. Throws std::bad_alloc.
PictureOutcome preparePicture(const Picture& picture, const PictureSettings& settings);

}  // namespace tavik
