// The console and standard output, the same on every platform: console
// text with the count of directories listed beside it, Ctrl-C closing the
// console's line, the standard-output buffer and the end of the process.
// Built on the few primitives of console_device.h, which each platform
// supplies.
#ifndef VTRAIL_HOST_CONSOLE_H_
#define VTRAIL_HOST_CONSOLE_H_

#include <cstddef>

namespace host {

// Writes a NUL-terminated text straight to the user's console, never to
// standard output: standard error on POSIX, the console window on Win32.
// Lines end in "\n\r"; where the console is no terminal (a file, a pipe),
// POSIX ends them in "\n" alone.
void ConsoleWrite(const char* text);

// From now on, when the console is a terminal or a console window and the
// search has run for half a second, a count of the directories listed is
// shown after the console's text, and erased again before anything else is
// written there or the process ends; Ctrl-C then closes the console line
// and ends the process as interrupted.
void ShowProgress();

// One more directory listed, for the count.
void CountListing();

// Erases the count and shows it no more: the picker has the terminal.
void StopProgress();

// Ends the process as Ctrl-C ends a search: the console's line closed,
// interrupted (status 130 in a POSIX shell; the console's interrupt on
// Win32).
[[noreturn]] void EndAsInterrupted();

// Appends bytes to standard output (text mode where the platform has one).
// False when they cannot be written for the user's interpreter at all (the
// console has been told why), or when standard output failed (the end of
// the process says so, and the status is 1 then).
bool WriteStandardOutput(const char* bytes, std::size_t length);

// Delivers what standard output holds.
void FlushStandardOutput();

// Whether standard output is the terminal or console window itself, which
// only the user reads.
bool StandardOutputIsTerminal();

// Delivers what standard output holds and ends the process. Called by the
// program's entry alone, and where memory has run out. When standard output
// could not be written, the console says why and the status is 1.
[[noreturn]] void EndProcess(int status);

}  // namespace host

#endif  // VTRAIL_HOST_CONSOLE_H_
