#include "host/console.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/answer_wait.h"
#include "host/console_device.h"
#include "host/host.h"

namespace host {

namespace {

// Whether the console's last text left its line open ("searching D:").
std::atomic<bool> consoleLineOpen{false};

// The count of listed directories on the console. It is written after the
// console's text and taken back with backspaces, so that what stays on the
// screen is exactly what was written there besides it.
constexpr uint64_t kProgressDelay = 500;  // milliseconds
constexpr uint64_t kProgressInterval = 100;
constexpr int kLongestCount = 64;
struct Progress {
  bool on = false;
  bool consoleChecked = false;  // the console is looked at once, when due
  uint64_t nextShow = 0;
  uint64_t listed = 0;
  std::atomic<int> shownLength{0};  // characters of the count on screen
};
Progress progress;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the interrupt handler reads these");

// Safe in the interrupt handler: only writes.
void ErasePending(int echoed = 0) {
  const int shown = progress.shownLength.exchange(0);
  const int length = shown + echoed;
  if (shown <= 0 || length >= 2 * kLongestCount) return;
  char erase[3 * 2 * kLongestCount];
  for (int i = 0; i < length; ++i) {
    erase[i] = '\b';
    erase[length + i] = ' ';
    erase[2 * length + i] = '\b';
  }
  device::WriteConsoleBytes(erase, 3 * static_cast<std::size_t>(length));
}

// Ctrl-C: the screen is left as the console's text made it, its line
// closed.
void CloseLineAtInterrupt(int echoed) {
  ErasePending(echoed);
  if (consoleLineOpen) device::WriteConsoleBytes("\n\r", 2);
}

char outputBuffer[512];
std::size_t outputUsed;
// Why standard output could not be written; null while it could.
const char* outputLost;

void PutOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (outputUsed == sizeof(outputBuffer)) FlushStandardOutput();
    const std::size_t part = std::min(bytes.size(), sizeof(outputBuffer) - outputUsed);
    std::memcpy(outputBuffer + outputUsed, bytes.data(), part);
    outputUsed += part;
    bytes.remove_prefix(part);
  }
}

}  // namespace

void ConsoleWrite(const char* text) {
  ErasePending();
  const std::size_t length = std::strlen(text);
  device::WriteConsoleBytes(text, length);
  if (length > 0) consoleLineOpen = text[length - 1] != '\n' && text[length - 1] != '\r';
}

void ShowProgress() {
  progress.nextShow = device::Milliseconds() + kProgressDelay;
  progress.on = true;
  device::CatchInterrupt(CloseLineAtInterrupt);
}

// Whether the console is a terminal is first asked when the count is due,
// so that a search that ends sooner opens nothing for it.
void CountListing() {
  ++progress.listed;
  if (!progress.on) return;
  const uint64_t now = device::Milliseconds();
  if (now < progress.nextShow) return;
  progress.nextShow = now + kProgressInterval;
  if (!progress.consoleChecked) {
    progress.consoleChecked = true;
    progress.on = device::ConsoleIsInteractive();
    if (!progress.on) return;
  }
  char text[kLongestCount];
  const int length = std::snprintf(text, sizeof text, " (%llu directories listed)",
                                   static_cast<unsigned long long>(progress.listed));
  if (length <= 0 || length >= kLongestCount) return;
  // The new count goes over the old one, which cannot be longer: the count
  // only grows.
  const int shown = progress.shownLength.exchange(0);
  char line[2 * kLongestCount];
  std::memset(line, '\b', static_cast<std::size_t>(shown));
  std::memcpy(line + shown, text, static_cast<std::size_t>(length));
  device::WriteConsoleBytes(line,
                            static_cast<std::size_t>(shown) + static_cast<std::size_t>(length));
  progress.shownLength = length;
}

void StopProgress() {
  progress.on = false;
  ErasePending();
}

void EndAsInterrupted() {
  CloseLineAtInterrupt(0);
  device::ExitInterrupted();
}

bool WriteStandardOutput(const char* bytes, std::size_t length) {
  std::string_view prepared;
  if (outputLost || !device::ForInterpreter({bytes, length}, &prepared)) return false;
  if (device::OutputWrittenThrough()) {
    FlushStandardOutput();
    if (!outputLost && !device::WriteOutputBytes(prepared.data(), prepared.size(), &outputLost))
      return false;
  } else {
    PutOutput(prepared);
  }
  return !outputLost;
}

bool StandardOutputIsTerminal() { return device::OutputIsTerminal(); }

// Standard output may be the same terminal (--list typed bare), so the
// count goes first.
void FlushStandardOutput() {
  ErasePending();
  if (outputUsed > 0 && !outputLost)
    device::WriteOutputBytes(outputBuffer, outputUsed, &outputLost);
  outputUsed = 0;
}

void EndProcess(int status) {
  FlushStandardOutput();
  // What could not be written is a failure, whatever the run found.
  if (outputLost) {
    if (consoleLineOpen) ConsoleWrite("\n\r");
    const std::string message =
        std::string("Standard output could not be written: ") + outputLost + ".\n\r";
    ConsoleWrite(message.c_str());
    status = 1;
  }
  if (const char* note = PassedOverNote()) {
    if (consoleLineOpen) ConsoleWrite("\n\r");
    ConsoleWrite(note);
  }
  const std::string unanswered = UnansweredNote();
  if (!unanswered.empty()) {
    if (consoleLineOpen) ConsoleWrite("\n\r");
    ConsoleWrite(unanswered.c_str());
  }
  device::Exit(status);
}

}  // namespace host
