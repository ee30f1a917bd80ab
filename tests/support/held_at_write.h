#pragma once
// A program held at a write of its own: run under ptrace, stopped at the
// first write(2) to a file that a test picks by its descriptor's path, just
// before that write or just after it. So the moment a test needs (a reader,
// a kill, a second run, a full disk in the middle of writing a file) comes
// every time, not by timing luck.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavik {

class HeldAtWrite {
 public:
  enum class When { kBefore, kAfter };
  // Whether the write to descriptor `fd`, which leads to `path` (as
  // /proc/PID/fd shows it: "/dir/#123 (deleted)" for a file without a name),
  // is the one to hold at.
  using Pick = std::function<bool(int fd, const std::string& path)>;

  // Runs `program` with `arguments` in the current directory, standard input
  // from /dev/null and standard output and error into the files `output`
  // and `output` + ".errors", until the write `pick` takes or its end.
  // With `outputFd` given, standard output goes there instead, a terminal say.
  HeldAtWrite(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& output, Pick pick, When when, int outputFd = -1)
      : pick_(std::move(pick)), when_(when) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string errors = output + ".errors";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out =
          outputFd >= 0 ? outputFd : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
      raise(SIGSTOP);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (!waitStop(status) || !WIFSTOPPED(status)) throw std::runtime_error("no start under ptrace");
    ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    runToTheWrite();
  }
  ~HeldAtWrite() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  HeldAtWrite(const HeldAtWrite&) = delete;
  HeldAtWrite& operator=(const HeldAtWrite&) = delete;

  // Whether this system lets a test trace its own children (a container may
  // not).
  static bool available() {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t pid() const { return pid_; }
  // Whether the program is held at the write; false when it ended first.
  bool held() const { return held_; }
  // The descriptor of the write held at.
  int fd() const { return fd_; }

  // Lets the program go on to its end, after `signal` if one is given, and
  // returns its exit status (128 + the signal's number when one ended it).
  int finish(int signal = 0) {
    int status = exitStatus_;
    if (pid_ < 0) return decoded(status);
    if (held_) {
      if (signal != 0) kill(pid_, signal);
      // Detached at a stop of the tracer's own, the program goes on as if
      // nothing had watched it; a pending signal comes next.
      ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
      held_ = false;
    }
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return decoded(status);
  }

 private:
  static int decoded(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  bool waitStop(int& status) {
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  void runToTheWrite() {
    int deliver = 0;
    bool inPickedWrite = false;
    for (;;) {
      ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
      deliver = 0;
      int status = 0;
      if (!waitStop(status)) return;
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        // Ended before the write; finish reports how.
        exitStatus_ = status;
        pid_ = -1;
        return;
      }
      if (!WIFSTOPPED(status)) continue;
      const int signal = WSTOPSIG(status);
      if (signal == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info) <=
            0) {
          continue;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) {
          const int fd = static_cast<int>(info.entry.args[0]);
          if (pick_(fd, pathOf(fd))) {
            fd_ = fd;
            if (when_ == When::kBefore) {
              held_ = true;
              return;
            }
            inPickedWrite = true;
          }
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && inPickedWrite) {
          held_ = true;
          return;
        }
      } else if (status >> 8 != (SIGTRAP | PTRACE_EVENT_EXEC << 8)) {
        deliver = signal;  // the program's own signal, passed on
      }
    }
  }

  std::string pathOf(int fd) const {
    char link[64];
    snprintf(link, sizeof link, "/proc/%d/fd/%d", static_cast<int>(pid_), fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
  }

  Pick pick_;
  When when_;
  pid_t pid_ = -1;
  bool held_ = false;
  int fd_ = -1;
  int exitStatus_ = 0;
};

}  // namespace tavik
