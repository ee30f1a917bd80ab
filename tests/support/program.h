#pragma once
// Runs the built programs as a user would, with standard input from /dev/null
// and standard output and error captured apart: to their end, or started for
// a test that needs the run while it goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavik {

struct ProgramResult {
  int status = -1;     // exit status; 128 + signal number when killed
  std::string output;  // standard output
  std::string errors;  // standard error
  long peakKiB = 0;    // the most memory the program held at once
};

// The value of the environment variable `variable` when it is set, else
// `built`, what this build made; stops the test when there is neither.
inline std::string builtOrFromEnvironment(const char* variable, const char* built) {
  if (const char* value = std::getenv(variable)) return value;
  if (built != nullptr) return built;
  throw std::runtime_error(std::string(variable) + " is not set");
}

#ifndef TAVIK_BUILT_BINARY
#define TAVIK_BUILT_BINARY nullptr
#endif
#ifndef TAVIK_BUILT_PREPARE_BINARY
#define TAVIK_BUILT_PREPARE_BINARY nullptr
#endif
#ifndef TAVIK_BUILT_SOURCE_DIR
#define TAVIK_BUILT_SOURCE_DIR nullptr
#endif

// The program under test: TAVIK_BINARY when it is set, else the one this build made.
inline std::string tavikBinary() {
  return builtOrFromEnvironment("TAVIK_BINARY", TAVIK_BUILT_BINARY);
}

// The second program: TAVIK_PREPARE_BINARY when it is set, else the one this build made.
inline std::string tavikPrepareBinary() {
  return builtOrFromEnvironment("TAVIK_PREPARE_BINARY", TAVIK_BUILT_PREPARE_BINARY);
}

// The project's source directory: TAVIK_SOURCE_DIR when it is set, else this build's.
inline std::string sourceDir() {
  return builtOrFromEnvironment("TAVIK_SOURCE_DIR", TAVIK_BUILT_SOURCE_DIR);
}

// Where a program's standard output goes: captured, or into a pipe whose
// reader has gone, so that every write to it fails with EPIPE.
enum class Output { kCaptured, kReaderGone };

// How a program is started.
struct StartOptions {
  // Shell commands ("ulimit -f 0", say) run first, in the shell that then
  // becomes the program.
  std::string setup;
  Output output = Output::kCaptured;
  // Where standard output goes instead, when not -1 (a terminal, say); the
  // result then holds none of it.
  int outputFd = -1;
  // Standard error on a pseudo-terminal of 80 columns of its own, whose bytes
  // the result holds as ever.
  bool errorsOnATerminal = false;
  // The signals blocked when the program starts; none when null.
  const sigset_t* blocked = nullptr;
};

