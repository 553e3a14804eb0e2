/*
 * Simulates a Windows-like host beneath the program's host layer, over an in-memory tree of
 * volumes, directories and junctions, and runs the command either in a forked child or in the same
 * process. InstallSimHost builds the process record `sim` from a SimWorld. The host functions then
 * read and change that record: they move each volume's current directory, record what was listed
 * and what was forecast, and capture console and output bytes. In a child, Exit writes the record
 * as length-prefixed fields down a pipe that RunVtrail parses. In process, Exit throws ProcessEnd,
 * which RunVtrailInProcess catches.
 */
#include "tests/support/sim_host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/ascii.h"
#include "host/console.h"
#include "host/console_device.h"
#include "host/host.h"
#include "host/read_ahead.h"
#include "host/terminal.h"
#include "host/terminal_keys.h"
#include "invocation/command_line.h"
#include "search/arena.h"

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

// A junction has no children of its own: ResolveThrough follows linkTo in their place.
SimEntry Junction(std::string name, std::string target) {
  SimEntry entry;
  entry.name = std::move(name);
  entry.linkTo = std::move(target);
  return entry;
}

// An entry with canEnter false is refused by MakePathCurrent and CanEnterPath, but still appears
// in its parent's listing.
SimEntry Locked(SimEntry entry) {
  entry.canEnter = false;
  return entry;
}

// An entry with canList false makes ListSimDirectory fail on it, though the directory can still be
// entered.
SimEntry Unlistable(SimEntry entry) {
  entry.canList = false;
  return entry;
}

