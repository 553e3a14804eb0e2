// Runs a program the way a shell would and measures it: wall time and the
// child's peak resident memory.
#ifndef VTRAIL_BENCH_PROCESS_RUNNER_H_
#define VTRAIL_BENCH_PROCESS_RUNNER_H_

#include <string>
#include <vector>

struct Command {
  std::string label;
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  std::string directory;          // where it runs
};

struct Sample {
  double seconds;
  long peakKiB;        // ru_maxrss of the child
  int status;          // exit status; -1 when it did not exit normally
  std::string output;  // standard output, when asked for
};

// Runs `command` to its end in a session of its own (so it has no terminal
// to write to), standard input and error on /dev/null, standard output
// kept when `keepOutput` is set and thrown away otherwise.
Sample RunMeasured(const Command& command, bool keepOutput);

#endif  // VTRAIL_BENCH_PROCESS_RUNNER_H_