// A program started in the current directory, with standard input from
// /dev/null, standard output captured through a pipe (read as it comes, so
// that the program never waits for it) and standard error through a
// temporary file (removed at once), for tests that need its process id,
// several runs at once, or its end later. A run still going when it is
// destroyed is killed.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const StartOptions& options = {}) {
    std::vector<std::string> words;
    if (!options.setup.empty()) words = {"/bin/sh", "-c", options.setup + "\nexec \"$0\" \"$@\""};
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A sanitized build keeps freed memory in quarantine, which would look like
    // growth with the input; a small quarantine keeps its peak honest.
    std::vector<std::string> environment;
    bool asanSet = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
        text += ":quarantine_size_mb=1";
        asanSet = true;
      }
      environment.push_back(text);
    }
    if (!asanSet) environment.push_back("ASAN_OPTIONS=quarantine_size_mb=1");
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    int outputEnds[2];
    if (pipe(outputEnds) != 0) throw std::runtime_error("pipe failed");
    errors_ = temporaryFile();
    std::string terminal;
    if (options.errorsOnATerminal) {
      terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
      if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
      }
      terminal = ptsname(terminal_);
    }
    int readerGone[2] = {-1, -1};
    if (options.output == Output::kReaderGone) {
      if (pipe(readerGone) != 0) throw std::runtime_error("pipe failed");
      close(readerGone[0]);
    }
    const int outputFd = options.outputFd >= 0 ? options.outputFd
                         : readerGone[1] >= 0  ? readerGone[1]
                                               : outputEnds[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_addclose(&actions, outputEnds[0]);
    posix_spawn_file_actions_addclose(&actions, outputEnds[1]);
    if (terminal.empty()) {
      posix_spawn_file_actions_adddup2(&actions, errors_, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.blocked != nullptr) {
      posix_spawnattr_setsigmask(&attributes, options.blocked);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    const int spawned =
        posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (readerGone[1] >= 0) close(readerGone[1]);
    close(outputEnds[1]);
    if (spawned != 0) {
      close(outputEnds[0]);
      throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    reader_ = std::thread([this, fd = outputEnds[0]] {
      output_ = readAll(fd);
      close(fd);
    });
  }
  ~StartedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      finish();
    }
    if (reader_.joinable()) reader_.join();
    for (const int fd : {errors_, terminal_}) {
      if (fd >= 0) close(fd);
    }
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const {
    siginfo_t info{};
    return pid_ > 0 &&
           waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // Waits for the end of the run, killing it after `limit` if one is given
  // (a failure of the test), and returns what it did.
  ProgramResult finish(std::chrono::milliseconds limit = std::chrono::milliseconds::zero()) {
    if (limit.count() > 0) {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (running()) {
        kill(pid_, SIGKILL);
        ADD_FAILURE() << "the run did not end within " << limit.count() << " ms";
      }
    }
    int wstatus = 0;
    rusage usage{};
    while (wait4(pid_, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    ProgramResult result;
    result.peakKiB = usage.ru_maxrss;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (reader_.joinable()) reader_.join();
    result.output = output_;
    // What the program wrote to a terminal waits in its buffer; the terminal's
    // own end is closed by now, so reading stops at its end (EIO).
    result.errors = terminal_ >= 0 ? readAll(terminal_) : contentOf(errors_);
    return result;
  }

 private:
  static int temporaryFile() {
    char path[] = "/tmp/tavik-output-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    unlink(path);
    return fd;
  }
  static std::string readAll(int fd) {
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);) {
      if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  static std::string contentOf(int fd) {
    lseek(fd, 0, SEEK_SET);
    return readAll(fd);
  }

  pid_t pid_ = -1;
  std::thread reader_;  // of standard output, until the program closes it
  std::string output_;
  int errors_ = -1;
  int terminal_ = -1;
};

// Runs `program` with `arguments` in the current directory to its end, after
// `setup` if one is given, with standard output as `outputTo` says.
inline ProgramResult runBinary(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& setup = {}, Output outputTo = Output::kCaptured) {
  return StartedProgram(program, arguments, {.setup = setup, .output = outputTo}).finish();
}

// Runs `program` with `arguments` in the current directory, with standard
// error on a pseudo-terminal of its own, whose bytes `errors` then holds.
inline ProgramResult runWithErrorsOnATerminal(const std::string& program,
                                              const std::vector<std::string>& arguments) {
  return StartedProgram(program, arguments, {.errorsOnATerminal = true}).finish();
}

// The lines of a program's output, each without its line feed.
inline std::vector<std::string> linesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output.substr(start, end - start));
  }
  return lines;
}

// Runs tavik with `arguments` in the current directory, after `setup` if one is given.
inline ProgramResult runProgram(const std::vector<std::string>& arguments,
                                const std::string& setup = {}) {
  return runBinary(tavikBinary(), arguments, setup);
}

// Runs tavik-prepare with `arguments` in the current directory, after `setup` if one is given.
inline ProgramResult runPrepareProgram(const std::vector<std::string>& arguments,
                                       const std::string& setup = {},
                                       Output outputTo = Output::kCaptured) {
  return runBinary(tavikPrepareBinary(), arguments, setup, outputTo);
}

}  // namespace tavik
