// The console on POSIX: standard error, so that messages can be silenced
// or logged like any other program's; in an interactive shell that is the
// terminal.
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/console.h"
#include "host/console_device.h"

namespace host {

namespace {

// Whether standard error is a terminal, found when first needed; -1 until
// then. Read by the interrupt handler only after it was set.
volatile sig_atomic_t consoleIsTerminal = -1;
void (*closeLineAtInterrupt)(int echoed);

bool ConsoleIsTerminal() {
  if (consoleIsTerminal < 0) consoleIsTerminal = isatty(STDERR_FILENO) ? 1 : 0;
  return consoleIsTerminal == 1;
}

// A reader that has gone must not change the exit status: the write fails
// with EPIPE instead of ending the process, and is taken as done.
bool IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
  return true;
}
const bool brokenPipesIgnored = IgnoreBrokenPipes();

// Safe in a signal handler. Returns 0, or the errno of the write that
// failed.
int WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

// The process ends by the signal, so that the shell sees an interrupted
// command (status 130) and a loop around it stops. Only a terminal console
// is tidied; the terminal has echoed the key as "^C" after the count, and
// that goes too.
void OnInterrupt(int) {
  termios modes;
  if (consoleIsTerminal == 1 && tcgetattr(STDERR_FILENO, &modes) == 0) {
    int echoed = 0;
#ifdef ECHOCTL
    if ((modes.c_lflag & ECHO) && (modes.c_lflag & ECHOCTL)) echoed = 2;
#endif
    closeLineAtInterrupt(echoed);
  }
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
}

}  // namespace

namespace device {

// A line end is "\n\r" on a terminal, where the carriage return takes the
// cursor back however the terminal is set; a file or a pipe gets "\n".
void WriteConsoleBytes(const char* bytes, std::size_t length) {
  if (ConsoleIsTerminal()) {
    WriteAll(STDERR_FILENO, bytes, length);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    if (bytes[i] != '\n' || bytes[i + 1] != '\r') continue;
    WriteAll(STDERR_FILENO, bytes + start, i + 1 - start);
    start = i + 2;
  }
  WriteAll(STDERR_FILENO, bytes + start, length - start);
}

bool ConsoleIsInteractive() { return ConsoleIsTerminal(); }

// Asked on every listing; the progress count needs no finer clock than the
// kernel's tick, which Linux reads without asking the hardware.
uint64_t Milliseconds() {
  timespec now{};
#if defined(CLOCK_MONOTONIC_COARSE)
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
  clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

void CatchInterrupt(void (*closeLine)(int echoed)) {
  ConsoleIsTerminal();  // known before the handler can ask
  struct sigaction action {};
  if (sigaction(SIGINT, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
  closeLineAtInterrupt = closeLine;
  action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool ForInterpreter(std::string_view text, std::string_view* prepared) {
  *prepared = text;
  return true;
}

// The script goes out whole at the end, whatever standard output is.
bool OutputWrittenThrough() { return false; }

bool WriteOutputBytes(const char* bytes, std::size_t length, const char** reason) {
  const int error = WriteAll(STDOUT_FILENO, bytes, length);
  if (error == 0 || error == EPIPE) return true;
  *reason = std::strerror(error);
  return false;
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO); }

void Exit(int status) { _exit(status); }

void ExitInterrupted() {
  signal(SIGINT, SIG_DFL);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  raise(SIGINT);
  _exit(130);  // where SIGINT cannot end it
}

}  // namespace device

}  // namespace host
