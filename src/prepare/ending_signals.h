#pragma once
// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT), taken for
// the whole run by a thread of their own: on one, no file starts being
// written, those being written are finished, and the process ends by it,
// whatever the other threads are doing.

#include <signal.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "prepare/prepare_picture.h"

namespace tavik {

class EndingSignals {
 public:
  // Blocks those of the signals whose action is the default one (the others,
  // ignored or handled, stay as they are) in the calling thread, and so in
  // every thread it makes afterwards, and starts the thread that waits for
  // them. On one, that thread closes `gate`, writes `lastBytes` to standard
  // error and ends the process by the signal. Make it before the run's other
  // threads. Where no thread can be started, the signals act as before.
  EndingSignals(WritingGate& gate, std::string_view lastBytes);
  // Stops the waiting and gives the calling thread its signal mask back: a
  // signal that came meanwhile then acts as it would have.
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // Whether no ending signal can cut a thread of the run short: each is
  // either taken by the thread or ignored.
  bool signalsHeld() const { return signalsHeld_; }

 private:
  void wait();

  WritingGate& gate_;
  std::string lastBytes_;
  sigset_t watched_{};
  int wakeUp_ = 0;  // the watched signal sent to stop the waiting
  sigset_t previousMask_{};
  bool signalsHeld_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tavik
