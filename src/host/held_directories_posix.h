// The directories along the path entered last, held open from the first
// one entered down to the current one: a directory below one of them is
// entered by its name, relative to it, instead of walking its whole path
// from the root each time. Entering one makes it current for the listing
// alone: the process's working directory stays where it was, since the
// listing reads the held descriptor. So a directory that can be read but
// not entered counts as entered; nothing below it can be opened relative
// to it, as the kernel allows that only where it could be entered.
#ifndef VTRAIL_HOST_HELD_DIRECTORIES_POSIX_H_
#define VTRAIL_HOST_HELD_DIRECTORIES_POSIX_H_

#include <cstddef>

#include "host/kernel_filesystems_posix.h"

namespace host {

struct HeldDirectory {
  std::size_t pathLength;
  int fd;
  bool listed;  // its entries were read, so a new listing must rewind
  // Known without asking when it lies on the same mount as the directory
  // it was opened from.
  FileSystemKind kind;
};

enum class Entry { kEntered, kFailed, kMayCrossMount };

// Makes `path` (absolute, `length` bytes) current through the held
// directories: kFailed when it cannot be opened, and the current
// directory is then unchanged. `withinMount`: only where the way there
// crosses no mount point (nor, where the kernel cannot tell, anything but
// one name below a held directory); kMayCrossMount otherwise, and nothing
// on the way was asked of the mount beyond.
Entry EnterThroughHeld(const char* path, std::size_t length, bool withinMount);

// The held directory that is the current directory; null when the current
// directory was set some other way.
HeldDirectory* CurrentHeldDirectory();

// The current directory was set some other way.
void ForgetCurrentHeld();

}  // namespace host

#endif  // VTRAIL_HOST_HELD_DIRECTORIES_POSIX_H_
