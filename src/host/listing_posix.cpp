#include "host/listing_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/ascii.h"

namespace host {

namespace {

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

void Gather(NtfsOrderedNames* names, int dirFd, const char* name, unsigned char type) {
  if (ascii::IsDotName(name) || !IsDirectory(dirFd, name, type)) return;
  names->Add(name, std::strlen(name));
}

}  // namespace

#if defined(__linux__)
// In large batches.
void ReadSubdirectories(SubdirectoryListing* listing, int fd) {
  listing->names.Clear();
  for (;;) {
    const ssize_t got = getdents64(fd, listing->buffer, sizeof(listing->buffer));
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(listing->buffer + at);
      at += entry->d_reclen;
      Gather(&listing->names, fd, entry->d_name, entry->d_type);
    }
  }
  listing->names.Sort();
}
#else
void ReadSubdirectories(SubdirectoryListing* listing, int fd) {
  listing->names.Clear();
  const int own = dup(fd);  // closedir closes the descriptor it was given
  if (own < 0) return;
  DIR* dir = fdopendir(own);
  if (!dir) {
    close(own);
    return;
  }
  while (const struct dirent* entry = readdir(dir))
    Gather(&listing->names, fd, entry->d_name, entry->d_type);
  closedir(dir);
  listing->names.Sort();
}
#endif

}  // namespace host
