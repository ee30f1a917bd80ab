// Runs commands as whole processes and measures them: wall time and peak
// resident memory of each run, with standard input and output on /dev/null.
// The commands take turns, round after round, so that they meet the same
// machine; one round first warms the caches and is not counted.
//
//   run_timed RUNS [--before SHELL_COMMAND] -- COMMAND ARGS... [-- COMMAND ARGS...]...
//
// With --before, `sh -c SHELL_COMMAND` runs ahead of every run, untimed: to
// remove what the run before left, say, so that each run starts alike.
//
// Prints one line per command, in the order given:
//   MEDIAN_SECONDS MIN_SECONDS PEAK_RSS_KIB EXIT_STATUS
// EXIT_STATUS is that of the last run (128 + signal for a killed one).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Measure {
  double seconds;
  long peakKib;
  int status;
};

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// posix_spawn starts the child without a copy of this process, so the peak
// memory that the kernel reports is the command's own.
Measure runOnce(const std::vector<char*>& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, command[0], &actions, nullptr, command.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "run_timed: %s: %s\n", command[0], std::strerror(error));
    std::exit(1);
  }
  int wstatus = 0;
  rusage usage{};
  while (wait4(child, &wstatus, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  const double seconds = now() - start;
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return {seconds, usage.ru_maxrss, status};
}

}  // namespace

int main(int argc, char** argv) {
  int first = 2;
  std::vector<char*> before;
  if (argc > 3 && std::string(argv[2]) == "--before") {
    before = {const_cast<char*>("sh"), const_cast<char*>("-c"), argv[3], nullptr};
    first = 4;
  }
  if (argc < first + 2 || std::string(argv[first]) != "--") {
    std::fprintf(stderr,
                 "usage: run_timed RUNS [--before SHELL_COMMAND] -- COMMAND ARGS... "
                 "[-- COMMAND ARGS...]...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  // A run of the command before, untimed; a failure ends the measurement.
  const auto prepare = [&before] {
    if (before.empty()) return;
    const Measure setUp = runOnce(before);
    if (setUp.status != 0) {
      std::fprintf(stderr, "run_timed: the command before ended with status %d\n", setUp.status);
      std::exit(1);
    }
  };
  std::vector<std::vector<char*>> commands;
  for (int index = first; index < argc; ++index) {
    if (std::string(argv[index]) == "--") {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[index]);
    }
  }
  for (auto& command : commands) {
    if (command.empty()) {
      std::fprintf(stderr, "run_timed: empty command\n");
      return 2;
    }
    command.push_back(nullptr);
  }

  for (const auto& command : commands) {  // warm-up
    prepare();
    runOnce(command);
  }
  std::vector<std::vector<Measure>> results(commands.size());
  for (int round = 0; round < runs; ++round) {
    for (std::size_t index = 0; index < commands.size(); ++index) {
      prepare();
      results[index].push_back(runOnce(commands[index]));
    }
  }

  for (auto& measures : results) {
    std::vector<double> seconds;
    long peak = 0;
    for (const Measure& m : measures) {
      seconds.push_back(m.seconds);
      peak = std::max(peak, m.peakKib);
    }
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    std::printf("%.6f %.6f %ld %d\n", median, seconds.front(), peak, measures.back().status);
  }
  return 0;
}