namespace {

// The state of the simulated process, set up before the run.
struct SimProcess {
  // The record keeps its own copy of the world, which the run reads and the read-ahead workers
  // list from.
  SimWorld world;
  char currentDrive;
  // Per volume: the current directory's names as stored, and the path it
  // was entered by.
  std::vector<std::vector<std::string>> cwdNames;
  // The text each volume's current directory was entered by, kept as given, for the listing
  // record.
  std::vector<std::string> cwdPaths;
  RunResult result;
  int reportFd;  // the child's report goes here; -1 in process
  // How far into world.consoleKeys the picker has read.
  std::size_t keysRead = 0;
  // Set while the picker screen is open, so that Exit can mark a screen left open.
  bool screenOpen = false;
};
// Created by InstallSimHost. Every host function dereferences it, so none of them may run before
// InstallSimHost.
SimProcess* sim;
// The picker's wake-ups. Outside the process record, which a run in
// process drops while the picker's search thread may still be returning.
std::mutex wakeLock;
std::condition_variable woken;
// Counts the wake-ups not yet taken. Several WakePicker calls before one wait collapse into a
// single kNews event.
int wakes = 0;
// The path MakePathCurrent entered last, as the search gave it: what the
// shared read-ahead knows the directory by.
const char* enteredPath;

// Thrown by the end of the process in process, which only running out of
// memory reaches below the entry. Unwinding, unlike a long jump, runs the
// destructors of the frames it leaves, so nothing leaks from one run to the
// next.
struct ProcessEnd {
  int status;
};

SimVolume* CurrentVolume() {
  // FindVolume returns a const pointer, but it points into sim->world, which the record owns and
  // may change.
  return const_cast<SimVolume*>(FindVolume(sim->world, sim->currentDrive));
}

std::size_t VolumeIndex(const SimVolume* volume) {
  // The index comes from pointer arithmetic, so it holds only for pointers into
  // sim->world.volumes.
  return static_cast<std::size_t>(volume - sim->world.volumes.data());
}

std::string DriveLessPath(const std::vector<std::string>& names) {
  // The root is a single backslash. Otherwise each name gets a leading backslash, so {"abcdef",
  // "ghijklm"} gives \abcdef\ghijklm.
  if (names.empty()) return "\\";
  std::string path;
  for (const auto& name : names) path += "\\" + name;
  return path;
}

void AppendField(std::string* out, const std::string& field) {
  // Each field is prefixed with its length, so it may hold any byte, colons and NULs included. For
  // example, "ab:c" becomes "4:ab:c".
  out->append(std::to_string(field.size()));
  out->push_back(':');
  out->append(field);
}

bool ReadField(const std::string& in, std::size_t* at, std::string* field) {
  const std::size_t colon = in.find(':', *at);
  if (colon == std::string::npos) return false;
  // The digits before the colon give the length. That many bytes are taken as they stand, colons
  // included, and at moves past them.
  const std::size_t length = std::stoul(in.substr(*at, colon - *at));
  *field = in.substr(colon + 1, length);
  *at = colon + 1 + length;
  return true;
}

std::string FinalDirectory() {
  const SimVolume* volume = CurrentVolume();
  // When there is no current volume, the root is reported.
  const std::string path = volume ? DriveLessPath(sim->cwdNames[VolumeIndex(volume)]) : "\\";
  return std::string(1, sim->currentDrive) + ":" + path;
}

// Mutable copies, as a process receives its arguments. Returns the exit
// status.
int RunCommandWith(const std::vector<std::string>& arguments) {
  // A program name goes first, so the arguments start at argv[1] as in a real process. The strings
  // are mutable copies that live until RunCommand returns.
  std::vector<std::string> texts{"v"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return RunCommand(static_cast<int>(texts.size()), argv.data());
}

}  // namespace

const SimVolume* FindVolume(const SimWorld& world, char letter) {
  for (const auto& volume : world.volumes) {
    // Drive letters match regardless of case.
    if (ascii::EqualIgnoringCase(&volume.letter, 1, &letter, 1)) return &volume;
  }
  return nullptr;
}

namespace {

bool ResolveThrough(const SimVolume& volume, const std::string& path, Resolved* resolved,
                    int* junctionsLeft) {
  // Only absolute paths resolve; a relative path fails.
  if (path.empty() || path[0] != '\\') return false;
  resolved->entries = &volume.rootEntries;
  resolved->directory = nullptr;
  resolved->names.clear();
  // A null directory stands for the root, whose entries are the volume's rootEntries.
  if (path.size() == 1) return true;  // the root
  std::size_t at = 1;
  // A trailing backslash leaves at equal to the size, so end equals at and the path fails as
  // having an empty component. "\abc\" fails while "\abc" resolves.
  while (at <= path.size()) {
    std::size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    if (end == at) return false;  // an empty component
    const SimEntry* match = nullptr;
    for (const auto& entry : *resolved->entries) {
      // Only directories match, and letters are compared regardless of case. The first match wins.
      if (entry.isDirectory && ascii::EqualIgnoringCase(entry.name.data(), entry.name.size(),
                                                        path.data() + at, end - at)) {
        match = &entry;
        break;
      }
    }
    if (!match) return false;
    if (!match->linkTo.empty()) {
      Resolved target;
      // The count is tested before it is spent, so at most 63 junctions are followed in one whole
      // resolution and the next one fails. A junction loop therefore ends instead of recursing
      // forever.
      if ((*junctionsLeft)-- == 0 || !ResolveThrough(volume, match->linkTo, &target, junctionsLeft))
        return false;
      // The target supplies the entries and the directory, but the junction's own name goes into
      // names, so the current directory reads as the path it was entered by.
      resolved->entries = target.entries;
      resolved->directory = target.directory;
    } else {
      resolved->entries = &match->children;
      resolved->directory = match;
    }
    // The name is stored as the world spells it, not as the path typed it.
    resolved->names.push_back(match->name);
    at = end + 1;
  }
  return true;
}

}  // namespace

bool ResolvePath(const SimVolume& volume, const std::string& path, Resolved* resolved) {
  int junctionsLeft = 63;
  return ResolveThrough(volume, path, resolved, &junctionsLeft);
}

namespace host {

const char kPathSeparator = '\\';
const bool kNamesKeepCase = false;
const ScriptDialect kScriptDialect = ScriptDialect::kCmd;
const bool kCloseProgressLineAtResult = false;
const char kPlatformName[] = "simulated Win32";
const char kGuidesPlace[] = "share/doc/vtrail or beside vtrail.exe";
const char kCurrentDirectoryUnreadable[] =
    "The current directory cannot be read as a path on a drive.\n\r";

bool MakeDriveRootCurrent(char letter) {
  // Entering a drive clears the entered path and the read-ahead, so no listing prepared for the
  // previous directory is served for this one.
  enteredPath = nullptr;
  ReadAheadForget();
  const SimVolume* volume = FindVolume(sim->world, letter);
  if (!volume || !volume->ready) return false;
  sim->currentDrive = volume->letter;
  // Entering a drive's root resets that volume's current directory to its root.
  sim->cwdNames[VolumeIndex(volume)].clear();
  sim->cwdPaths[VolumeIndex(volume)] = "\\";
  return true;
}

namespace {

// A directory's identity: its volume's place in the world, and the address
// of its entry (0 for the root).
bool IdentifySimPath(const SimVolume& volume, const std::string& path,
                     DirectoryIdentity* identity) {
  Resolved resolved;
  if (!volume.ready || !ResolvePath(volume, path, &resolved)) return false;
  *identity = {static_cast<uint64_t>(VolumeIndex(&volume)),
               reinterpret_cast<uintptr_t>(resolved.directory)};
  return true;
}

}  // namespace

bool MakePathCurrent(const char* path) {
  SimVolume* volume = CurrentVolume();
  Resolved resolved;
  // As Windows: entered even where a worker listed it (host_win32.cpp).
  ReadAheadTakeBeforeEntering(path);
  // The empty path fails too.
  if (!volume || !volume->ready || !ResolvePath(*volume, path, &resolved) ||
      (resolved.directory && !resolved.directory->canEnter))
    return false;
  // The names are kept as the world spells them, for FinalDirectory, and the path as typed, for
  // the listing record.
  sim->cwdNames[VolumeIndex(volume)] = resolved.names;
  sim->cwdPaths[VolumeIndex(volume)] = path;
  // Only the pointer is kept. ListCurrentDirectory hands it to ReadAheadServe.
  enteredPath = path;
  return true;
}

bool IdentifyDirectory(const char* path, DirectoryIdentity* identity) {
  const SimVolume* volume = CurrentVolume();
  // An empty path identifies the root.
  return volume && IdentifySimPath(*volume, path[0] ? path : "\\", identity);
}

bool CanEnterPath(const char* path) {
  // enteredPath is cleared as in MakeDriveRootCurrent. The check itself changes no current
  // directory.
  enteredPath = nullptr;
  const SimVolume* volume = CurrentVolume();
  Resolved resolved;
  return volume && volume->ready && ResolvePath(*volume, path, &resolved) &&
         (!resolved.directory || resolved.directory->canEnter);
}

const char* AbsolutePathPrefix() { return ""; }

const char* DrivePrefix() {
  // Static storage leaves prefix[2] zero, so the buffer is always a two-character C string. Each
  // call rewrites it.
  static char prefix[3];
  prefix[0] = sim->currentDrive;
  prefix[1] = ':';
  return prefix;
}

ConfigurationFile ReadConfigurationFile(std::string* name, std::string* text) {
  if (!sim->world.configuration) return ConfigurationFile::kNone;
  *name = "C:\\Users\\u\\AppData\\Roaming\\vtrail\\config";
  if (sim->world.configurationUnreadable) return ConfigurationFile::kUnreadable;
  *text = *sim->world.configuration;
  return ConfigurationFile::kRead;
}

void AllowLongPaths() {}

const char* ReadCurrentDirectory() {
  if (sim->world.currentDirectoryUnreadable) return nullptr;
  // Static storage: the returned pointer stays valid until the next call.
  static std::string text;
  if (!sim->world.currentDirectoryOverride.empty()) {
    // A path without "X:" in front (a network path) is not on a drive.
    text = sim->world.currentDirectoryOverride;
    // An override such as "D:\x" gives "\x". One shorter than three characters, or without a colon
    // as its second character, gives nullptr.
    if (text.size() < 3 || text[1] != ':') return nullptr;
    text = text.substr(2);
    return text.c_str();
  }
  const SimVolume* volume = CurrentVolume();
  text = volume ? DriveLessPath(sim->cwdNames[VolumeIndex(volume)]) : "\\";
  return text.c_str();
}

const char* ReadWholeCurrentDirectory() {
  const char* current = ReadCurrentDirectory();
  if (!current) return nullptr;
  static std::string whole;
  whole = std::string(1, sim->currentDrive) + ":" + current;
  return whole.c_str();
}

bool EnterWholeDirectory(const char* whole) {
  enteredPath = nullptr;
  // whole[0] is tested first, so an empty string never reads whole[1].
  if (!whole[0] || whole[1] != ':') return false;
  const SimVolume* volume = FindVolume(sim->world, whole[0]);
  if (!volume || !volume->ready) return false;
  // MakePathCurrent resolves on the current volume, so the drive changes first and is restored
  // when entering fails. A failed call thus leaves the drive as it was.
  const char previous = sim->currentDrive;
  sim->currentDrive = volume->letter;
  if (MakePathCurrent(whole + 2)) return true;
  sim->currentDrive = previous;
  return false;
}

char CurrentDriveLetter() { return sim->currentDrive; }

// The simulated system's ANSI code page is a single-byte one.
bool TextIsUtf8() { return false; }

namespace {

// One directory's entries as the simulated file system lists them, to
// `sink` or into `listing`; with `taken`, only those that contain it, as the
// real hosts leave out the rest. Reads the world alone, so the read-ahead
// workers may call it.
bool ListSimDirectory(const SimVolume& volume, const std::string& path, ListingSink sink,
                      CollectedListing* listing, const char* taken = nullptr) {
  const auto add = [&](const char* name, std::size_t length, bool isDirectory,
                       const DirectoryIdentity* linkTarget = nullptr) {
    // With taken, names not containing it are dropped before they reach the listing or the sink.
    if (taken && !ascii::ContainsLowered(name, length, taken)) return;
    if (listing)
      listing->Add(name, length, isDirectory, linkTarget);
    else
      sink(name, length, isDirectory, linkTarget);
  };
  Resolved resolved;
  if (!volume.ready || !ResolvePath(volume, path, &resolved)) return false;
  if (resolved.directory && !resolved.directory->canList) return false;
  // Every directory except the root lists "." and "..". The root lists them only when its volume
  // says so.
  if (resolved.directory || volume.rootHasDotEntries) {
    add(".", 1, true);
    add("..", 2, true);
  }
  for (const auto& child : *resolved.entries) {
    // A junction lists as a directory, with where it leads when it leads
    // anywhere.
    DirectoryIdentity target;
    // A junction's target is found by identifying the junction's own path, which resolution
    // follows. A child "j" gives "\j" under "\" and "\a\j" under "\a". One that resolves nowhere
    // is listed with no target.
    const bool leads =
        !child.linkTo.empty() &&
        IdentifySimPath(volume, path + (path == "\\" ? "" : "\\") + child.name, &target);
    add(child.name.c_str(), child.name.size(), child.isDirectory, leads ? &target : nullptr);
  }
  return true;
}

}  // namespace

void ListCurrentDirectory(ListingSink sink, const char* taken) {
  const SimVolume* volume = CurrentVolume();
  if (!volume) return;
  const std::size_t index = VolumeIndex(volume);
  // Each listing is recorded, drive and path as entered, before it is served or read.
  sim->result.listings.push_back(std::string(1, volume->letter) + ":" + sim->cwdPaths[index]);
  // A listing the read-ahead already holds for the entered path is served from it; otherwise the
  // world is read now.
  if (ReadAheadServe(enteredPath, sink, taken)) return;
  ListSimDirectory(*volume, DriveLessPath(sim->cwdNames[index]), sink, nullptr, taken);
}

bool ListDirectoryAt(const char* path, CollectedListing* listing, const char* taken) {
  const SimVolume* volume = FindVolume(sim->world, path[0]);
  // path[0] is the drive letter and path[1] must be the colon. The rest is the path on that
  // volume.
  return volume && path[1] == ':' && ListSimDirectory(*volume, path + 2, nullptr, listing, taken);
}

// Simulated listings never wait.
bool ListingsWaited(int) { return false; }
uint64_t WaitMark() { return 0; }
bool WaitedSince(uint64_t) { return false; }

bool StartWorkerThread(void (*run)()) {
  // The thread is detached and may outlive the run, which is why InstallSimHost forgets the
  // read-ahead before it replaces the world.
  std::thread(run).detach();
  return true;
}

void ExpectListings(const char* const* paths, std::size_t count, const char* taken,
                    bool subdirectoriesFollow) {
  const std::string drive = std::string(1, sim->currentDrive) + ":";
  std::vector<std::string> level;
  // Each forecast path gets the current drive in front, to compare with the recorded listings.
  for (std::size_t i = 0; i < count; ++i) level.push_back(drive + paths[i]);
  sim->result.expectedListings.push_back(std::move(level));
  ReadAheadExpect(paths, count, taken, subdirectoriesFollow, drive.c_str());
}

const char* PassedOverNote() { return nullptr; }

// The picker's terminal: the keys of the world, as a POSIX terminal sends
// them, handed on only once the search has ended.
bool OpenPickerScreen() {
  if (!sim->world.terminal) return false;
  sim->screenOpen = true;
  return true;
}

void ClosePickerScreen() { sim->screenOpen = false; }

void PickerScreenSize(int* rows, int* columns) {
  *rows = sim->world.consoleRows;
  *columns = sim->world.consoleColumns;
}

void DrawPickerScreen(const std::vector<ScreenLine>& lines, int cursorColumn) {
  std::string& screen = sim->result.screen;
  // The screen is rebuilt whole at each draw, so result.screen holds only the last frame.
  screen.clear();
  for (const ScreenLine& line : lines) {
    std::size_t at = 0;
    if (line.selected) screen += '*';
    for (const TextSpan& span : line.highlighted) {
      screen.append(line.text, at, span.start - at);
      // A highlighted span is bracketed: "abcdef" with the span {0, 2} gives "[ab]cdef". at only
      // moves forward, so spans must come in order and must not overlap.
      screen += '[' + line.text.substr(span.start, span.length) + ']';
      at = span.start + span.length;
    }
    screen.append(line.text, at);
    screen += '\n';
  }
  screen += "cursor " + std::to_string(cursorColumn);
}

TerminalEvent WaitForTerminalEvent(bool searching) {
  if (searching) {
    std::unique_lock<std::mutex> hold(wakeLock);
    // The predicate also covers wake-ups that came before the wait. The count is then reset, so
    // one event stands for all of them.
    woken.wait(hold, [] { return wakes > 0; });
    wakes = 0;
    return {KeyKind::kNews, {}, 0};
  }
  // Keys are handed on only once the search has ended. The remaining bytes are decoded one key at
  // a time, and running out of bytes reports kClosed.
  const std::string_view keys = std::string_view(sim->world.consoleKeys).substr(sim->keysRead);
  if (keys.empty()) return {KeyKind::kClosed, {}, 0};
  std::size_t used = 0;
  const TerminalEvent event = DecodeKey(keys, false, &used);
  // used is how many bytes DecodeKey took for this key.
  sim->keysRead += used;
  return event;
}

void WakePicker() {
  std::lock_guard<std::mutex> hold(wakeLock);
  ++wakes;
  woken.notify_one();
}

// The console is a byte stream and no terminal, so no count shows; standard
// output is a file in text mode.
namespace device {

void WriteConsoleBytes(const char* bytes, std::size_t length) {
  sim->result.console.append(bytes, length);
}

bool ConsoleIsInteractive() { return false; }

void WriteTerminalBytes(const char* bytes, std::size_t length) {
  sim->result.console.append(bytes, length);
}

// Every run sees the same clock.
uint64_t Milliseconds() { return 0; }

void CatchInterrupt(void (*)(int)) {}

bool ForInterpreter(std::string_view text, std::string_view* prepared) {
  // Static storage: prepared views this buffer until the next call. Each "\n" becomes "\r\n", so
  // "a\nb" gives "a\r\nb".
  static std::string lines;
  lines.clear();
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  *prepared = lines;
  return true;
}

bool OutputWrittenThrough() { return false; }

bool WriteOutputBytes(const char* bytes, std::size_t length, const char**) {
  sim->result.output.append(bytes, length);
  return true;
}

bool OutputIsTerminal() { return false; }

// 130 is 128 + SIGINT's number 2, as a shell reports an interrupt.
void ExitInterrupted() { Exit(130); }

void Exit(int status) {
  if (sim->screenOpen) sim->result.screen += "\n(still open)";
  // In process, the end unwinds to RunVtrailInProcess instead of reporting.
  if (sim->reportFd < 0) throw ProcessEnd{status};
  std::string report;
  // The field order must match what RunVtrail reads: status, console, output, final directory,
  // screen, the listing count, the listings, and then each expected level as a count followed by
  // its paths.
  AppendField(&report, std::to_string(status));
  AppendField(&report, sim->result.console);
  AppendField(&report, sim->result.output);
  AppendField(&report, FinalDirectory());
  AppendField(&report, sim->result.screen);
  AppendField(&report, std::to_string(sim->result.listings.size()));
  for (const auto& listing : sim->result.listings) AppendField(&report, listing);
  for (const auto& level : sim->result.expectedListings) {
    AppendField(&report, std::to_string(level.size()));
    for (const auto& path : level) AppendField(&report, path);
  }
  std::size_t at = 0;
  while (at < report.size()) {
    const ssize_t written = write(sim->reportFd, report.data() + at, report.size() - at);
    // A failed or empty write ends the report, and the parent then parses whatever arrived.
    if (written <= 0) break;
    at += static_cast<std::size_t>(written);
  }
  // The child always exits with 0, because the run's status travels in the report. Any other exit
  // means the child ended some other way. _exit skips the forked copy's exit handlers.
  _exit(0);
}

}  // namespace device

}  // namespace host

void InstallSimHost(const SimWorld& world) {
  // No worker may still read the world that goes.
  host::ReadAheadForget();
  enteredPath = nullptr;
  {
    std::lock_guard<std::mutex> hold(wakeLock);
    wakes = 0;
  }
  delete sim;
  // The previous record is deleted only after the read-ahead is forgotten. The new one starts with
  // no report descriptor.
  sim = new SimProcess{world, world.currentDrive, {}, {}, {}, -1};
  sim->cwdNames.resize(sim->world.volumes.size());
  // Every volume starts at its root.
  sim->cwdPaths.assign(sim->world.volumes.size(), "\\");
  const SimVolume* volume = CurrentVolume();
  Resolved resolved;
  // A current directory that does not resolve leaves the current volume at its root.
  if (volume && ResolvePath(*volume, world.currentDirectory, &resolved)) {
    sim->cwdNames[VolumeIndex(volume)] = resolved.names;
    sim->cwdPaths[VolumeIndex(volume)] = world.currentDirectory;
  }
}

RunResult RunVtrail(const SimWorld& world, const std::vector<std::string>& arguments) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // Colour on the picker's terminal as the environment says it.
    if (world.colours) {
      unsetenv("NO_COLOR");
      setenv("TERM", "xterm", 1);
    } else {
      setenv("NO_COLOR", "1", 1);
    }
    InstallSimHost(world);
    // Only the child's copy of sim gets the pipe, so its Exit reports instead of throwing.
    sim->reportFd = fds[1];
    host::EndProcess(RunCommandWith(arguments));
  }
  // Closing the parent's write end lets the read below see end of file once the child has ended.
  close(fds[1]);
  std::string report;
  char buffer[4096];
  // The report is read to the end before waitpid, so a large report cannot block the child on a
  // full pipe.
  for (ssize_t got; (got = read(fds[0], buffer, sizeof(buffer))) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);

  RunResult result;
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) {
    // Negative statuses mark a child that did not report: minus the signal number when it was
    // killed (-6 after abort), and -1000 otherwise.
    result.status = WIFSIGNALED(waitStatus) ? -WTERMSIG(waitStatus) : -1000;
    return result;
  }
  std::size_t at = 0;
  std::string field;
  // A report without a status field returns the default result.
  if (!ReadField(report, &at, &field)) return result;
  result.status = std::stoi(field);
  ReadField(report, &at, &result.console);
  ReadField(report, &at, &result.output);
  ReadField(report, &at, &result.finalDirectory);
  ReadField(report, &at, &result.screen);
  ReadField(report, &at, &field);
  // The count comes first, then that many listings.
  for (std::size_t n = std::stoul(field); n > 0 && ReadField(report, &at, &field); --n)
    result.listings.push_back(field);
  // Every remaining field starts a level: its count, followed by that many paths.
  while (ReadField(report, &at, &field)) {
    std::vector<std::string>& level = result.expectedListings.emplace_back();
    for (std::size_t n = std::stoul(field); n > 0 && ReadField(report, &at, &field); --n)
      level.push_back(field);
  }
  return result;
}

RunResult RunVtrailInProcess(const SimWorld& world, const std::vector<std::string>& arguments) {
  InstallSimHost(world);
  // The previous run's records are dead; the search state is reset by
  // RunCommand itself.
  ArenaRewind(&recordArena);
  ArenaRewind(&scratchArena);
  try {
    sim->result.status = RunCommandWith(arguments);
    // Output is flushed only on a normal return. An Exit throws before this line is reached.
    host::FlushStandardOutput();
  } catch (const ProcessEnd& end) {
    sim->result.status = end.status;
  }
  // No report is written in process, so the final directory is taken from the record here.
  sim->result.finalDirectory = FinalDirectory();
  return sim->result;
}
