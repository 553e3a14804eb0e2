// The floor the search is measured against: lists the directories that a
// search with wildcard levels lists, makes each current as the search does,
// tells subdirectories by d_type, and does nothing else. The next level is
// entered once a listing is closed, as in the search.
//
// Usage: bare_walk held|path LEVELS   (LEVELS 1 lists the current directory)
//   held: the search's own way: each directory opened relative to its
//         parent's descriptor, made current with fchdir, read with
//         getdents64 in large batches.
//   path: the plain way: chdir by the whole path, opendir/readdir.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char path[PATH_MAX];
std::size_t pathLength;
long listedDirectories;
long subdirectories;

bool IsDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The subdirectory names of one listing, one after the other.
struct Names {
  char* text = nullptr;
  std::size_t used = 0, room = 0;
};

void Add(Names* names, const char* name) {
  const std::size_t size = std::strlen(name) + 1;
  if (names->used + size > names->room) {
    names->room = (names->used + size) * 2;
    names->text = static_cast<char*>(std::realloc(names->text, names->room));
    if (!names->text) std::abort();
  }
  std::memcpy(names->text + names->used, name, size);
  names->used += size;
}

void Seen(Names* names, const char* name, unsigned char type, int levels) {
  if (type != DT_DIR || IsDot(name)) return;
  ++subdirectories;
  if (levels > 1) Add(names, name);
}

void ReadHeld(int fd, Names* names, int levels) {
  alignas(struct dirent64) static char buffer[64 * 1024];
  ssize_t got;
  while ((got = getdents64(fd, buffer, sizeof(buffer))) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      Seen(names, entry->d_name, entry->d_type, levels);
    }
  }
}

bool ReadByPath(Names* names, int levels) {
  if (chdir(path) != 0) return false;
  DIR* dir = opendir(".");
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) Seen(names, entry->d_name, entry->d_type, levels);
  closedir(dir);
  return true;
}

// Lists the directory at `path` (held open as `fd` in held mode, else -1)
// and the levels below it.
void Walk(int fd, int levels) {
  Names names;
  if (fd >= 0) {
    if (fchdir(fd) != 0) return;
    ReadHeld(fd, &names, levels);
  } else if (!ReadByPath(&names, levels)) {
    return;
  }
  ++listedDirectories;
  for (std::size_t at = 0; at < names.used;) {
    const char* name = names.text + at;
    const std::size_t length = std::strlen(name);
    at += length + 1;
    if (pathLength + 1 + length >= sizeof(path)) continue;
    const std::size_t saved = pathLength;
    path[pathLength++] = '/';
    std::memcpy(path + pathLength, name, length + 1);
    pathLength += length;
    if (fd >= 0) {
      const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child >= 0) {
        Walk(child, levels - 1);
        close(child);
      }
    } else {
      Walk(-1, levels - 1);
    }
    pathLength = saved;
    path[pathLength] = '\0';
  }
  std::free(names.text);
}

}  // namespace

int main(int argc, char** argv) {
  const bool held = argc == 3 && std::strcmp(argv[1], "held") == 0;
  const bool byPath = argc == 3 && std::strcmp(argv[1], "path") == 0;
  const int levels = argc == 3 ? std::atoi(argv[2]) : 0;
  if ((!held && !byPath) || levels < 1 || !getcwd(path, sizeof(path))) {
    std::fprintf(stderr, "usage: bare_walk held|path LEVELS\n");
    return 2;
  }
  pathLength = std::strlen(path);
  if (held) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) Walk(fd, levels);
  } else {
    Walk(-1, levels);
  }
  std::printf("%ld directories listed, %ld subdirectories seen\n", listedDirectories,
              subdirectories);
  return 0;
}
