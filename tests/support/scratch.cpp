/*
 * Creates and removes scratch directories, and offers whole-file reads and writes along with
 * polling waits. RemoveBelow walks a tree through directory descriptors, opening each level
 * relative to its parent, and ScratchDirectory's destructor hands its path to it. Every wait
 * shares WaitUntil, which polls a condition every 20 ms.
 */
#include "tests/support/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

void RemoveBelow(int parent, const char* name) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW makes a symlink count as a plain entry, so the link itself is removed and
  // never the tree it points to.
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // The owner is granted rwx first, so that a directory without read or write permission can
    // still be listed and emptied.
    fchmodat(parent, name, 0700, 0);
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      DIR* dir = fdopendir(fd);
      // All names are collected before any recursion, so the directory stream is never read while
      // entries are being removed from it.
      std::vector<std::string> names;
      while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          names.push_back(entry->d_name);
      }
      for (const auto& child : names) RemoveBelow(fd, child.c_str());
      if (dir)
        closedir(dir);
      else
        close(fd);
    }
    // The now empty directory is removed last. A failure here is ignored, as at every step of the
    // removal.
    unlinkat(parent, name, AT_REMOVEDIR);
  } else {
    unlinkat(parent, name, 0);
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory(const char* label) {
  std::string pattern = std::string("/tmp/") + label + "-XXXXXX";
  // realpath resolves /tmp when it is a symlink, so path() gives the same spelling the programs
  // under test report.
  char* real = mkdtemp(pattern.data()) ? realpath(pattern.c_str(), nullptr) : nullptr;
  if (!real) {
    std::fprintf(stderr, "scratch directory %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::abort();
  }
  path_ = real;
  free(real);
}

ScratchDirectory::~ScratchDirectory() { RemoveTree(path_); }

void RemoveTree(const std::string& path) { RemoveBelow(AT_FDCWD, path.c_str()); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  // The stream converts to false when opening, writing or closing failed, so a short write is
  // reported.
  return static_cast<bool>(out);
}

bool MakeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}

std::vector<std::string> FindNamed(const std::string& root, const std::string& name) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->path().filename() == name) found.push_back(it->path().string());
  }
  return found;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!condition()) {
    // The condition is checked once more after the deadline, so one that became true during the
    // last sleep still counts.
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool WaitForFile(const std::string& path, int timeoutSeconds) {
  return WaitUntil([&] { return FileExists(path); }, timeoutSeconds);
}

bool WaitForContent(const std::string& path, int timeoutSeconds) {
  return WaitUntil([&] { return !ReadFile(path).empty(); }, timeoutSeconds);
}
