#include "tests/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Reads every open descriptor until all reach end of file.
void Drain(int fds[], std::string* sinks[], int count) {
  std::vector<pollfd> polls;
  for (int i = 0; i < count; ++i) polls.push_back({fds[i], POLLIN, 0});
  int open = count;
  while (open > 0) {
    if (poll(polls.data(), polls.size(), -1) < 0) return;
    for (int i = 0; i < count; ++i) {
      if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(polls[i].fd, buffer, sizeof(buffer));
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // A pseudo-terminal reports EIO once its last slave is closed.
        close(polls[i].fd);
        polls[i].fd = -1;
        --open;
      }
    }
  }
}

// With VTRAIL_VALGRIND set to valgrind's path, the program under test runs
// under memcheck wherever it appears in `argv`, its report going to
// `logFd`; an error ends it with status 99.
std::vector<std::string> UnderMemcheck(const std::vector<std::string>& argv, int* logFd) {
  *logFd = -1;
#if defined(VTRAIL_BINARY)
  const char* valgrind = std::getenv("VTRAIL_VALGRIND");
  if (!valgrind || !*valgrind) return argv;
  char name[] = "/tmp/vtrail-memcheck-XXXXXX";
  *logFd = mkstemp(name);
  unlink(name);
  std::vector<std::string> wrapped;
  for (const auto& arg : argv) {
    if (arg == VTRAIL_BINARY) {
      wrapped.insert(wrapped.end(),
                     {valgrind, "-q", "--error-exitcode=99", "--log-fd=" + std::to_string(*logFd)});
    }
    wrapped.push_back(arg);
  }
  return wrapped;
#else
  return argv;
#endif
}

// Memcheck's report, which speaks only of errors when the status says there
// were some (valgrind also warns of system calls it does not know).
void AddMemcheckReport(int logFd, ProcessResult* result) {
  if (logFd < 0) return;
  if (result->status == 99) {
    result->errors += "memcheck:\n";
    char buffer[4096];
    lseek(logFd, 0, SEEK_SET);
    for (ssize_t got; (got = read(logFd, buffer, sizeof(buffer))) > 0;)
      result->errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(logFd);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& original, const std::string& directory,
                         Terminal terminal) {
  int logFd;
  const std::vector<std::string> argv = UnderMemcheck(original, &logFd);
  ProcessResult result;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  int master = -1, slave = -1;
  if (terminal == Terminal::kPseudoTerminal) {
    termios raw{};
    cfmakeraw(&raw);  // the bytes arrive as written, without LF -> CR LF
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return result;
  }

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (slave >= 0) {
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      close(master);
      close(slave);
    } else {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
    }
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (slave >= 0) close(slave);

  std::string* sinks[] = {&result.output, &result.errors, &result.terminal};
  int fds[] = {out[0], err[0], master};
  Drain(fds, sinks, master >= 0 ? 3 : 2);

  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  AddMemcheckReport(logFd, &result);
  return result;
}
