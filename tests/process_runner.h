// Runs a real program with its standard output and standard error captured
// and, optionally, a pseudo-terminal as its controlling terminal.
#ifndef VTRAIL_TESTS_PROCESS_RUNNER_H_
#define VTRAIL_TESTS_PROCESS_RUNNER_H_

#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;       // exit status; negative when killed by a signal
  std::string terminal;  // bytes the program wrote to its terminal, raw
  std::string output;    // standard output
  std::string errors;    // standard error
};

enum class Terminal { kPseudoTerminal, kNone };

// Runs argv[0] (a path) with `argv` in `directory`. With kNone the program
// runs in a new session without a controlling terminal.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& directory,
                         Terminal terminal);

#endif  // VTRAIL_TESTS_PROCESS_RUNNER_H_
