#pragma once
// Runs the built programs as a user would, with standard input from /dev/null
// and standard output and error captured apart.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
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

// Runs `program` with `arguments` in the current directory. A `setup` of shell
// commands ("ulimit -f 0", say) runs first, in the shell that then becomes the
// program. Standard error goes through a temporary file, removed at once.
inline ProgramResult runBinary(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& setup = {}, Output outputTo = Output::kCaptured) {
  std::vector<std::string> words;
  if (!setup.empty()) words = {"/bin/sh", "-c", setup + "\nexec \"$0\" \"$@\""};
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::string& binary = words.front();
  std::vector<char*> argv;
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  if (outputTo == Output::kReaderGone) {
    close(pipeEnds[0]);
    pipeEnds[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  char errorsPath[] = "/tmp/tavik-errors-XXXXXX";
  const int errorsFd = mkstemp(errorsPath);
  if (errorsFd < 0) throw std::runtime_error("mkstemp failed");
  unlink(errorsPath);
  posix_spawn_file_actions_adddup2(&actions, errorsFd, 2);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  posix_spawn_file_actions_addclose(&actions, errorsFd);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    close(errorsFd);
    throw std::runtime_error("cannot start " + binary);
  }
  ProgramResult result;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int wstatus = 0;
  rusage usage{};
  while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakKiB = usage.ru_maxrss;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  lseek(errorsFd, 0, SEEK_SET);
  for (ssize_t got; (got = read(errorsFd, buffer, sizeof buffer)) > 0;) {
    result.errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(errorsFd);
  return result;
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

// Runs `program` with `arguments` in the current directory, with standard
// error on a pseudo-terminal of 80 columns, whose bytes `errors` then holds.
inline ProgramResult runWithErrorsOnATerminal(const std::string& program,
                                              const std::vector<std::string>& arguments) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string terminal = ptsname(master);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  ProgramResult result;
  char buffer[65536];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // What the program wrote waits in the terminal's buffer; the terminal's
  // own end is closed by now, so reading stops at its end (EIO).
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
    result.errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  return result;
}

// Runs tavik-prepare with `arguments` in the current directory, after `setup` if one is given.
inline ProgramResult runPrepareProgram(const std::vector<std::string>& arguments,
                                       const std::string& setup = {},
                                       Output outputTo = Output::kCaptured) {
  return runBinary(tavikPrepareBinary(), arguments, setup, outputTo);
}

}  // namespace tavik
