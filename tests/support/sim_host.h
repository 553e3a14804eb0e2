// The simulated Win32 host: drive-lettered volumes resolved without regard
// to case, listings in a given order, the console as a byte stream and
// standard output in text mode. RunVtrail runs the whole command on it in a
// child process and returns what the process left behind; the fuzzer runs
// it in its own process with RunVtrailInProcess.
#ifndef VTRAIL_TESTS_SIM_HOST_H_
#define VTRAIL_TESTS_SIM_HOST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct SimEntry {
  std::string name;
  bool isDirectory = true;
  std::vector<SimEntry> children;  // in listing order
  bool canEnter = true;            // SetCurrentDirectoryA fails when false
  bool canList = true;             // FindFirstFileA fails when false
  // A junction: the drive-less path on the same volume ("\\a\\b") that
  // it leads to, resolved when reached.
  std::string linkTo;
};

SimEntry Dir(std::string name, std::vector<SimEntry> children = {});
SimEntry File(std::string name);
SimEntry Locked(SimEntry entry);      // cannot be made current
SimEntry Unlistable(SimEntry entry);  // can be entered, not listed
SimEntry Junction(std::string name, std::string target);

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
  // The terminal the picker draws on: whether there is one, its size,
  // whether it shows colour (RunVtrail sets NO_COLOR and TERM to say so),
  // and the keys the user will press, as a POSIX terminal sends them (none
  // left: the terminal cannot be read).
  bool terminal = true;
  int consoleRows = 24;
  int consoleColumns = 80;
  bool colours = false;
  std::string consoleKeys;
  // The configuration file's text; no file at all when not set.
  std::optional<std::string> configuration;
  bool configurationUnreadable = false;
};

struct RunResult {
  int status = -1;      // exit status; negative when the child crashed
  std::string console;  // bytes written to the console
  std::string output;   // bytes on standard output, after text mode
  // Each directory listed, in order: its drive letter, ':' and the path it
  // was entered by ("X:\\" for a root).
  std::vector<std::string> listings;
  // Each level the search said it would list next, in the same form.
  std::vector<std::vector<std::string>> expectedListings;
  std::string finalDirectory;  // current drive and directory at the end
  // The picker's last screen: its lines, each ended by a line feed,
  // highlighted parts in [], a line drawn selected behind a '*', then
  // "cursor N"; "(still open)" after it when the process ended without
  // giving the terminal back.
  std::string screen;
};

RunResult RunVtrail(const SimWorld& world, const std::vector<std::string>& arguments);

// The same in this process, for the fuzzer: ending the process hands
// control back here. The search's records of the run before are dropped.
RunResult RunVtrailInProcess(const SimWorld& world, const std::vector<std::string>& arguments);

// Makes `world` the host of this process, for tests that call single
// procedures of the search, which never end the process.
void InstallSimHost(const SimWorld& world);

// The first volume whose letter equals `letter` without regard to case.
const SimVolume* FindVolume(const SimWorld& world, char letter);

// What a directory change to `path` (drive-less, starting with '\\')
// reaches on `volume`: the directory's entries, the directory itself (null
// for the root) and the names along the way as stored. Components resolve
// case-blind to the first directory of that name, through junctions (at
// most 63 on the way, as on Windows). False when some component does not
// resolve.
struct Resolved {
  const std::vector<SimEntry>* entries = nullptr;
  const SimEntry* directory = nullptr;
  std::vector<std::string> names;
};
bool ResolvePath(const SimVolume& volume, const std::string& path, Resolved* resolved);

// The console text a run of these worked examples prints for not found.
inline const char* kNotFound = "Sorry, similar directory names not found.\n\r";

#endif  // VTRAIL_TESTS_SIM_HOST_H_
