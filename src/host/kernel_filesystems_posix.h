// File systems that hold no user directories (/proc, /sys, /dev and the
// like): a search that walks into them lists them as empty.
#ifndef VTRAIL_HOST_KERNEL_FILESYSTEMS_POSIX_H_
#define VTRAIL_HOST_KERNEL_FILESYSTEMS_POSIX_H_

namespace host {

// Whether a directory lies on such a file system, once that is known.
enum class FileSystemKind : signed char { kUnknown, kUser, kKernel };

// Whether the directory open as `fd` lies on such a file system. Safe on
// any thread.
bool HoldsNoUserDirectories(int fd);

}  // namespace host

#endif  // VTRAIL_HOST_KERNEL_FILESYSTEMS_POSIX_H_
