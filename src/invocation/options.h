// Options: leading arguments that begin with "--", before the drive
// arguments and abbreviations. A command line without them is the plain
// command.
#ifndef VTRAIL_INVOCATION_OPTIONS_H_
#define VTRAIL_INVOCATION_OPTIONS_H_

#include <cstdint>

enum class Mode {
  kPlain,     // the result script of the first match
  kList,      // every match, one per line (--list)
  kNth,       // the result script of match N (--nth N)
  kPick,      // the matches on the console, one chosen by key (--pick)
  kCycle,     // the wrappers' cycling: the next match after the last one (--cycle STATE)
  kComplete,  // names for the word being completed (--complete)
};

struct CommandOptions {
  Mode mode;
  bool nullSeparated;      // --null: NUL after each match instead of a line feed
  uint64_t nth;            // for kNth
  const char* cycleState;  // for kCycle: what the last cycling run handed back
  int firstArgument;       // argv index of the first argument after the options
};

// Takes the options off the front of argv. Answers --help and --version
// itself, and turns away an unknown or ill-formed option with a console
// message and status 1; both end the process.
CommandOptions ParseOptions(int argc, char** argv);

#endif  // VTRAIL_INVOCATION_OPTIONS_H_
