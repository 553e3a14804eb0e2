// The console on POSIX: the controlling terminal (/dev/tty), or standard
// error where there is none.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/console.h"
#include "host/console_device.h"

namespace host {

namespace {

int consoleFd = -1;
void (*closeLineAtInterrupt)(int echoed);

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

int ConsoleFd() {
  if (consoleFd < 0) {
    consoleFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (consoleFd < 0) consoleFd = STDERR_FILENO;
  }
  return consoleFd;
}

// The process ends by the signal, so that the shell sees an interrupted
// command (status 130) and a loop around it stops. Only a terminal console
// is tidied; the terminal has echoed the key as "^C" after the count, and
// that goes too. The console was opened before anything could be on it.
void OnInterrupt(int) {
  termios modes;
  if (consoleFd >= 0 && tcgetattr(consoleFd, &modes) == 0) {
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

void WriteConsoleBytes(const char* bytes, std::size_t length) {
  WriteAll(ConsoleFd(), bytes, length);
}

bool ConsoleIsInteractive() { return isatty(ConsoleFd()); }

uint64_t Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

void CatchInterrupt(void (*closeLine)(int echoed)) {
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

}  // namespace device

int ConsoleRows() {
  winsize size{};
  if (ioctl(ConsoleFd(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 24;
}

// The terminal is put into raw mode for the one key and set back at once;
// Ctrl-C arrives as a key rather than as a signal that would leave it raw.
int ReadConsoleKey() {
  const int input = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (input < 0) return -1;
  termios saved;
  if (tcgetattr(input, &saved) != 0) {
    close(input);
    return -1;
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(input, TCSANOW, &raw);
  unsigned char byte = 0;
  ssize_t got;
  do {
    got = read(input, &byte, 1);
  } while (got < 0 && errno == EINTR);
  tcsetattr(input, TCSANOW, &saved);
  close(input);
  return got == 1 ? byte : -1;
}

}  // namespace host
