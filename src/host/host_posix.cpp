// The host on Linux and other POSIX systems. Drive X: is the directory
// /mnt/x, as WSL lays out the Windows drives; without a drive the search
// starts at /. A listing hands on the subdirectories alone, in the order
// NTFS would list them, so that a tree gives the same answer on every file
// system.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/answer_wait.h"
#include "host/ascii.h"
#include "host/bounded_calls_posix.h"
#include "host/console.h"
#include "host/held_directories_posix.h"
#include "host/host.h"
#include "host/kernel_filesystems_posix.h"
#include "host/listing_posix.h"
#include "host/mount_table_posix.h"
#include "host/read_ahead.h"

namespace host {

const char kPathSeparator = '/';
const bool kNamesKeepCase = true;
const ScriptDialect kScriptDialect = ScriptDialect::kSh;
const bool kCloseProgressLineAtResult = true;
const char kPlatformName[] =
#if defined(__linux__)
    "Linux"
#elif defined(__APPLE__)
    "macOS"
#else
    "POSIX"
#endif
#if defined(__x86_64__)
    " x86_64";
#elif defined(__aarch64__)
    " arm64";
#else
    "";
#endif

const char kGuidesPlace[] = "share/doc/vtrail";
const char kCurrentDirectoryUnreadable[] = "The current directory cannot be read.\n\r";

namespace {

char drivePrefix[sizeof("/mnt/x")];  // empty until a drive is entered
char pathBuffer[PATH_MAX];

// Puts the drive's prefix and `path` into pathBuffer; its length, or 0
// when it does not fit (no path is longer than the kernel takes).
std::size_t WholePath(const char* path) {
  const std::size_t prefixLength = std::strlen(drivePrefix);
  const std::size_t pathLength = std::strlen(path);
  if (prefixLength + pathLength >= sizeof(pathBuffer)) return 0;
  std::memcpy(pathBuffer, drivePrefix, prefixLength);
  std::memcpy(pathBuffer + prefixLength, path, pathLength + 1);
  return prefixLength + pathLength;
}

// The path that MakePathCurrent made current, as the search gave it; null
// when the current directory was set some other way.
const char* enteredPath;

// Whether some directory was passed over for the length of its path; the
// console says so at the end, since the search goes on as if it were not
// there.
std::atomic<bool> pathPassedOverForLength{false};

// Notes a directory that could not be entered (`length` 0: its path did
// not fit) for the length of its path.
void NoteTooLong(std::size_t length) {
  if (length == 0 || errno == ENAMETOOLONG) pathPassedOverForLength = true;
}

SubdirectoryListing mainListing;

// Where a call may wait for ever, the whole path of the current directory
// (its links are asked through the helper), and whether it was listed by
// the helper instead of entered: the process's own current directory then
// stayed where it was.
char currentWhole[PATH_MAX];
bool currentListedWithinWait;

void HandOn(const NtfsOrderedNames& names, ListingSink sink, const char* taken) {
  const std::string_view fragment = taken ? taken : "";
  for (const NtfsOrderedNames::Name& name : names.names) {
    if (taken && !ascii::ContainsLowered(names.At(name), name.length, fragment)) continue;
    sink(names.At(name), name.length, true, names.LinkTargetOf(name));
  }
}

void HandOnSubdirectories(int fd, FileSystemKind* kind, ListingSink sink, const char* taken) {
  ReadSubdirectories(&mainListing, fd, kind, SomeMountsMayHang() ? currentWhole : nullptr, taken);
  HandOn(mainListing.names, sink, nullptr);
}

// Lists `whole` through the helper, for ListCurrentDirectory to hand on.
bool EnterByListing(const char* whole) {
  ForgetCurrentHeld();
  if (!Answered(ListWithinWait(whole, &mainListing.names), whole)) return false;
  mainListing.names.Sort();
  currentListedWithinWait = true;
  return true;
}

// Enters the directory at `whole` (`length` bytes). Where some mount may
// hang, nothing that may wait for ever is asked on this thread: what lies
// on such a mount is listed by the helper, and a way that crosses a mount
// point is asked of the helper before it is walked.
bool EnterWhole(const char* whole, std::size_t length) {
  currentListedWithinWait = false;
  if (!SomeMountsMayHang()) return EnterThroughHeld(whole, length, false) == Entry::kEntered;
  std::memcpy(currentWhole, whole, length + 1);
  if (MayHang(whole)) return EnterByListing(whole);
  switch (EnterThroughHeld(whole, length, true)) {
    case Entry::kEntered:
      return true;
    case Entry::kFailed:
      return false;
    case Entry::kMayCrossMount:
      break;
  }
  DirectoryIdentity identity;
  if (!Answered(IdentifyWithinWait(whole, &identity), whole)) return false;
  if (!DeviceMayHang(identity.volume))
    return EnterThroughHeld(whole, length, false) == Entry::kEntered;
  LearnPathMayHang(whole);
  return EnterByListing(whole);
}

// Whether $PWD and the physical current directory, one of which lies on a
// mount that may hang, are the same directory, as the helper finds them;
// $PWD then leads onto that mount too.
bool SameDirectoryWithinWait(const char* pwd, const char* physical) {
  DirectoryIdentity logical, here;
  if (IdentifyWithinWait(pwd, &logical) != Answer::kDone ||
      IdentifyWithinWait(physical, &here) != Answer::kDone || !(logical == here))
    return false;
  LearnPathMayHang(pwd);
  return true;
}

// $PWD is the path the shell shows, links included, as pwd -L prints it:
// taken when it is absolute, has no empty, . or .. component and names
// the current directory itself.
const char* LogicalCurrentDirectory() {
  const char* pwd = std::getenv("PWD");
  if (!pwd || pwd[0] != '/') return nullptr;
  if (pwd[1] != '\0') {
    for (const char* part = pwd; (part = std::strchr(part, '/')) != nullptr;) {
      ++part;
      const std::size_t length = std::strcspn(part, "/");
      if (length == 0 || (length == 1 && part[0] == '.') ||
          (length == 2 && part[0] == '.' && part[1] == '.'))
        return nullptr;
    }
  }
  // The physical path is the kernel's own: getcwd asks no file system.
  char here[PATH_MAX];
  if (SomeMountsMayHang() && getcwd(here, sizeof(here)) && (MayHang(here) || MayHang(pwd)))
    return SameDirectoryWithinWait(pwd, here) ? pwd : nullptr;
  struct stat logical, physical;
  if (stat(pwd, &logical) != 0 || stat(".", &physical) != 0) return nullptr;
  if (logical.st_dev != physical.st_dev || logical.st_ino != physical.st_ino) return nullptr;
  return pwd;
}

}  // namespace

bool MakeDriveRootCurrent(char letter) {
  // Only A to Z name drives; any other byte is a drive that is not ready.
  const bool isLetter = letter >= 'A' && letter <= 'Z';
  std::memcpy(drivePrefix, "/mnt/x", sizeof(drivePrefix));
  drivePrefix[5] = isLetter ? static_cast<char>(letter + 32) : '\0';
  ForgetCurrentHeld();
  enteredPath = nullptr;
  ReadAheadForget();
  currentListedWithinWait = false;
  if (!isLetter) return false;
  if (SomeMountsMayHang()) return EnterWhole(drivePrefix, std::strlen(drivePrefix));
  return chdir(drivePrefix) == 0;
}

// A directory a worker listed is not entered: the worker reached it by its
// whole path, as the search would, and it is listed from that. Whatever the
// search takes from it is entered by its own path in turn, and a result
// only where the shell could enter it, so that a directory that can be read
// but not entered leads nowhere either way.
bool MakePathCurrent(const char* path) {
  currentListedWithinWait = false;
  if (ReadAheadTakeBeforeEntering(path)) {
    enteredPath = path;
    return true;
  }
  const std::size_t length = WholePath(path);
  const bool entered = length > 0 && EnterWhole(pathBuffer, length);
  if (!entered) NoteTooLong(length);
  enteredPath = entered ? path : nullptr;
  return entered;
}

// The drive's root for "": the prefix, or / without a drive.
bool IdentifyDirectory(const char* path, DirectoryIdentity* identity) {
  const char* whole = path[0] != '\0' ? pathBuffer : drivePrefix[0] ? drivePrefix : "/";
  if (path[0] != '\0' && WholePath(path) == 0) return false;
  if (SomeMountsMayHang() && MayHang(whole))
    return Answered(IdentifyWithinWait(whole, identity), whole);
  struct stat st;
  if (stat(whole, &st) != 0) return false;
  *identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

// The shell's cd walks the whole path from /, where the held directories
// would still reach a directory that was moved or renamed meanwhile.

bool CanEnterPath(const char* path) {
  enteredPath = nullptr;
  currentListedWithinWait = false;
  const std::size_t length = WholePath(path);
  if (length > 0 && SomeMountsMayHang()) {
    ForgetCurrentHeld();
    return Answered(EnterWithinWait(pathBuffer), pathBuffer);
  }
  if (length == 0 || chdir(pathBuffer) != 0) {
    NoteTooLong(length);
    return false;
  }
  ForgetCurrentHeld();
  return true;
}

void AllowLongPaths() {}

const char* AbsolutePathPrefix() { return drivePrefix; }

const char* DrivePrefix() { return drivePrefix; }

// $VTRAIL_CONFIG, or vtrail/config in $XDG_CONFIG_HOME (~/.config).
ConfigurationFile ReadConfigurationFile(std::string* name, std::string* text) {
  const char* named = std::getenv("VTRAIL_CONFIG");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (named && *named) {
    *name = named;
  } else if (xdg && xdg[0] == '/') {
    *name = std::string(xdg) + "/vtrail/config";
  } else if (home && *home) {
    *name = std::string(home) + "/.config/vtrail/config";
  } else {
    return ConfigurationFile::kNone;
  }
  const int fd = open(name->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ConfigurationFile::kNone : ConfigurationFile::kUnreadable;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0)
    text->append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return got < 0 ? ConfigurationFile::kUnreadable : ConfigurationFile::kRead;
}

const char* ReadCurrentDirectory() {
  if (const char* logical = LogicalCurrentDirectory()) return logical;
  char* current = getcwd(nullptr, 0);
  // Linux marks a directory outside the process's root as "(unreachable)".
  if (current && current[0] != '/') return nullptr;
  return current;
}

const char* ReadWholeCurrentDirectory() { return ReadCurrentDirectory(); }

// PWD too, so that the path the shell showed there is read back.
bool EnterWholeDirectory(const char* whole) {
  enteredPath = nullptr;
  currentListedWithinWait = false;
  if (chdir(whole) != 0) return false;
  setenv("PWD", whole, 1);
  ForgetCurrentHeld();
  return true;
}

char CurrentDriveLetter() { return '\0'; }

// A POSIX name is bytes; the terminals that show them take UTF-8.
bool TextIsUtf8() { return true; }

void ListCurrentDirectory(ListingSink sink, const char* taken) {
  CountListing();
  if (ReadAheadServe(enteredPath, sink, taken)) return;
  if (currentListedWithinWait) {
    HandOn(mainListing.names, sink, taken);
    return;
  }
  HeldDirectory* current = CurrentHeldDirectory();
  if (current && current->listed && lseek(current->fd, 0, SEEK_SET) != 0) current = nullptr;
  if (current) {
    current->listed = true;
    HandOnSubdirectories(current->fd, &current->kind, sink, taken);
    return;
  }
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  FileSystemKind kind = FileSystemKind::kUnknown;
  HandOnSubdirectories(fd, &kind, sink, taken);
  close(fd);
}

void ExpectListings(const char* const* paths, std::size_t count, const char* taken,
                    bool subdirectoriesFollow) {
  ReadAheadExpect(paths, count, taken, subdirectoriesFollow, drivePrefix);
}

const char* PassedOverNote() {
  static char note[128];
  if (!pathPassedOverForLength) return nullptr;
  std::snprintf(note, sizeof(note),
                "Directories whose paths are longer than %d bytes were passed over: a shell "
                "cannot enter them by their whole path.\n\r",
                PATH_MAX - 1);
  return note;
}

}  // namespace host
