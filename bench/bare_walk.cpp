// The floor the search is measured against: lists the directories that a
// search with wildcard levels lists, the way it lists them, and does
// nothing else. From the current directory down, each directory is made
// current by its whole path, read with opendir/readdir, its subdirectories
// told by d_type, and the next level entered once the listing is closed.
//
// Usage: bare_walk LEVELS   (1 lists the current directory alone)
#include <dirent.h>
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

void Walk(int levels) {
  if (chdir(path) != 0) return;
  DIR* dir = opendir(".");
  if (!dir) return;
  ++listedDirectories;
  // The names of the subdirectories to enter next, one after the other.
  char* names = nullptr;
  std::size_t used = 0, room = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_type != DT_DIR || IsDot(entry->d_name)) continue;
    ++subdirectories;
    if (levels == 1) continue;
    const std::size_t size = std::strlen(entry->d_name) + 1;
    if (used + size > room) {
      room = (used + size) * 2;
      names = static_cast<char*>(std::realloc(names, room));
      if (!names) std::abort();
    }
    std::memcpy(names + used, entry->d_name, size);
    used += size;
  }
  closedir(dir);
  for (std::size_t at = 0; at < used;) {
    const char* name = names + at;
    const std::size_t length = std::strlen(name);
    at += length + 1;
    const std::size_t saved = pathLength;
    if (pathLength + 1 + length >= sizeof(path)) continue;
    path[pathLength++] = '/';
    std::memcpy(path + pathLength, name, length + 1);
    pathLength += length;
    Walk(levels - 1);
    pathLength = saved;
    path[pathLength] = '\0';
  }
  std::free(names);
}

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc == 2 ? std::atoi(argv[1]) : 0;
  if (levels < 1 || !getcwd(path, sizeof(path))) {
    std::fprintf(stderr, "usage: bare_walk LEVELS\n");
    return 2;
  }
  pathLength = std::strlen(path);
  Walk(levels);
  std::printf("%ld directories listed, %ld subdirectories seen\n", listedDirectories,
              subdirectories);
  return 0;
}
