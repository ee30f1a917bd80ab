#include "prepare/ending_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <system_error>

#include "common/write_all.h"
#include "files/file_replacement.h"

namespace tavik {

// Blocked in every thread and taken by one: a signal then acts at a moment
// the run chooses, not in the middle of whatever thread the system picks,
// and the thread that writes the list to standard output (blocked on a
// reader that never reads, say) does not hold the end up. A signal the run
// was started with ignored (nohup, a background job) stays ignored.
EndingSignals::EndingSignals(WritingGate& gate, std::string_view lastBytes)
    : gate_(gate), lastBytes_(lastBytes) {
  sigemptyset(&watched_);
  bool handled = false;  // by a handler of the host's
  for (const int signal : kEndingSignals) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) {
      handled = handled || action.sa_handler != SIG_IGN;
      continue;
    }
    sigaddset(&watched_, signal);
    if (wakeUp_ == 0) wakeUp_ = signal;
  }
  if (wakeUp_ == 0 || pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_) != 0) return;
  try {
    thread_ = std::thread([this] { wait(); });
    signalsHeld_ = !handled;
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
}

EndingSignals::~EndingSignals() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  pthread_kill(thread_.native_handle(), wakeUp_);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void EndingSignals::wait() {
  for (;;) {
    siginfo_t info{};
    const int signal = sigwaitinfo(&watched_, &info);
    // Cut short (EINTR) by a stop and a continue, SIGSTOP and SIGCONT.
    if (signal < 0) continue;
    // The wake-up is the one signal this process sends itself; the same
    // signal from elsewhere still ends the run.
    if (stopping_ && info.si_pid == getpid()) return;
    gate_.close();
    writeAll(STDERR_FILENO, lastBytes_.data(), lastBytes_.size());
    // The default action, which the run found, ends the process once the
    // signal is unblocked in this thread.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    std::_Exit(128 + signal);
  }
}

}  // namespace tavik
