// Runs a real program from a test or a benchmark: arguments and environment
// exact, a working directory, standard input, standard output and standard
// error captured apart, optionally a pseudo-terminal as controlling
// terminal, a time limit, and what the run cost. Every suite starts its
// programs through RunProcess.
#ifndef VTRAIL_TESTS_SUPPORT_PROCESS_H_
#define VTRAIL_TESTS_SUPPORT_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ProcessOptions {
  // The whole environment, NAME=value; when not given, the runner's own
  // with VTRAIL_CONFIG=/dev/null unless it names a file already.
  std::optional<std::vector<std::string>> environment;
  std::string directory;  // working directory; empty: the caller's
  std::string input;      // standard input; empty: /dev/null
  // A pseudo-terminal as controlling terminal and standard input; what the
  // program writes to it arrives raw (no LF to CR LF) in `terminal`.
  bool pseudoTerminal = false;
  // A session of its own: without a pseudo-terminal the program then has
  // no controlling terminal, and its console text goes to standard error.
  bool newSession = true;
  bool captureOutput = true;  // else standard output goes to /dev/null
  bool captureErrors = true;  // else standard error goes to /dev/null
  // When not -1, standard output is this descriptor instead (not read).
  int outputFd = -1;
  // After this the whole process group is killed.
  int timeoutSeconds = 60;
  // Runs in the child just before exec (privileges, mounts, tracing); it
  // ends the child with status 120 + n by returning n > 0.
  std::function<int()> inChild;
  // Waits for the child in place of the runner and returns its wait
  // status (a tracer). Output is read after it returns.
  std::function<int(pid_t)> supervise;
};

struct ProcessResult {
  // Exit status, or 128 + the signal number when a signal ended it, as a
  // shell reports it.
  int status = -1;
  int signal = 0;         // the signal that ended it, or 0
  bool timedOut = false;  // killed at the time limit
  std::string output;     // standard output
  std::string errors;     // standard error
  std::string terminal;   // bytes written to the pseudo-terminal
  double seconds = 0;     // wall time from start to end
  long peakKiB = 0;       // the child's peak resident memory
};

// Runs argv[0] (looked up in PATH when it has no slash) with `argv`.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Whether the program is found in PATH.
bool HaveProgram(const std::string& name);

// For inChild: runs the program as the user nobody, where the runner is
// root and so passes every permission by. False when there is no such user
// or the change fails.
bool DropToNobody();

// With VTRAIL_VALGRIND set to valgrind's path, `argv` with `program` run
// under memcheck wherever it appears; an error ends it with status 99 and
// MemcheckReport then gives valgrind's report. Without it, argv as it is.
struct Memcheck {
  std::vector<std::string> argv;
  int logFd = -1;
};
Memcheck UnderMemcheck(const std::vector<std::string>& argv, const std::string& program);
// Memcheck's report for a run that ended with status 99; empty otherwise.
// Closes the log.
std::string MemcheckReport(Memcheck* memcheck, int status);

#endif  // VTRAIL_TESTS_SUPPORT_PROCESS_H_
