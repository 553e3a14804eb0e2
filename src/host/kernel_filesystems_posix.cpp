#include "host/kernel_filesystems_posix.h"

#include <sys/stat.h>

#include <cstring>

#if defined(__linux__)
#include <sys/vfs.h>
#else
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace host {

#if defined(__linux__)
namespace {

// Their numbers are the f_type values statfs reports for them.
bool IsKernelFileSystemType(unsigned long type) {
  switch (type) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x1cd1:      // devpts
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x6165676c:  // pstore
    case 0xcafe4a11:  // bpf
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x19800202:  // mqueue
    case 0x42494e4d:  // binfmt_misc
    case 0xde5e81e4:  // efivarfs
    case 0xf97cff8c:  // selinuxfs
    case 0x43415d53:  // smackfs
    case 0x6e736673:  // nsfs
    case 0x958458f6:  // hugetlbfs
    case 0x67596969:  // rpc_pipefs
      return true;
    default:
      return false;
  }
}

constexpr unsigned long kTmpfsType = 0x01021994;

// devtmpfs reports itself as tmpfs; it is told apart as the file system
// mounted at /dev.
bool IsOnDeviceFileSystem(int fd) {
  struct DevMount {
    bool isMount;
    dev_t device;
  };
  static const DevMount dev = [] {
    struct stat devStat, rootStat;
    const bool isMount = stat("/dev", &devStat) == 0 && stat("/", &rootStat) == 0 &&
                         devStat.st_dev != rootStat.st_dev;
    return DevMount{isMount, isMount ? devStat.st_dev : dev_t{}};
  }();
  struct stat st;
  return dev.isMount && fstat(fd, &st) == 0 && st.st_dev == dev.device;
}

}  // namespace

bool HoldsNoUserDirectories(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type);
  return IsKernelFileSystemType(type) || (type == kTmpfsType && IsOnDeviceFileSystem(fd));
}
#else
bool HoldsNoUserDirectories(int fd) {
  struct statfs fs;
  return fstatfs(fd, &fs) == 0 && std::strcmp(fs.f_fstypename, "devfs") == 0;
}
#endif

}  // namespace host
