// The host on Linux and other POSIX systems. Drive X: is the directory
// /mnt/x, as WSL lays out the Windows drives; without a drive the search
// starts at /. A listing hands on the subdirectories alone, in the order
// NTFS would list them, so that a tree gives the same answer on every file
// system.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>
#include <sys/vfs.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#else
#include <sys/mount.h>
#include <sys/param.h>
#endif

#include <pthread.h>

#include "host/host.h"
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

namespace {

char drivePrefix[sizeof("/mnt/x")];  // empty until a drive is entered
char pathBuffer[PATH_MAX];

int consoleFd = -1;
char outputBuffer[512];
std::size_t outputUsed;

// A reader that has gone must not change the exit status: a failed write
// to standard output is not reported, like any other.
bool IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
  return true;
}
const bool brokenPipesIgnored = IgnoreBrokenPipes();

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

int ConsoleFd() {
  if (consoleFd < 0) {
    consoleFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (consoleFd < 0) consoleFd = STDERR_FILENO;
  }
  return consoleFd;
}

// Whether the console's last text left its line open ("searching D:").
volatile sig_atomic_t consoleLineOpen = 0;

// The count of listed directories on the console. It is written after the
// console's text and taken back with backspaces, so that what stays on the
// screen is exactly what was written there besides it.
constexpr int64_t kProgressDelay = 500'000'000;
constexpr int64_t kProgressInterval = 100'000'000;
struct Progress {
  bool on = false;
  bool terminalChecked = false;  // the console is looked at once, when due
  int64_t nextShow = 0;
  uint64_t listed = 0;
  volatile sig_atomic_t shownLength = 0;  // characters of the count on screen
};
Progress progress;

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Async-signal-safe: only write.
void ErasePending(int echoed = 0) {
  const int length = progress.shownLength + echoed;
  if (progress.shownLength <= 0 || length >= 80) return;
  char erase[3 * 80];
  for (int i = 0; i < length; ++i) {
    erase[i] = '\b';
    erase[length + i] = ' ';
    erase[2 * length + i] = '\b';
  }
  WriteAll(consoleFd, erase, static_cast<std::size_t>(3 * length));
  progress.shownLength = 0;
}

void NoteListing() {
  ++progress.listed;
  if (!progress.on) return;
  const int64_t now = MonotonicNanoseconds();
  if (now < progress.nextShow) return;
  progress.nextShow = now + kProgressInterval;
  if (!progress.terminalChecked) {
    progress.terminalChecked = true;
    progress.on = isatty(ConsoleFd());
    if (!progress.on) return;
  }
  char text[64];
  const int length = std::snprintf(text, sizeof text, " (%llu directories listed)",
                                   static_cast<unsigned long long>(progress.listed));
  if (length <= 0 || length >= 64) return;
  const int shown = progress.shownLength;
  char line[2 * 64];
  std::memset(line, '\b', static_cast<std::size_t>(shown));
  std::memcpy(line + shown, text, static_cast<std::size_t>(length));
  // A shorter text cannot happen: the count only grows.
  progress.shownLength = 0;
  WriteAll(consoleFd, line, static_cast<std::size_t>(shown + length));
  progress.shownLength = length;
}

// Ctrl-C: the screen is left as the console's text made it, its line
// closed, and the process ends by the signal, so that the shell sees an
// interrupted command (status 130) and a loop around it stops.
void OnInterrupt(int) {
  // Only a terminal console is tidied; the terminal has echoed the key as
  // "^C" after the count, and that goes too.
  termios modes;
  if (consoleFd >= 0 && tcgetattr(consoleFd, &modes) == 0) {
    int echoed = 0;
#ifdef ECHOCTL
    if ((modes.c_lflag & ECHO) && (modes.c_lflag & ECHOCTL)) echoed = 2;
#endif
    ErasePending(echoed);
    if (consoleLineOpen) WriteAll(consoleFd, "\n\r", 2);
  }
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
}

