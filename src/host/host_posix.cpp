// The host on Linux and other POSIX systems. Drive X: is the directory
// /mnt/x, as WSL lays out the Windows drives; without a drive the search
// starts at /.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/vfs.h>
#else
#include <sys/mount.h>
#include <sys/param.h>
#endif

#include "host/host.h"

namespace host {

const char kPathSeparator = '/';
const bool kNamesKeepCase = true;
const ScriptDialect kScriptDialect = ScriptDialect::kSh;

namespace {

char drivePrefix[sizeof("/mnt/x")];  // empty until a drive is entered
char pathBuffer[PATH_MAX];

int consoleFd = -1;
char outputBuffer[512];
std::size_t outputUsed;

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nothing to be done about a lost channel
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void FlushOutput() {
  WriteAll(STDOUT_FILENO, outputBuffer, outputUsed);
  outputUsed = 0;
}

#if defined(__linux__)
// Kernel file systems that hold no user directories. Their numbers are the
// f_type values statfs reports for them.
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
  static int known = 0;  // 0 not yet looked at, 1 /dev is a mount, -1 not
  static dev_t devDevice;
  if (known == 0) {
    struct stat dev, root;
    known = stat("/dev", &dev) == 0 && stat("/", &root) == 0 && dev.st_dev != root.st_dev ? 1 : -1;
    devDevice = dev.st_dev;
  }
  struct stat st;
  return known == 1 && fstat(fd, &st) == 0 && st.st_dev == devDevice;
}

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

bool IsDirectoryEntry(int dirFd, const struct dirent* entry) {
  switch (entry->d_type) {
    case DT_DIR:
      return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      // A link counts when it leads to a directory.
      struct stat st;
      return fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default:
      return false;
  }
}

}  // namespace

bool MakeDriveRootCurrent(char letter) {
  // Only A to Z name drives; any other byte is a drive that is not ready.
  const bool isLetter = letter >= 'A' && letter <= 'Z';
  std::memcpy(drivePrefix, "/mnt/x", sizeof(drivePrefix));
  drivePrefix[5] = isLetter ? static_cast<char>(letter + 32) : '\0';
  return isLetter && chdir(drivePrefix) == 0;
}

bool MakePathCurrent(const char* path) {
  const std::size_t prefixLength = std::strlen(drivePrefix);
  const std::size_t pathLength = std::strlen(path);
  if (prefixLength + pathLength >= sizeof(pathBuffer)) return false;
  std::memcpy(pathBuffer, drivePrefix, prefixLength);
  std::memcpy(pathBuffer + prefixLength, path, pathLength + 1);
  return chdir(pathBuffer) == 0;
}

const char* AbsolutePathPrefix() { return drivePrefix; }

const char* ReadCurrentDirectory() {
  char* current = getcwd(nullptr, 0);
  // Linux marks a directory outside the process's root as "(unreachable)".
  if (current && current[0] != '/') return nullptr;
  return current;
}

void ListCurrentDirectory(ListingSink sink) {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (HoldsNoUserDirectories(fd)) {
    close(fd);
    return;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  while (const struct dirent* entry = readdir(dir))
    sink(entry->d_name, std::strlen(entry->d_name), IsDirectoryEntry(fd, entry));
  closedir(dir);
}

void ConsoleWrite(const char* text) {
  if (consoleFd < 0) {
    consoleFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (consoleFd < 0) consoleFd = STDERR_FILENO;
  }
  WriteAll(consoleFd, text, std::strlen(text));
}

void WriteStandardOutput(const char* bytes, std::size_t length) {
  while (length > 0) {
    if (outputUsed == sizeof(outputBuffer)) FlushOutput();
    std::size_t room = sizeof(outputBuffer) - outputUsed;
    std::size_t part = length < room ? length : room;
    std::memcpy(outputBuffer + outputUsed, bytes, part);
    outputUsed += part;
    bytes += part;
    length -= part;
  }
}

void EndProcess(int status) {
  FlushOutput();
  _exit(status);
}

}  // namespace host
