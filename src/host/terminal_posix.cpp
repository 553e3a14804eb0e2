// The picker's terminal on POSIX: /dev/tty with its modes set for single
// keys, the alternate screen with line wrapping off (a line the width
// count got wrong is cut by the terminal rather than pushing the screen
// down), and one pipe that SIGWINCH and the search write to, so that a
// single poll waits for all three.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <string>

#include "host/terminal.h"
#include "host/terminal_keys.h"

namespace host {

namespace {

// Esc and a sequence that follows it arrive together; an Esc alone is the
// key once this long has passed without more.
constexpr int kEscapeWait = 50;  // milliseconds

const char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[H\x1b[2J";
const char kLeaveScreen[] = "\x1b[?7h\x1b[?1049l";
constexpr char kNewsByte = 'n';
constexpr char kResizeByte = 'w';

int terminal = -1;
termios savedModes;
volatile sig_atomic_t screenOpen = 0;
int wakeRead = -1;
int wakeWrite = -1;
std::atomic<bool> newsPending{false};
std::string unread;  // bytes read from the terminal, not yet a key

// Signals that end the process: the terminal is given back first.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction savedActions[std::size(kEndingSignals)];
struct sigaction savedResizeAction;

// Safe in a signal handler.
void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Safe in a signal handler.
void GiveTerminalBack() {
  if (!screenOpen) return;
  screenOpen = 0;
  tcsetattr(terminal, TCSANOW, &savedModes);
  WriteAll(terminal, kLeaveScreen, sizeof(kLeaveScreen) - 1);
}

void OnEndingSignal(int signal) {
  const int saved = errno;
  GiveTerminalBack();
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == signal) sigaction(signal, &savedActions[i], nullptr);
  // Delivered again once this handler returns, to what was there before.
  raise(signal);
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  const char byte = kResizeByte;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
  errno = saved;
}

void Catch(int signal, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, saved);
}

// A program started with a signal ignored keeps ignoring it.
void CatchEndingSignals() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &savedActions[i]);
    if (savedActions[i].sa_handler != SIG_IGN)
      Catch(kEndingSignals[i], OnEndingSignal, &savedActions[i]);
  }
  Catch(SIGWINCH, OnResize, &savedResizeAction);
}

void ReleaseSignals() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    sigaction(kEndingSignals[i], &savedActions[i], nullptr);
  sigaction(SIGWINCH, &savedResizeAction, nullptr);
}

// The key at the front of what was read, once it is whole.
bool TakeKey(bool moreMayCome, TerminalEvent* event) {
  std::size_t used = 0;
  *event = DecodeKey(unread, moreMayCome, &used);
  if (used == 0) return false;
  unread.erase(0, used);
  return true;
}

// False when the terminal cannot be read any more.
bool ReadTerminal() {
  char bytes[256];
  ssize_t got;
  do {
    got = read(terminal, bytes, sizeof(bytes));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  unread.append(bytes, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

bool OpenPickerScreen() {
  if (terminal < 0) terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0 || tcgetattr(terminal, &savedModes) != 0) return false;
  if (wakeRead < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  termios raw = savedModes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  CatchEndingSignals();
  screenOpen = 1;
  // What was typed ahead stays to be read.
  tcsetattr(terminal, TCSANOW, &raw);
  WriteAll(terminal, kEnterScreen, sizeof(kEnterScreen) - 1);
  return true;
}

void ClosePickerScreen() {
  if (!screenOpen) return;
  GiveTerminalBack();
  ReleaseSignals();
}

void PickerScreenSize(int* rows, int* columns) {
  winsize size{};
  const bool known = ioctl(terminal, TIOCGWINSZ, &size) == 0;
  *rows = known && size.ws_row > 0 ? size.ws_row : 24;
  *columns = known && size.ws_col > 0 ? size.ws_col : 80;
}

// Every row is written, the rows below the lines blank, and none ends in a
// line feed that would scroll. Each is erased before it is written: with
// wrapping off, a line as wide as the screen leaves the cursor on its last
// character.
void DrawPickerScreen(const std::vector<ScreenLine>& lines, int cursorColumn) {
  int rows = 0, columns = 0;
  PickerScreenSize(&rows, &columns);
  std::string screen = "\x1b[H";
  for (std::size_t row = 0; row < static_cast<std::size_t>(rows); ++row) {
    if (row > 0) screen += "\r\n";
    screen += "\x1b[K";
    if (row >= lines.size()) continue;
    const ScreenLine& line = lines[row];
    if (line.selected) screen += "\x1b[1m";
    std::size_t at = 0;
    for (const TextSpan& span : line.highlighted) {
      screen.append(line.text, at, span.start - at);
      screen += "\x1b[32m";
      screen.append(line.text, span.start, span.length);
      screen += "\x1b[39m";
      at = span.start + span.length;
    }
    screen.append(line.text, at);
    if (line.selected) screen += "\x1b[0m";
  }
  screen += "\x1b[1;" + std::to_string(cursorColumn + 1) + "H";
  WriteAll(terminal, screen.data(), screen.size());
}

TerminalEvent WaitForTerminalEvent(bool) {
  TerminalEvent event;
  for (;;) {
    if (!unread.empty()) {
      if (TakeKey(true, &event)) return event;
      // The beginning of a key: the rest comes at once, or it was all.
      pollfd more{terminal, POLLIN, 0};
      if (poll(&more, 1, kEscapeWait) <= 0) {
        TakeKey(false, &event);
        return event;
      }
      if (!ReadTerminal()) return {KeyKind::kClosed, {}, 0};
      continue;
    }
    pollfd waits[2] = {{wakeRead, POLLIN, 0}, {terminal, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;  // EINTR: the handler wrote to the pipe
    if (waits[0].revents & POLLIN) {
      char bytes[64];
      const ssize_t got = read(wakeRead, bytes, sizeof(bytes));
      bool news = false, resized = false;
      for (ssize_t i = 0; i < got; ++i) {
        news = news || bytes[i] == kNewsByte;
        resized = resized || bytes[i] == kResizeByte;
      }
      if (news) newsPending = false;
      if (resized) return {KeyKind::kResize, {}, 0};
      if (news) return {KeyKind::kNews, {}, 0};
    }
    if (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!ReadTerminal()) return {KeyKind::kClosed, {}, 0};
    }
  }
}

void WakePicker() {
  if (newsPending.exchange(true)) return;
  const char byte = kNewsByte;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
}

}  // namespace host