// Standard output may be the same terminal (--list typed bare), so the
// count goes first.
void FlushOutput() {
  ErasePending();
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
// mounted at /dev. Asked from the listing threads too.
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

bool IsDirectory(int dirFd, const char* name, unsigned char type) {
  switch (type) {
    case DT_DIR:
      return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      // A link counts when it leads to a directory.
      struct stat st;
      return fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default:
      return false;
  }
}

// The directories along the path entered last, held open from the first
// one entered down to the current one: a directory below one of them is
// entered by its name, relative to it, instead of walking its whole path
// from the root each time. Held directory i's path is the first
// held[i].pathLength bytes of heldPath.
enum class FileSystemKind : signed char { kUnknown, kUser, kKernel };
struct HeldDirectory {
  std::size_t pathLength;
  int fd;
  bool listed;  // its entries were read, so a new listing must rewind
  // Known without asking when it lies on the same mount as the directory
  // it was opened from.
  FileSystemKind kind;
};
constexpr int kMaxHeld = 64;  // deeper paths are entered by their whole path
HeldDirectory held[kMaxHeld];
int heldCount;
char heldPath[PATH_MAX];
// The held directory that is the current directory; -1 when the current
// directory was set some other way.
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
#if defined(__linux__) && defined(SYS_openat2) && defined(RESOLVE_NO_XDEV)
  static bool unsupported = false;
  if (unsupported) return -1;
  open_how how{};
  how.flags = kOpenFlags | O_NOFOLLOW;
  how.resolve = RESOLVE_NO_XDEV;
  const int fd = static_cast<int>(syscall(SYS_openat2, base, name, &how, sizeof(how)));
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) unsupported = true;
  return fd;
#else
  (void)base;
  (void)name;
  return -1;
#endif
}

// Makes `path` (absolute) current through the held directories.
bool EnterPath(const char* path, std::size_t length) {
  int base = heldCount - 1;
  while (base >= 0 && !HeldContains(held[base], path, length)) --base;
  ReleaseHeldFrom(base + 1);
  if (base >= 0 && held[base].pathLength == length) {
    if (fchdir(held[base].fd) != 0) return false;
    currentHeld = base;
    return true;
  }
  if (heldCount < kMaxHeld) {
    int fd = -1;
    FileSystemKind kind = FileSystemKind::kUnknown;
    if (base >= 0) {
      const char* rest = path + held[base].pathLength;
      while (*rest == '/') ++rest;
      // One name and no link: a link, or several names, go by the whole
      // path, so that the kernel's limit on links in a path holds for every
      // directory entered, as it will for the shell's cd to the result.
      if (!std::strchr(rest, '/')) {
        fd = OpenOnSameMount(held[base].fd, rest);
        if (fd >= 0)
          kind = held[base].kind;
        else
          fd = openat(held[base].fd, rest, kOpenFlags | O_NOFOLLOW);
      }
    }
    if (fd < 0) fd = open(path, kOpenFlags);
    if (fd >= 0) {
      if (fchdir(fd) == 0) {
        std::memcpy(heldPath, path, length + 1);
        held[heldCount] = {length, fd, false, kind};
        currentHeld = heldCount++;
        return true;
      }
      close(fd);
    }
  }
  // Too deep to hold, or a directory that may be entered but not read.
  if (chdir(path) != 0) return false;
  currentHeld = -1;
  return true;
}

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

// The subdirectories of one listing, gathered so that they can be handed
// on in the order NTFS lists a directory: the file system's own order
// differs between file systems (hash order on ext4), and the order decides
// between candidates that rank equal. One per thread that lists.
struct GatheredName {
  uint64_t key;  // the first eight bytes, a to z read as A to Z, big-endian
  uint32_t offset;
  uint32_t length;
};
struct Gathered {
  std::vector<char> text;
  std::vector<GatheredName> names;
  std::vector<GatheredName> sorted;  // room for the counting passes
  std::vector<uint32_t> counts;
  alignas(8) char buffer[64 * 1024];  // what the kernel hands over
};

unsigned char UpperAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

void Gather(Gathered* gathered, int dirFd, const char* name, unsigned char type) {
  if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
  if (!IsDirectory(dirFd, name, type)) return;
  const std::size_t length = std::strlen(name);
  uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < length ? UpperAscii(static_cast<unsigned char>(name[i])) : 0);
  gathered->names.push_back(
      {key, static_cast<uint32_t>(gathered->text.size()), static_cast<uint32_t>(length)});
  gathered->text.insert(gathered->text.end(), name, name + length + 1);
}

