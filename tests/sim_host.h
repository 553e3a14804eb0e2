// A simulated Win32 host: drive-lettered volumes resolved without regard to
// case, listings in a given order, the console as a byte stream and
// standard output in text mode. RunVtrail runs the whole command on it in a
// child process and returns what the process left behind.
#ifndef VTRAIL_TESTS_SIM_HOST_H_
#define VTRAIL_TESTS_SIM_HOST_H_

#include <string>
#include <vector>

struct SimEntry {
  std::string name;
  bool isDirectory = true;
  std::vector<SimEntry> children;  // in listing order
  bool canEnter = true;            // SetCurrentDirectoryA fails when false
  bool canList = true;             // FindFirstFileA fails when false
};

SimEntry Dir(std::string name, std::vector<SimEntry> children = {});
SimEntry File(std::string name);
SimEntry Locked(SimEntry entry);      // cannot be made current
SimEntry Unlistable(SimEntry entry);  // can be entered, not listed

struct SimVolume {
  char letter;
  std::vector<SimEntry> rootEntries;  // in listing order
  bool ready = true;
  // Whether the root lists "." and ".." first, as a directory below it does.
  bool rootHasDotEntries = false;
};

struct SimWorld {
  std::vector<SimVolume> volumes;
  char currentDrive = 'C';
  // The current directory on the current drive as the platform reports it,
  // with its case: "\\" or "\\Abc\\De".
  std::string currentDirectory = "\\";
  // What GetCurrentDirectoryA gives instead when set: a network path, say.
  std::string currentDirectoryOverride;
  bool currentDirectoryUnreadable = false;
};

struct RunResult {
  int status = -1;                    // exit status; negative when the child crashed
  std::string console;                // bytes written to the console
  std::string output;                 // bytes on standard output, after text mode
  std::vector<std::string> listings;  // each directory listed: "D:\\path"
  std::string finalDirectory;         // current drive and directory at the end
};

RunResult RunVtrail(const SimWorld& world, const std::vector<std::string>& arguments);

// Makes `world` the host of this process, for tests that call single
// procedures of the search, which never end the process.
void InstallSimHost(const SimWorld& world);

// The console text a run of these worked examples prints for not found.
inline const char* kNotFound = "Sorry, similar directory names not found.\n\r";

#endif  // VTRAIL_TESTS_SIM_HOST_H_
