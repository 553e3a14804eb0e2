/*
 * Forks a child that runs one command in its own directory and session, optionally collects its
 * standard output through a pipe, and waits for it with wait4 to get its exit status and peak
 * resident memory. Wall time runs on the monotonic clock from just before fork to just after
 * wait4.
 */
#include "bench/process_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

// fork rather than posix_spawn: a child that shares the runner's memory
// until exec would report the runner's resident pages as its own peak.
Sample RunMeasured(const Command& command, bool keepOutput) {
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC closes both pipe ends at exec, so the child keeps only the write end it copies onto
  // descriptor 1.
  if (keepOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(keepOutput ? pipeFds[1] : null, 1);
    dup2(null, 2);
    // 126 for a failed chdir and 127 for a failed exec, as a shell reports them.
    if (chdir(command.directory.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Sample sample{};
  if (keepOutput) {
    // The parent closes its write end so that read sees end of file once the child's copy is gone;
    // reading before wait4 keeps a child with a full pipe from stalling.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
      sample.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("wait4");
    std::exit(1);
  }
  sample.seconds = Now() - start;
  // On Linux ru_maxrss is in kilobytes.
  sample.peakKiB = usage.ru_maxrss;
  sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return sample;
}