// Names compared byte by byte with a to z read as A to Z; names equal that
// way in plain byte order.
inline bool ListedBefore(const char* text, const GatheredName& a, const GatheredName& b) {
  if (a.key != b.key) return a.key < b.key;
  const auto* x = reinterpret_cast<const unsigned char*>(text + a.offset);
  const auto* y = reinterpret_cast<const unsigned char*>(text + b.offset);
  const std::size_t common = std::min(a.length, b.length);
  for (std::size_t i = 8; i < common; ++i) {
    if (UpperAscii(x[i]) != UpperAscii(y[i])) return UpperAscii(x[i]) < UpperAscii(y[i]);
  }
  if (a.length != b.length) return a.length < b.length;
  return std::memcmp(x, y, a.length) < 0;
}

// Sorts the gathered names into listing order. A large directory is sorted
// on its keys by four counting passes over 16 bits each, which costs a few
// operations a name where comparing costs some dozens; only names whose
// first eight bytes agree are then compared whole.
void SortGathered(Gathered* gathered) {
  const char* text = gathered->text.data();
  const auto before = [text](const GatheredName& a, const GatheredName& b) {
    return ListedBefore(text, a, b);
  };
  std::vector<GatheredName>& names = gathered->names;
  if (names.size() < 4096) {
    std::sort(names.begin(), names.end(), before);
    return;
  }
  std::vector<GatheredName>& sorted = gathered->sorted;
  std::vector<uint32_t>& counts = gathered->counts;
  sorted.resize(names.size());
  for (int shift = 0; shift < 64; shift += 16) {
    counts.assign(65537, 0);
    for (const GatheredName& name : names) ++counts[((name.key >> shift) & 0xffff) + 1];
    for (std::size_t digit = 1; digit < counts.size(); ++digit) counts[digit] += counts[digit - 1];
    for (const GatheredName& name : names) sorted[counts[(name.key >> shift) & 0xffff]++] = name;
    names.swap(sorted);
  }
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = start + 1;
    while (end < names.size() && names[end].key == names[start].key) ++end;
    if (end - start > 1) std::sort(names.begin() + start, names.begin() + end, before);
    start = end;
  }
}

#if defined(__linux__)
// Reads the entries straight from the kernel, in large batches.
void ReadEntries(Gathered* gathered, int fd) {
  for (;;) {
    const ssize_t got = getdents64(fd, gathered->buffer, sizeof(gathered->buffer));
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(gathered->buffer + at);
      at += entry->d_reclen;
      Gather(gathered, fd, entry->d_name, entry->d_type);
    }
  }
  SortGathered(gathered);
}
#else
void ReadEntries(Gathered* gathered, int fd) {
  const int own = dup(fd);  // closedir closes the descriptor it was given
  if (own < 0) return;
  DIR* dir = fdopendir(own);
  if (!dir) {
    close(own);
    return;
  }
  while (const struct dirent* entry = readdir(dir))
    Gather(gathered, fd, entry->d_name, entry->d_type);
  closedir(dir);
  SortGathered(gathered);
}
#endif

Gathered mainGathered;

void ReadAndHandOn(int fd, ListingSink sink) {
  ReadEntries(&mainGathered, fd);
  for (const GatheredName& name : mainGathered.names)
    sink(mainGathered.text.data() + name.offset, name.length, true);
  mainGathered.names.clear();
  mainGathered.text.clear();
}

// The path that MakePathCurrent made current, as the search gave it; null
// when the current directory was set some other way.
const char* enteredPath;

}  // namespace

bool MakeDriveRootCurrent(char letter) {
  // Only A to Z name drives; any other byte is a drive that is not ready.
  const bool isLetter = letter >= 'A' && letter <= 'Z';
  std::memcpy(drivePrefix, "/mnt/x", sizeof(drivePrefix));
  drivePrefix[5] = isLetter ? static_cast<char>(letter + 32) : '\0';
  currentHeld = -1;
  enteredPath = nullptr;
  ReadAheadForget();
  return isLetter && chdir(drivePrefix) == 0;
}

bool MakePathCurrent(const char* path) {
  const std::size_t length = WholePath(path);
  const bool entered = length > 0 && EnterPath(pathBuffer, length);
  enteredPath = entered ? path : nullptr;
  return entered;
}

// The shell's cd walks the whole path from /, where the held directories
// would still reach a directory that was moved or renamed meanwhile.
bool CanEnterPath(const char* path) {
  enteredPath = nullptr;
  if (WholePath(path) == 0 || chdir(pathBuffer) != 0) return false;
  currentHeld = -1;
  return true;
}

void AllowLongPaths() {}

const char* AbsolutePathPrefix() { return drivePrefix; }

