// The floor the search is measured against: lists the directories that a
// search with wildcard levels lists, opens each as the search does, tells
// subdirectories by d_type, and does nothing else. The next level is
// entered once a listing is closed, as in the search.
//
// Usage: bare_walk held|path|links LEVELS   (LEVELS 1 lists the current
//                                            directory)
//        bare_walk parallel LEVELS THREADS
//   held: the search's own way: each directory opened relative to its
//         parent's descriptor and read from that with getdents64 in large
//         batches.
//   path: the plain way: chdir by the whole path, opendir/readdir.
//   links: held, and links to directories followed too, but never into a
//         directory already on the path (by device and inode), as a
//         search on a system's root must.
//   parallel: the floor for listing ahead: THREADS threads take directories
//         from a shared stack, open each by its whole path and push its
//         subdirectories, so that as many listings as there are threads
//         wait for the disk at once.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

char path[PATH_MAX];
std::size_t pathLength;
long listedDirectories;
long subdirectories;
bool followLinks;
// The directories on the path, by device and inode, in links mode.
std::vector<std::pair<dev_t, ino_t>> onPath;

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

// A link that leads to a directory not on the path counts as one.
void SeenLink(int fd, Names* names, const char* name, int levels) {
  struct stat st;
  if (fstatat(fd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return;
  for (const auto& [device, inode] : onPath) {
    if (st.st_dev == device && st.st_ino == inode) return;
  }
  Seen(names, name, DT_DIR, levels);
}

void ReadHeld(int fd, Names* names, int levels) {
  alignas(struct dirent64) static char buffer[64 * 1024];
  ssize_t got;
  while ((got = getdents64(fd, buffer, sizeof(buffer))) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (followLinks && entry->d_type == DT_LNK)
        SeenLink(fd, names, entry->d_name, levels);
      else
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
    if (followLinks) {
      struct stat st;
      if (fstat(fd, &st) != 0) return;
      onPath.emplace_back(st.st_dev, st.st_ino);
    }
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
  if (followLinks && fd >= 0) onPath.pop_back();
  std::free(names.text);
}

struct ParallelWalk {
  std::mutex mutex;
  std::condition_variable workReady;
  std::vector<std::pair<std::string, int>> stack;  // path, levels
  int busy = 0;
};

void RunParallelWorker(ParallelWalk* walk) {
  alignas(struct dirent64) static thread_local char buffer[64 * 1024];
  std::vector<std::string> found;
  std::unique_lock<std::mutex> lock(walk->mutex);
  for (;;) {
    walk->workReady.wait(lock, [walk] { return !walk->stack.empty() || walk->busy == 0; });
    if (walk->stack.empty()) return;
    auto [directory, levels] = std::move(walk->stack.back());
    walk->stack.pop_back();
    ++walk->busy;
    lock.unlock();
    found.clear();
    long seen = 0;
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ssize_t got;
      while ((got = getdents64(fd, buffer, sizeof(buffer))) > 0) {
        for (ssize_t at = 0; at < got;) {
          const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
          at += entry->d_reclen;
          if (entry->d_type != DT_DIR || IsDot(entry->d_name)) continue;
          ++seen;
          if (levels > 1) found.push_back(directory + "/" + entry->d_name);
        }
      }
      close(fd);
    }
    lock.lock();
    if (fd >= 0) ++listedDirectories;
    subdirectories += seen;
    for (std::string& child : found) walk->stack.emplace_back(std::move(child), levels - 1);
    --walk->busy;
    walk->workReady.notify_all();
  }
}

void WalkInParallel(int levels, int threads) {
  ParallelWalk walk;
  walk.stack.emplace_back(path, levels);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back(RunParallelWorker, &walk);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

int main(int argc, char** argv) {
  followLinks = argc == 3 && std::strcmp(argv[1], "links") == 0;
  const bool held = argc == 3 && (std::strcmp(argv[1], "held") == 0 || followLinks);
  const bool byPath = argc == 3 && std::strcmp(argv[1], "path") == 0;
  const bool parallel = argc == 4 && std::strcmp(argv[1], "parallel") == 0;
  const int levels = argc >= 3 ? std::atoi(argv[2]) : 0;
  const int threads = parallel ? std::atoi(argv[3]) : 1;
  if ((!held && !byPath && !parallel) || levels < 1 || threads < 1 || !getcwd(path, sizeof(path))) {
    std::fprintf(stderr,
                 "usage: bare_walk held|path|links LEVELS | bare_walk parallel LEVELS THREADS\n");
    return 2;
  }
  pathLength = std::strlen(path);
  if (parallel) {
    WalkInParallel(levels, threads);
  } else if (held) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) Walk(fd, levels);
  } else {
    Walk(-1, levels);
  }
  std::printf("%ld directories listed, %ld subdirectories seen\n", listedDirectories,
              subdirectories);
  return 0;
}
