#include "host/held_directories_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/listing_posix.h"

namespace host {

namespace {

// Held directory i's path is the first held[i].pathLength bytes of
// heldPath.
constexpr int kMaxHeld = 64;  // deeper paths are entered by their whole path
HeldDirectory held[kMaxHeld];
int heldCount;
char heldPath[PATH_MAX];
int currentHeld = -1;

bool HeldContains(const HeldDirectory& directory, const char* path, std::size_t length) {
  const std::size_t n = directory.pathLength;
  if (n > length || std::memcmp(heldPath, path, n) != 0) return false;
  return n == length || path[n] == '/' || (n > 0 && heldPath[n - 1] == '/');
}

void ReleaseHeldFrom(int first) {
  while (heldCount > first) close(held[--heldCount].fd);
  if (currentHeld >= heldCount) currentHeld = -1;
}

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens `name` below the directory `base` when doing so crosses no mount
// point; -1 otherwise, or where the kernel cannot tell.
int OpenOnSameMount(int base, const char* name) {
  static bool unsupported = false;
  if (unsupported) return -1;
  const int fd = OpenDirectoryWithinMount(base, name, false);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) unsupported = true;
  return fd;
}

// Opens the directory at `path` below the held directory `base` when it is
// one name and no link away; -1 otherwise. A link, or several names, go by
// the whole path, so that the kernel's limit on links in a path holds for
// every directory entered, as it will for the shell's cd to the result.
int OpenBelow(int base, const char* path, FileSystemKind* kind, bool withinMount) {
  const char* rest = path + held[base].pathLength;
  while (*rest == '/') ++rest;
  if (std::strchr(rest, '/')) return -1;
  const int fd = OpenOnSameMount(held[base].fd, rest);
  if (fd >= 0) {
    *kind = held[base].kind;
    return fd;
  }
  if (withinMount) return -1;
  return openat(held[base].fd, rest, kOpenFlags | O_NOFOLLOW);
}

// Whether a failure to open within the mount may be the mount's border
// (or the kernel's not telling), rather than the directory's own.
bool MayBeTheBorder(int error) {
  return error == EXDEV || error == ENOSYS || error == EPERM || error == EACCES || error == ELOOP;
}

}  // namespace

Entry EnterThroughHeld(const char* path, std::size_t length, bool withinMount) {
  int base = heldCount - 1;
  while (base >= 0 && !HeldContains(held[base], path, length)) --base;
  if (base >= 0 && held[base].pathLength == length) {
    ReleaseHeldFrom(base + 1);
    currentHeld = base;
    return Entry::kEntered;
  }
  // What is held below `base` goes only once the new directory is open:
  // the current directory may be among it.
  if (base + 1 < kMaxHeld) {
    FileSystemKind kind = FileSystemKind::kUnknown;
    int fd = base >= 0 ? OpenBelow(base, path, &kind, withinMount) : -1;
    if (fd < 0)
      fd = withinMount ? OpenDirectoryWithinMount(AT_FDCWD, path) : open(path, kOpenFlags);
    if (fd >= 0) {
      ReleaseHeldFrom(base + 1);
      std::memcpy(heldPath, path, length + 1);
      held[heldCount] = {length, fd, false, kind};
      currentHeld = heldCount++;
      return Entry::kEntered;
    }
    if (withinMount) return MayBeTheBorder(errno) ? Entry::kMayCrossMount : Entry::kFailed;
  }
  if (withinMount) return Entry::kMayCrossMount;
  // Too deep to hold, or a directory that may be entered but not read.
  if (chdir(path) != 0) return Entry::kFailed;
  ReleaseHeldFrom(base + 1);
  currentHeld = -1;
  return Entry::kEntered;
}

HeldDirectory* CurrentHeldDirectory() { return currentHeld >= 0 ? &held[currentHeld] : nullptr; }

void ForgetCurrentHeld() { currentHeld = -1; }

}  // namespace host
