#include "tests/sim_host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "host/host.h"
#include "invocation/command_line.h"

SimEntry Dir(std::string name, std::vector<SimEntry> children) {
  SimEntry entry;
  entry.name = std::move(name);
  entry.children = std::move(children);
  return entry;
}

SimEntry File(std::string name) {
  SimEntry entry;
  entry.name = std::move(name);
  entry.isDirectory = false;
  return entry;
}

SimEntry Locked(SimEntry entry) {
  entry.canEnter = false;
  return entry;
}

SimEntry Unlistable(SimEntry entry) {
  entry.canList = false;
  return entry;
}

namespace {

// The state of the simulated process, set up in the child before the run.
struct SimProcess {
  SimWorld world;
  char currentDrive;
  std::vector<std::vector<std::string>> cwdByDrive;  // components, per volume
  RunResult result;
  int reportFd;
};
SimProcess* sim;

bool EqualIgnoringCase(const std::string& a, const char* b, std::size_t bLength) {
  if (a.size() != bLength) return false;
  for (std::size_t i = 0; i < bLength; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

SimVolume* FindVolume(char letter) {
  for (auto& volume : sim->world.volumes) {
    if (EqualIgnoringCase(std::string(1, volume.letter), &letter, 1)) return &volume;
  }
  return nullptr;
}

std::size_t VolumeIndex(const SimVolume* volume) {
  return static_cast<std::size_t>(volume - sim->world.volumes.data());
}

// Resolves a drive-less absolute path on a volume; returns the entry list
// of the directory and fills `names` with the components as stored.
const std::vector<SimEntry>* Resolve(SimVolume* volume, const std::string& path,
                                     std::vector<std::string>* names, const SimEntry** found) {
  const std::vector<SimEntry>* entries = &volume->rootEntries;
  *found = nullptr;
  names->clear();
  std::size_t at = 1;
  while (at <= path.size()) {
    std::size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    if (end == at) {
      if (end == path.size()) break;
      return nullptr;  // two separators in a row
    }
    const SimEntry* match = nullptr;
    for (const auto& entry : *entries) {
      if (entry.isDirectory && EqualIgnoringCase(entry.name, path.data() + at, end - at)) {
        match = &entry;
        break;
      }
    }
    if (!match) return nullptr;
    names->push_back(match->name);
    entries = &match->children;
    *found = match;
    at = end + 1;
  }
  return entries;
}

std::string DriveLessPath(const std::vector<std::string>& names) {
  if (names.empty()) return "\\";
  std::string path;
  for (const auto& name : names) path += "\\" + name;
  return path;
}

void AppendField(std::string* out, const std::string& field) {
  out->append(std::to_string(field.size()));
  out->push_back(':');
  out->append(field);
}

bool ReadField(const std::string& in, std::size_t* at, std::string* field) {
  const std::size_t colon = in.find(':', *at);
  if (colon == std::string::npos) return false;
  const std::size_t length = std::stoul(in.substr(*at, colon - *at));
  *field = in.substr(colon + 1, length);
  *at = colon + 1 + length;
  return true;
}

}  // namespace

namespace host {

const char kPathSeparator = '\\';
const bool kNamesKeepCase = false;
const ScriptDialect kScriptDialect = ScriptDialect::kCmd;
const bool kCloseProgressLineAtResult = false;

bool MakeDriveRootCurrent(char letter) {
  SimVolume* volume = FindVolume(letter);
  if (!volume || !volume->ready) return false;
  sim->currentDrive = volume->letter;
  sim->cwdByDrive[VolumeIndex(volume)].clear();
  return true;
}

bool MakePathCurrent(const char* path) {
  SimVolume* volume = FindVolume(sim->currentDrive);
  if (!volume || path[0] != '\\') return false;  // the empty path fails too
  std::vector<std::string> names;
  const SimEntry* entry;
  if (!Resolve(volume, path, &names, &entry)) return false;
  if (entry && !entry->canEnter) return false;
  sim->cwdByDrive[VolumeIndex(volume)] = names;
  return true;
}

bool CanEnterPath(const char* path) {
  SimVolume* volume = FindVolume(sim->currentDrive);
  std::vector<std::string> names;
  const SimEntry* entry;
  return volume && path[0] == '\\' && Resolve(volume, path, &names, &entry) &&
         (!entry || entry->canEnter);
}

const char* AbsolutePathPrefix() { return ""; }

const char* ReadCurrentDirectory() {
  if (sim->world.currentDirectoryUnreadable) return nullptr;
  static std::string text;
  if (!sim->world.currentDirectoryOverride.empty()) {
    // A path without "X:" in front (a network path) is not on a drive.
    text = sim->world.currentDirectoryOverride;
    if (text.size() < 3 || text[1] != ':') return nullptr;
    text = text.substr(2);
    return text.c_str();
  }
  text = DriveLessPath(sim->cwdByDrive[VolumeIndex(FindVolume(sim->currentDrive))]);
  return text.c_str();
}

void ListCurrentDirectory(ListingSink sink) {
  SimVolume* volume = FindVolume(sim->currentDrive);
  const auto& names = sim->cwdByDrive[VolumeIndex(volume)];
  std::vector<std::string> resolved;
  const SimEntry* entry;
  const std::string path = DriveLessPath(names);
  const std::vector<SimEntry>* entries = Resolve(volume, path, &resolved, &entry);
  sim->result.listings.push_back(std::string(1, volume->letter) + ":" + path);
  if (!entries || (entry && !entry->canList)) return;
  if (entry || volume->rootHasDotEntries) {
    sink(".", 1, true);
    sink("..", 2, true);
  }
  for (const auto& child : *entries) sink(child.name.c_str(), child.name.size(), child.isDirectory);
}

void ConsoleWrite(const char* text) { sim->result.console += text; }

void WriteStandardOutput(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') sim->result.output += '\r';
    sim->result.output += bytes[i];
  }
}

void EndProcess(int status) {
  const auto& names = sim->cwdByDrive[VolumeIndex(FindVolume(sim->currentDrive))];
  std::string report;
  AppendField(&report, std::to_string(status));
  AppendField(&report, sim->result.console);
  AppendField(&report, sim->result.output);
  AppendField(&report, std::string(1, sim->currentDrive) + ":" + DriveLessPath(names));
  for (const auto& listing : sim->result.listings) AppendField(&report, listing);
  std::size_t at = 0;
  while (at < report.size()) {
    const ssize_t written = write(sim->reportFd, report.data() + at, report.size() - at);
    if (written <= 0) break;
    at += static_cast<std::size_t>(written);
  }
  _exit(0);
}

}  // namespace host

void InstallSimHost(const SimWorld& world) {
  delete sim;
  sim = new SimProcess{world, world.currentDrive, {}, {}, -1};
  sim->cwdByDrive.resize(sim->world.volumes.size());
  SimVolume* volume = FindVolume(world.currentDrive);
  if (volume) {
    std::vector<std::string> names;
    const SimEntry* entry;
    Resolve(volume, world.currentDirectory, &names, &entry);
    sim->cwdByDrive[VolumeIndex(volume)] = names;
  }
}

RunResult RunVtrail(const SimWorld& world, const std::vector<std::string>& arguments) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    InstallSimHost(world);
    sim->reportFd = fds[1];
    // Mutable copies, as a process receives its arguments.
    std::vector<char*> argv;
    argv.push_back(strdup("v"));
    for (const auto& argument : arguments) argv.push_back(strdup(argument.c_str()));
    argv.push_back(nullptr);
    RunCommand(static_cast<int>(argv.size() - 1), argv.data());
  }
  close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof(buffer))) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);

  RunResult result;
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) {
    result.status = WIFSIGNALED(waitStatus) ? -WTERMSIG(waitStatus) : -1000;
    return result;
  }
  std::size_t at = 0;
  std::string field;
  if (!ReadField(report, &at, &field)) return result;
  result.status = std::stoi(field);
  ReadField(report, &at, &result.console);
  ReadField(report, &at, &result.output);
  ReadField(report, &at, &result.finalDirectory);
  while (ReadField(report, &at, &field)) result.listings.push_back(field);
  return result;
}
