// Running real programs (shells, tmux) from the tests: exact bytes in and
// out, and a scratch directory that is removed again.
#ifndef VTRAIL_TESTS_SHELL_CHILD_PROCESS_H_
#define VTRAIL_TESTS_SHELL_CHILD_PROCESS_H_

#include <string>
#include <vector>

struct ChildRun {
  int status = -1;  // exit status; 128 + signal number when killed
  std::string out;  // standard output
  std::string err;  // standard error
};

struct ChildOptions {
  std::vector<std::string> environment;  // NAME=value, the whole environment
  std::string directory;                 // working directory; empty: the caller's
  std::string input;                     // standard input
  // In a session of its own, the child has no controlling terminal, so
  // whatever it means for the terminal goes to standard error.
  bool newSession = true;
  int timeoutSeconds = 60;
};

// Runs argv[0] (looked up in PATH) with the given arguments and waits for
// it. A child still running after the timeout is killed.
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// Whether the program is found in PATH.
bool HaveProgram(const std::string& name);

// A fresh directory under /tmp, by its real path; removed with everything in
// it when the object goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const char* label);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Whole-file helpers over exact bytes. ReadFile gives "" for a missing file.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
bool MakeDirectories(const std::string& path);

// Every path below root whose last name is name.
std::vector<std::string> FindNamed(const std::string& root, const std::string& name);

#endif  // VTRAIL_TESTS_SHELL_CHILD_PROCESS_H_
