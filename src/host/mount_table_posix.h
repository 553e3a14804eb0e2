// Where a call may wait for ever: the mounts of network and FUSE file
// systems, as the mount table names them (a call there waits for a server
// or a daemon that may be gone), and the paths the search learned lead
// into one (a link, the start directory reached through one). Nothing
// here touches such a mount.
#ifndef VTRAIL_HOST_MOUNT_TABLE_POSIX_H_
#define VTRAIL_HOST_MOUNT_TABLE_POSIX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Whether this system has such a mount at all; the mount table is read at
// the first ask. Without one, no call needs guarding.
bool SomeMountsMayHang();

// Whether some of them are automount points (autofs): a walk that merely
// passes one mounts what lies behind it, and waits for its server.
bool SomeMountsAutomount();

// Whether the whole path `path` lies at or below such a place.
bool MayHang(std::string_view path);

// Whether a directory on `device` lies on such a mount.
bool DeviceMayHang(uint64_t device);

// `path` (whole) leads into such a mount.
void LearnPathMayHang(std::string_view path);

// The mounts of the table `mountinfo` (as Linux writes
// /proc/self/mountinfo) that may hang, and whether a file system type may.
struct HangingMount {
  std::string path;
  uint64_t device;
  bool automount;
};
std::vector<HangingMount> MountsThatMayHang(std::string_view mountinfo);
bool FileSystemTypeMayHang(std::string_view type);

}  // namespace host

#endif  // VTRAIL_HOST_MOUNT_TABLE_POSIX_H_
