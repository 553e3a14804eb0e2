#include "fuzz/fuzz_host.h"

#include <vector>

#include "host/host.h"
#include "invocation/command_line.h"
#include "search/arena.h"

namespace {

// Thrown by EndProcess. Unwinding, unlike a long jump, runs the destructors
// of the frames it leaves (the result script's strings), so nothing leaks
// from one run to the next.
struct ProcessEnd {
  int status;
};

struct SimulatedProcess {
  const FuzzWorld* world;
  std::size_t currentVolume;
  std::vector<Resolved> currentDirectories;  // one per volume
  std::vector<std::string> currentPaths;     // as each was entered
  FuzzRun run;
};
SimulatedProcess process;

const FuzzVolume& CurrentVolume() { return process.world->volumes[process.currentVolume]; }

}  // namespace

namespace host {

const char kPathSeparator = '\\';
const bool kNamesKeepCase = false;
const ScriptDialect kScriptDialect = ScriptDialect::kCmd;
const bool kCloseProgressLineAtResult = false;

bool MakeDriveRootCurrent(char letter) {
  const FuzzVolume* volume = FindVolume(*process.world, letter);
  if (!volume || !volume->ready) return false;
  process.currentVolume = static_cast<std::size_t>(volume - process.world->volumes.data());
  process.currentDirectories[process.currentVolume] = Resolved{&volume->rootEntries, nullptr};
  process.currentPaths[process.currentVolume] = "\\";
  return true;
}

bool MakePathCurrent(const char* path) {
  if (!CurrentVolume().ready) return false;
  Resolved resolved;
  if (!ResolvePath(CurrentVolume(), path, &resolved)) return false;
  if (resolved.directory && !resolved.directory->canEnter) return false;
  process.currentDirectories[process.currentVolume] = resolved;
  process.currentPaths[process.currentVolume] = path;
  return true;
}

bool CanEnterPath(const char* path) {
  Resolved resolved;
  return CurrentVolume().ready && ResolvePath(CurrentVolume(), path, &resolved) &&
         (!resolved.directory || resolved.directory->canEnter);
}

const char* AbsolutePathPrefix() { return ""; }

const char* ReadCurrentDirectory() {
  if (process.world->currentDirectoryUnreadable) return nullptr;
  return process.world->currentDirectory.c_str();
}

void ListCurrentDirectory(ListingSink sink) {
  const FuzzVolume& volume = CurrentVolume();
  const Resolved& current = process.currentDirectories[process.currentVolume];
  process.run.listings.push_back(std::string(1, volume.letter) + ":" +
                                 process.currentPaths[process.currentVolume]);
  if (!volume.ready || (current.directory && !current.directory->canList)) return;
  if (current.directory || volume.rootHasDotEntries) {
    sink(".", 1, true);
    sink("..", 2, true);
  }
  for (const auto& entry : *current.entries)
    sink(entry.name.c_str(), entry.name.size(), entry.isDirectory);
}

void ConsoleWrite(const char* text) { process.run.console += text; }

void WriteStandardOutput(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') process.run.output += '\r';
    process.run.output += bytes[i];
  }
}

void EndProcess(int status) { throw ProcessEnd{status}; }

}  // namespace host

FuzzRun RunInProcess(const FuzzWorld& world) {
  process = SimulatedProcess{&world, world.currentVolume, {}, {}, {}};
  for (const auto& volume : world.volumes) {
    process.currentDirectories.push_back(Resolved{&volume.rootEntries, nullptr});
    process.currentPaths.push_back("\\");
  }
  Resolved start;
  if (ResolvePath(CurrentVolume(), world.currentDirectory, &start)) {
    process.currentDirectories[process.currentVolume] = start;
    process.currentPaths[process.currentVolume] = world.currentDirectory;
  }

  // The previous run's records are dead; the search state is reset by
  // RunCommand itself.
  ArenaRewind(&recordArena);
  ArenaRewind(&scratchArena);

  // Mutable copies, as a process receives its arguments.
  std::vector<std::string> texts{"v"};
  texts.insert(texts.end(), world.arguments.begin(), world.arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  try {
    RunCommand(static_cast<int>(texts.size()), argv.data());
  } catch (const ProcessEnd& end) {
    process.run.status = end.status;
  }
  return process.run;
}
