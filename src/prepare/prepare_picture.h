#pragma once
// One picture of a run prepared: rendered, written as its pages (and, when
// asked, their display files), with older pages of its name removed, and
// what the user is told about it.

#include <condition_variable>
#include <mutex>
#include <string>

#include "prepare/rendering.h"
#include "prepare/sources.h"

namespace tavik {

// What every message of tavik-prepare starts with.
inline constexpr std::string_view kMessagePrefix = "tavik-prepare: ";

// The writing of a run's files, let in while the run goes on. A run that
// several threads prepare and that a signal ends closes it, so that no
// picture starts writing, and waits for those writing: no file is left under
// the hidden name it has for a moment while it takes its place, while a
// thread still reading a picture (a FIFO, say) does not hold the end up.
class WritingGate {
 public:
  // False once the gate is closed: nothing may be written.
  bool enter() {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++inside_;
    return true;
  }
  void leave() {
    const std::lock_guard lock(mutex_);
    --inside_;
    left_.notify_all();
  }
  void closeAndWait() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    left_.wait(lock, [this] { return inside_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  int inside_ = 0;
  bool closed_ = false;
};

struct PictureSettings {
  WrapChoice wrap = WrapChoice::kAuto;
  EncodingChoice encoding = EncodingChoice::kAuto;
  bool displayFiles = false;  // also each page's display file, as tavik makes it
  bool quiet = false;         // errors only
  ReadLimits limits;
  WritingGate* writing = nullptr;  // where threads share the run; not owned
};

// What a picture's preparation did and has to say.
struct PictureOutcome {
  std::string out;  // lines for standard output: the pages, or their display files
  std::string err;  // lines for standard error, each "tavik-prepare: ..."
  int pages = 0;    // written
  int displayFiles = 0;
  bool losses = false;  // the pages could not keep everything
  bool failed = false;  // something could not be read or written
};

// Prepares `picture` into its directory, making the folders below the run's
// directory (and that directory) as needed: renders it, writes its pages
// whole, removes the regular files of older pages of its name past its last
// page (NAME-Pnn.ANS and NAME-Pnn.BBS), and, with `displayFiles`, converts
// each page to its display file as tavik does. Stops at the first failure,
// which the outcome tells; the files written before it stay. May run in
// several threads at once, one picture each; where the settings' gate is
// closed before the picture's files are written, none is, and the outcome
// is empty. Throws std::bad_alloc when the
// memory runs out.
PictureOutcome preparePicture(const Picture& picture, const std::string& runDirectory,
                              const PictureSettings& settings);

}  // namespace tavik