namespace {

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
  struct stat logical, physical;
  if (stat(pwd, &logical) != 0 || stat(".", &physical) != 0) return nullptr;
  if (logical.st_dev != physical.st_dev || logical.st_ino != physical.st_ino) return nullptr;
  return pwd;
}

}  // namespace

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
  if (chdir(whole) != 0) return false;
  setenv("PWD", whole, 1);
  currentHeld = -1;
  return true;
}

char CurrentDriveLetter() { return '\0'; }

void ListCurrentDirectory(ListingSink sink) {
  NoteListing();
  if (ReadAheadServe(enteredPath, sink)) return;
  HeldDirectory* current = currentHeld >= 0 ? &held[currentHeld] : nullptr;
  if (current && current->listed && lseek(current->fd, 0, SEEK_SET) != 0) current = nullptr;
  if (current) {
    current->listed = true;
    if (current->kind == FileSystemKind::kUnknown)
      current->kind =
          HoldsNoUserDirectories(current->fd) ? FileSystemKind::kKernel : FileSystemKind::kUser;
    if (current->kind == FileSystemKind::kUser) ReadAndHandOn(current->fd, sink);
    return;
  }
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (!HoldsNoUserDirectories(fd)) ReadAndHandOn(fd, sink);
  close(fd);
}

void ExpectListings(const char* const* paths, std::size_t count, bool subdirectoriesFollow) {
  ReadAheadExpect(paths, count, subdirectoriesFollow, drivePrefix);
}

// Opened by the whole path, as the search would reach it: a listing thread
// shares the process's current directory with the search.
bool ListDirectoryAt(const char* path, CollectedListing* listing) {
  thread_local Gathered* gathered = new Gathered;
  const int fd = open(path, kOpenFlags);
  if (fd < 0) return false;
  if (!HoldsNoUserDirectories(fd)) ReadEntries(gathered, fd);
  close(fd);
  for (const GatheredName& name : gathered->names)
    listing->Add(gathered->text.data() + name.offset, name.length, true);
  gathered->names.clear();
  gathered->text.clear();
  return true;
}

// A listing that finds its directory in memory never blocks; one that reads
// the disk does, and the kernel counts it. Linux counts per thread;
// elsewhere the process's count serves, since until the workers start the
// search is its one thread.
bool ListingsWaited(int listings) {
  static long last = -1;
  rusage usage{};
#if defined(RUSAGE_THREAD)
  getrusage(RUSAGE_THREAD, &usage);
#else
  getrusage(RUSAGE_SELF, &usage);
#endif
  const bool waited = last >= 0 && usage.ru_nvcsw - last >= listings / 4;
  last = usage.ru_nvcsw;
  return waited;
}

bool StartWorkerThread(void (*run)()) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  // Signals stay with the main thread: Ctrl-C is handled there.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  pthread_t thread;
  const int failed = pthread_create(
      &thread, &attributes,
      [](void* routine) -> void* {
        reinterpret_cast<void (*)()>(routine)();
        return nullptr;
      },
      reinterpret_cast<void*>(run));
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  pthread_attr_destroy(&attributes);
  return failed == 0;
}

void ConsoleWrite(const char* text) {
  ErasePending();
  const std::size_t length = std::strlen(text);
  WriteAll(ConsoleFd(), text, length);
  if (length > 0) consoleLineOpen = text[length - 1] != '\n' && text[length - 1] != '\r';
}

// Whether the console is a terminal is first asked when the count is due,
// so that a search that ends sooner opens nothing for it.
void ShowProgress() {
  progress.nextShow = MonotonicNanoseconds() + kProgressDelay;
  progress.on = true;
  // A command started where Ctrl-C is ignored (in the background of a
  // script) keeps ignoring it.
  struct sigaction action {};
  if (sigaction(SIGINT, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

int ConsoleRows() {
  winsize size{};
  if (ioctl(ConsoleFd(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 24;
}

// The terminal is put into raw mode for the one key and set back at once;
// Ctrl-C arrives as a key rather than as a signal that would leave it raw.
int ReadConsoleKey() {
  const int input = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (input < 0) return -1;
  termios saved;
  if (tcgetattr(input, &saved) != 0) {
    close(input);
    return -1;
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(input, TCSANOW, &raw);
  unsigned char byte = 0;
  ssize_t got;
  do {
    got = read(input, &byte, 1);
  } while (got < 0 && errno == EINTR);
  tcsetattr(input, TCSANOW, &saved);
  close(input);
  return got == 1 ? byte : -1;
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
