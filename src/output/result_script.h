// The result script: what the wrapper runs to make the found directory
// current.
#ifndef VTRAIL_OUTPUT_RESULT_SCRIPT_H_
#define VTRAIL_OUTPUT_RESULT_SCRIPT_H_

#include <cstddef>
#include <string>

// Writes the script for the node under the last level's cursor to standard
// output. Returns the exit status: 0, or 1 when it cannot be written.
int EmitResult();

// The script for the node under the last level's cursor.
std::string MatchScript();

// Writes a script to standard output, closing the drive progress line
// first where the platform wants it, and ending it with a line feed where
// standard output is the terminal itself. Returns the exit status, as
// EmitResult.
int EmitScript(std::string script);

// The node under the last level's cursor as a whole absolute path: with
// its drive letter on Win32 (D:\\abcdef\\ghijklm), under its drive's
// prefix on POSIX (/mnt/d/abcdef/ghijklm).
std::string WholeMatchPath();

// Ends the drive progress line, if the search showed one.
void CloseProgressLine();

// The script for cmd.exe: an optional drive line ("X:" and a line end; pass
// '\0' for none) and a cd line without line end.
std::string CmdScript(char driveLetter, const char* path, std::size_t pathLength);

// The script for a POSIX shell: "cd " and the path as one single-quoted
// word, no line end.
std::string ShScript(const char* path, std::size_t pathLength);

#endif  // VTRAIL_OUTPUT_RESULT_SCRIPT_H_
