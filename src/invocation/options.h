// Options: leading arguments that begin with "--", before the drive
// arguments and abbreviations. A command line without them is the plain
// command.
#ifndef VTRAIL_INVOCATION_OPTIONS_H_
#define VTRAIL_INVOCATION_OPTIONS_H_

#include <cstdint>

enum class CommandMode {
  kPlain,     // the result script of the first match
  kList,      // every match, one per line (--list)
  kNth,       // the result script of match N (--nth N)
  kPick,      // the matches on the console, one chosen by key (--pick)
  kCycle,     // the wrappers' cycling: the next match after the last one (--cycle STATE)
  kComplete,  // names for the word being completed (--complete)
  kHelp,      // the help text (--help)
  kVersion,   // the version and platform (--version)
};

struct CommandOptions {
  CommandMode mode;
  bool nullSeparated;  // --null: NUL after each match instead of a line feed
  uint64_t nth;        // for kNth
  // What the last cycling run handed back: for kCycle, and with kNth and
  // kPick, whose match the next cycling run goes on from.
  const char* cycleState;
  int firstArgument;  // argv index of the first argument after the options
};

// Takes the options off the front of argv; --help and --version end the
// options at once, and after --complete the options of the command line
// being completed are passed over. False after turning away an unknown or ill-formed
// option with a console message.
bool ParseOptions(int argc, char** argv, CommandOptions* options);

// --help and --version on standard output; each returns the exit status.
int WriteHelp();
int WriteVersion();

#endif  // VTRAIL_INVOCATION_OPTIONS_H_
