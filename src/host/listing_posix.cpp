#include "host/listing_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "host/answer_wait.h"
#include "host/ascii.h"
#include "host/bounded_calls_posix.h"
#include "host/mount_table_posix.h"

#if defined(__linux__)
#include <sys/syscall.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#endif

namespace host {

namespace {

// Where the links that lead across a mount point lead, asked of the
// helper in one request: a target may lie on a mount that never answers.
// A link into such a mount leads the search there through the helper.
void IdentifyLinksWithinWait(SubdirectoryListing* listing, const char* base) {
  if (listing->linksToAsk.empty()) return;
  std::string directory = base;
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  thread_local std::vector<Answer> answers;
  thread_local std::vector<DirectoryIdentity> targets;
  IdentifyEachWithinWait(directory, listing->linksToAsk, &answers, &targets);
  for (std::size_t i = 0; i < listing->linksToAsk.size(); ++i) {
    const std::string& name = listing->linksToAsk[i];
    const std::string whole = (directory == "/" ? "" : directory) + "/" + name;
    if (!Answered(answers[i], whole)) continue;
    if (DeviceMayHang(targets[i].volume)) LearnPathMayHang(whole);
    listing->names.Add(name.c_str(), name.size(), &targets[i]);
  }
  listing->linksToAsk.clear();
}

// Opens `path` below `base` with `flags` where the walk there crosses no
// mount point; -1 otherwise, with errno EXDEV, or ENOSYS where the kernel
// cannot tell.
int OpenWithinMount(int base, const char* path, int flags) {
#if defined(__linux__) && defined(SYS_openat2) && defined(RESOLVE_NO_XDEV)
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_NO_XDEV;
  return static_cast<int>(syscall(SYS_openat2, base, path, &how, sizeof(how)));
#else
  (void)base;
  (void)path;
  (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

// Follows the link `name` as far as it stays on the mount of its directory:
// RESOLVE_NO_XDEV stops the walk at a mount point before anything beyond
// is asked. False when it leads across one (or the kernel cannot tell, or
// an automount point on the way would mount what lies behind it first);
// else whether it leads to a directory, and where.
bool FollowWithinMount(int dirFd, const char* name, bool* isDirectory, DirectoryIdentity* target) {
  if (SomeMountsAutomount()) return false;
  const int fd = OpenWithinMount(dirFd, name, O_PATH | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EXDEV || errno == ENOSYS || errno == EPERM) return false;
    *isDirectory = false;  // dangling, or no permission to follow it
    return true;
  }
  struct stat st;
  *isDirectory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  if (*isDirectory) *target = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

// A link counts when it leads to a directory; where it leads comes with it.
// (Where the file system does not tell the type, a plain directory gets its
// identity too, which does no harm.) With `withinMount`, a link is followed
// only as far as it stays on the directory's mount; one that leads across
// goes to listing->linksToAsk.
void GatherLink(SubdirectoryListing* listing, int dirFd, const char* name, std::size_t length,
                bool withinMount) {
  NtfsOrderedNames* names = &listing->names;
  if (withinMount) {
    DirectoryIdentity target;
    bool isDirectory = false;
    if (!FollowWithinMount(dirFd, name, &isDirectory, &target))
      listing->linksToAsk.emplace_back(name);
    else if (isDirectory)
      names->Add(name, length, &target);
    return;
  }
  struct stat st;
  if (fstatat(dirFd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return;
  const DirectoryIdentity target{static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino)};
  names->Add(name, length, &target);
}

// Whether the directory may hold user directories, asked once.
bool MayHoldUserDirectories(int fd, FileSystemKind* kind) {
  if (*kind == FileSystemKind::kUnknown)
    *kind = HoldsNoUserDirectories(fd) ? FileSystemKind::kKernel : FileSystemKind::kUser;
  return *kind == FileSystemKind::kUser;
}

// Called for every entry of every listing, most of them neither a
// subdirectory nor one the abbreviation takes: inline, with links out of
// the way. False once the directory turns out to hold no user directories.
inline bool Gather(SubdirectoryListing* listing, int dirFd, const char* name, unsigned char type,
                   bool withinMount, std::string_view taken, FileSystemKind* kind) {
  if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) return true;
  const std::size_t length = std::strlen(name);
  if (ascii::IsDotName(name, length)) return true;
  if (!taken.empty() && !ascii::ContainsLowered(name, length, taken)) return true;
  if (*kind != FileSystemKind::kUser && !MayHoldUserDirectories(dirFd, kind)) return false;
  if (type == DT_DIR)
    listing->names.Add(name, length);
  else
    GatherLink(listing, dirFd, name, length, withinMount);
  return true;
}

#if defined(__linux__)
// In large batches.
void ReadEntries(SubdirectoryListing* listing, int fd, FileSystemKind* kind, bool withinMount,
                 const char* taken) {
  const std::string_view fragment = taken ? taken : "";
  listing->names.Clear();
  listing->linksToAsk.clear();
  if (*kind == FileSystemKind::kKernel) return;
  for (;;) {
    const ssize_t got = getdents64(fd, listing->buffer, sizeof(listing->buffer));
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(listing->buffer + at);
      at += entry->d_reclen;
      if (!Gather(listing, fd, entry->d_name, entry->d_type, withinMount, fragment, kind)) return;
    }
  }
}
#else
void ReadEntries(SubdirectoryListing* listing, int fd, FileSystemKind* kind, bool withinMount,
                 const char* taken) {
  const std::string_view fragment = taken ? taken : "";
  listing->names.Clear();
  listing->linksToAsk.clear();
  if (*kind == FileSystemKind::kKernel) return;
  const int own = dup(fd);  // closedir closes the descriptor it was given
  if (own < 0) return;
  DIR* dir = fdopendir(own);
  if (!dir) {
    close(own);
    return;
  }
  while (const struct dirent* entry = readdir(dir)) {
    if (!Gather(listing, fd, entry->d_name, entry->d_type, withinMount, fragment, kind)) break;
  }
  closedir(dir);
}
#endif

}  // namespace

int OpenDirectoryWithinMount(int base, const char* path, bool followLinks) {
  return OpenWithinMount(base, path,
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
}

void ReadSubdirectories(SubdirectoryListing* listing, int fd, FileSystemKind* kind,
                        const char* linksBase, const char* taken) {
  ReadEntries(listing, fd, kind, linksBase != nullptr, taken);
  if (linksBase) IdentifyLinksWithinWait(listing, linksBase);
  listing->names.Sort();
}

bool ReadSubdirectoriesWithinMount(SubdirectoryListing* listing, int fd, FileSystemKind* kind,
                                   const char* taken) {
  ReadEntries(listing, fd, kind, true, taken);
  listing->names.Sort();
  return listing->linksToAsk.empty();
}

}  // namespace host
