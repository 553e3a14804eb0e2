/*
 * Runs a program with its three standard streams on pipes, feeds it the given input and collects
 * its output and error in one poll loop until both streams close or the deadline passes, then
 * reaps it and turns its wait status into a number. RunChild builds every argv and environment
 * pointer before fork, so the child only rewires descriptors, changes directory and execs. The
 * remaining helpers create and remove a scratch directory under /tmp and read, write and search
 * files as exact bytes.
 */
#include "tests/shell/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The pointers point into the strings' own buffers, so the strings must outlive the array and stay
// unresized; the trailing null ends the list as execvpe requires.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The machine refusing a pipe or a process leaves nothing to test.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
  std::abort();
}

// A monotonic clock keeps the deadline unaffected by changes to the wall clock.
long long NowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  int inPipe[2], outPipe[2], errPipe[2];
  // O_CLOEXEC keeps stray pipe ends out of the executed program; the dup2 copies on 0, 1 and 2
  // lose the flag, so the child keeps only its standard streams.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
      pipe2(errPipe, O_CLOEXEC) != 0)
    Fail("pipe");

  // Everything the child needs is prepared before fork.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = options.environment;
  std::vector<char*> argPointers = PointerArray(args);
  std::vector<char*> envPointers = PointerArray(env);

  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    if (options.newSession) setsid();
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // Exit code 126 reports a directory that could not be entered, 127 an exec that failed.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    // An ignored SIGPIPE would survive exec, so the child gets the default back.
    signal(SIGPIPE, SIG_DFL);
    execvpe(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  // The parent must drop the child's ends, or reads would never see end-of-file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);

  ChildRun run;
  std::size_t inputSent = 0;
  int inFd = inPipe[1];
  // Empty input closes standard input at once, so a reading child sees end-of-file instead of
  // waiting.
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  const long long deadline = NowMilliseconds() + options.timeoutSeconds * 1000LL;
  int outFd = outPipe[0], errFd = errPipe[0];
  bool killed = false;
  while (outFd >= 0 || errFd >= 0) {
    // Closed streams stay in the array as -1, which poll skips.
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    const long long left = deadline - NowMilliseconds();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 3, static_cast<int>(left)) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR are read as well, so that the resulting zero or error closes the
      // stream; EINTR leaves it open for the next round.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        (i == 0 ? outFd : errFd) = -1;
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Writes only the unsent rest: with 10000 bytes and a pipe taking 4096, inputSent becomes
      // 4096 and the next round sends on. Hangup without POLLOUT counts as a failed write and
      // closes the pipe.
      const ssize_t put = (fds[2].revents & POLLOUT) ? write(inFd, options.input.data() + inputSent,
                                                             options.input.size() - inputSent)
                                                     : -1;
      if (put > 0) inputSent += static_cast<std::size_t>(put);
      if (put < 0 || inputSent == options.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  for (int fd : {outFd, errFd, inFd})
    if (fd >= 0) close(fd);

  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL (9) gives 137; any other outcome leaves -1.
  if (WIFEXITED(waitStatus))
    run.status = WEXITSTATUS(waitStatus);
  else if (WIFSIGNALED(waitStatus))
    run.status = 128 + WTERMSIG(waitStatus);
  if (killed) run.err += "\n[killed after " + std::to_string(options.timeoutSeconds) + " s]";
  return run;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // Using <= also tries the empty entry after a trailing colon, which yields "/" + name.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

ScratchDirectory::ScratchDirectory(const char* label) {
  std::string pattern = std::string("/tmp/") + label + "-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("mkdtemp");
  // Resolves any symbolic link in the pattern, so path_ is the canonical path.
  char* real = realpath(pattern.c_str(), nullptr);
  if (!real) Fail("realpath");
  path_ = real;
  free(real);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat makes a dangling symbolic link count as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

bool MakeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // An existing directory also gives true, since no error is set.
  return !error;
}

std::vector<std::string> FindNamed(const std::string& root, const std::string& name) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // An error ends the walk but keeps what was found so far.
    if (error) break;
    if (it->path().filename() == name) found.push_back(it->path().string());
  }
  return found;
}
