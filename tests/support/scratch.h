// Scratch directories and whole-file helpers over exact bytes, for every
// suite.
#ifndef VTRAIL_TESTS_SUPPORT_SCRATCH_H_
#define VTRAIL_TESTS_SUPPORT_SCRATCH_H_

#include <functional>
#include <string>
#include <vector>

// A fresh directory under /tmp, by its real path; removed with everything in
// it, whatever its permissions, when the object goes.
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

// Removes a tree however deep, and whatever its permissions.
void RemoveTree(const std::string& path);

// ReadFile gives "" for a missing file.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
// Makes the directory and its missing parents.
bool MakeDirectories(const std::string& path);

// Every path below root whose last name is name.
std::vector<std::string> FindNamed(const std::string& root, const std::string& name);

// Waits until the condition holds, looking again every 20 ms; false when
// it still does not after the timeout. Every wait of the suites is for a
// condition, never for a time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutSeconds);

// Waits until the file exists; false after the timeout.
bool WaitForFile(const std::string& path, int timeoutSeconds);
// Waits until the file exists and holds something: a shell's redirection
// makes the file empty before the command writes to it. False after the
// timeout.
bool WaitForContent(const std::string& path, int timeoutSeconds);

#endif  // VTRAIL_TESTS_SUPPORT_SCRATCH_H_
