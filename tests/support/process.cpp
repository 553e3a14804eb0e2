/*
 * Forks and execs a program, with its standard streams sent to unlinked temporary files, /dev/null
 * or a pseudo-terminal. It waits for the program up to a deadline, draining the terminal as it
 * goes, and then reads back what the program wrote. RunProcess prepares every descriptor and every
 * argument and environment array before fork, so the child only rearranges descriptors, optionally
 * runs inChild, and execs. UnderMemcheck and MemcheckReport pair up around a run. The first puts
 * valgrind in front of the program and opens a log that survives exec; the second reads that log
 * and closes it.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The machine refusing a file or a process leaves nothing to test.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
  std::abort();
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // CLOCK_MONOTONIC does not move when the wall clock is set, so deadlines and the measured
  // seconds stay consistent.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// An unnamed file: standard streams go to files rather than pipes, so that
// a descendant that keeps one open (a server the program starts) never
// holds the run up, and no stream can fill while another is read.
int AnonymousFile() {
  char name[] = "/tmp/vtrail-run-XXXXXX";
  // O_CLOEXEC keeps the file out of every exec, except where the child's dup2 copies it onto a
  // standard stream, because the copy dup2 makes does not carry the flag.
  const int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) Fail("mkostemp");
  // After the unlink only descriptors name the file, and it disappears once the last of them,
  // including copies in children, is closed.
  unlink(name);
  return fd;
}

std::string ReadWhole(int fd) {
  std::string text;
  // The child wrote through the shared file offset, so the file is rewound before it is read. A
  // failed seek gives empty text.
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

void ReadAvailable(int fd, std::string* sink) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got > 0) {
      sink->append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return;  // nothing more now, or (EIO) no slave left
  }
}

std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // Each pointer points into `strings`, which must outlive the array and must not be resized while
  // the array is in use.
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits for the child while reading the terminal, up to the deadline.
// Returns false when the deadline passed first.
bool WaitReadingTerminal(pid_t pid, int master, double deadline, std::string* terminal) {
  // pidfd_open returns -1 where it is unavailable. poll ignores a negative descriptor, so the loop
  // then falls back to waitid every 5 ms.
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool exited = false;
  while (!exited) {
    const double left = deadline - Now();
    if (left <= 0) break;
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {master, POLLIN, 0}};
    // Without a pidfd, look again every few milliseconds.
    const int wait = pidFd >= 0 ? static_cast<int>(left * 1000) + 1 : 5;
    if (poll(fds, 2, wait) < 0 && errno != EINTR) Fail("poll");
    if (master >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ReadAvailable(master, terminal);
      if (fds[1].revents & (POLLHUP | POLLERR)) master = -1;  // no slave left
    }
    if (pidFd >= 0) {
      // A pidfd becomes readable when the process exits, and reading it does not reap the process.
      exited = (fds[0].revents & POLLIN) != 0;
    } else {
      siginfo_t info{};
      // WNOWAIT leaves the child waitable, so the later wait4 in RunProcess still reaps it and
      // collects its resource usage.
      exited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }
  }
  if (pidFd >= 0) close(pidFd);
  return exited;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  // Output needs no file of its own when outputFd is given, because the child then writes straight
  // to that descriptor.
  const int out = options.captureOutput && options.outputFd < 0 ? AnonymousFile() : -1;
  const int err = options.captureErrors ? AnonymousFile() : -1;
  int in = null;
  if (!options.input.empty()) {
    in = AnonymousFile();
    // The input goes into a file rewound to offset 0, so the child reads all of it whatever its
    // size, and there is no pipe that could fill.
    if (write(in, options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()) ||
        lseek(in, 0, SEEK_SET) != 0)
      Fail("write");
  }
  int master = -1, slave = -1;
  if (options.pseudoTerminal) {
    termios raw{};
    cfmakeraw(&raw);  // the bytes arrive as written, without LF -> CR LF
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) Fail("openpty");
    // The master is made non-blocking so that ReadAvailable stops once the terminal is drained,
    // instead of waiting for more.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }

  // Everything the child needs is prepared before fork.
  std::vector<std::string> args = argv;
  // argv is copied because execvpe takes non-const char pointers, and PointerArray needs strings
  // it may point into.
  std::vector<char*> argPointers = PointerArray(args);
  std::vector<std::string> env;
  if (options.environment) {
    env = *options.environment;
  } else {
    // The runner's environment is copied entry by entry so that VTRAIL_CONFIG can be appended
    // without touching the runner itself.
    for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
    // A configuration file of the developer's own changes no test's run.
    if (!std::getenv("VTRAIL_CONFIG")) env.emplace_back("VTRAIL_CONFIG=/dev/null");
  }
  std::vector<char*> envPointers = PointerArray(env);

  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // setsid makes the child a process-group leader whose group id is its pid, which lets a
    // timeout's kill(-pid) reach its descendants. TIOCSCTTY also needs a session leader that has
    // no controlling terminal yet.
    if (options.newSession || slave >= 0) setsid();
    if (slave >= 0) {
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      close(slave);
    } else {
      dup2(in, STDIN_FILENO);
    }
    dup2(options.outputFd >= 0 ? options.outputFd : out >= 0 ? out : null, STDOUT_FILENO);
    dup2(err >= 0 ? err : null, STDERR_FILENO);
    // A signal the runner ignores would stay ignored across exec, so SIGPIPE is reset to its
    // default first.
    signal(SIGPIPE, SIG_DFL);
    // Status 126 marks a working directory that cannot be entered, 127 a failed exec, and 120 + n
    // a failure reported by inChild.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.inChild) {
      const int failed = options.inChild();
      if (failed > 0) _exit(120 + failed);
    }
    // execvpe searches PATH when argv[0] contains no slash.
    execvpe(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  // Once the parent's copy of the slave is closed, the master reports POLLHUP as soon as the child
  // and its descendants have closed theirs.
  if (slave >= 0) close(slave);

  int waitStatus = 0;
  rusage usage{};
  if (options.supervise) {
    waitStatus = options.supervise(pid);
  } else {
    const double deadline = start + options.timeoutSeconds;
    if (!WaitReadingTerminal(pid, master, deadline, &result.terminal)) {
      // -pid reaches the whole process group, which exists only when the child called setsid.
      // Otherwise only the child itself is killed.
      kill(options.newSession || master >= 0 ? -pid : pid, SIGKILL);
      result.timedOut = true;
    }
    // wait4 reaps the child, whether it exited on its own or was just killed, and fills in usage.
    // EINTR simply retries.
    while (wait4(pid, &waitStatus, 0, &usage) < 0) {
      if (errno != EINTR) Fail("wait4");
    }
  }
  result.seconds = Now() - start;
  // ru_maxrss is counted in kilobytes on Linux. It stays 0 when supervise did the waiting, because
  // usage is then never filled.
  result.peakKiB = usage.ru_maxrss;
  if (WIFEXITED(waitStatus)) {
    result.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    result.signal = WTERMSIG(waitStatus);
    // For example, SIGKILL (9) gives status 137.
    result.status = 128 + result.signal;
  }

  if (master >= 0) {
    // Whatever is still in the terminal after the child ended is read here. The master is
    // non-blocking, so this returns once nothing is left.
    ReadAvailable(master, &result.terminal);
    close(master);
  }
  if (out >= 0) result.output = ReadWhole(out);
  if (err >= 0) result.errors = ReadWhole(err);
  if (result.timedOut)
    result.errors += "\n[killed after " + std::to_string(options.timeoutSeconds) + " s]";
  // in is closed separately only when it is a file of its own. When it is null, null is already in
  // the list and must not be closed twice.
  for (int fd : {out, err, null, in == null ? -1 : in})
    if (fd >= 0) close(fd);
  return result;
}

bool DropToNobody() {
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return false;
  const gid_t group = nobody->pw_gid;
  // The supplementary groups are dropped first and the group before the user, because setgroups
  // and setgid are refused once the uid is no longer root.
  return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(nobody->pw_uid) == 0;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // `<=` lets the directory after the last colon be tried as well. An empty component yields
  // "/name", which is looked up from the root.
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

Memcheck UnderMemcheck(const std::vector<std::string>& argv, const std::string& program) {
  Memcheck memcheck;
  const char* valgrind = std::getenv("VTRAIL_VALGRIND");
  if (!valgrind || !*valgrind) {
    memcheck.argv = argv;
    return memcheck;
  }
  memcheck.logFd = AnonymousFile();
  // The log descriptor must survive exec into valgrind.
  fcntl(memcheck.logFd, F_SETFD, 0);
  for (const auto& arg : argv) {
    // Valgrind and its options are inserted before every argument equal to program, so the
    // arguments before it stay in front and only the program runs under memcheck.
    if (arg == program) {
      memcheck.argv.insert(memcheck.argv.end(), {valgrind, "-q", "--error-exitcode=99",
                                                 "--log-fd=" + std::to_string(memcheck.logFd)});
    }
    memcheck.argv.push_back(arg);
  }
  return memcheck;
}

std::string MemcheckReport(Memcheck* memcheck, int status) {
  if (memcheck->logFd < 0) return "";
  // Only errors count; valgrind also warns of system calls it does not know.
  std::string report = status == 99 ? ReadWhole(memcheck->logFd) : "";
  close(memcheck->logFd);
  memcheck->logFd = -1;
  return report;
}
