// What the console module needs of its platform: the few things that
// really differ between POSIX terminals and Win32 consoles.
// console_posix.cpp and console_win32.cpp implement them.
#ifndef VTRAIL_HOST_CONSOLE_DEVICE_H_
#define VTRAIL_HOST_CONSOLE_DEVICE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::device {

// Writes bytes to the console as they come. For ASCII text safe to call
// from the interrupt handler.
void WriteConsoleBytes(const char* bytes, std::size_t length);

// Whether the console is a terminal or a console window, where the count
// of directories listed can show. Asked once, when the count is first due.
bool ConsoleIsInteractive();

// A clock that never goes back, in milliseconds.
uint64_t Milliseconds();

// Makes Ctrl-C call `closeLine` (with the number of characters the terminal
// echoed for the key, which go too) and then end the process as
// interrupted. A program started where Ctrl-C is ignored keeps ignoring it.
void CatchInterrupt(void (*closeLine)(int echoed));

// Standard output as the user's interpreter reads it: text mode and its
// code page where the platform has them. Whole characters at a time. False
// when the text cannot be written for the interpreter; the console has
// then been told why. What it returns lasts until the next call.
bool ForInterpreter(std::string_view text, std::string_view* prepared);

// Whether standard output is a device that gets each write at once, rather
// than a file or a pipe that gets blocks.
bool OutputWrittenThrough();

// Writes bytes to standard output as they come. False when they could not
// all be written, with the reason as the console should say it; a reader
// that has gone (a pipe closed by `head`, say) is no failure.
bool WriteOutputBytes(const char* bytes, std::size_t length, const char** reason);

// Whether standard output is the terminal or console window the user
// looks at, where nothing reads what is written.
bool OutputIsTerminal();

[[noreturn]] void Exit(int status);

// Ends the process as the interrupt would have.
[[noreturn]] void ExitInterrupted();

}  // namespace host::device

#endif  // VTRAIL_HOST_CONSOLE_DEVICE_H_
