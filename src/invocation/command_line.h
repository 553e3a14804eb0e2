// The command line: options, drive arguments and abbreviations, and what
// the search they ask for reports.
#ifndef VTRAIL_INVOCATION_COMMAND_LINE_H_
#define VTRAIL_INVOCATION_COMMAND_LINE_H_

// Takes the argument vector apart, turns away a command line the search
// cannot use, builds the start state, runs the search and reports. Returns
// the exit status; the program's entry ends the process with it.
int RunCommand(int argc, char** argv);

#endif  // VTRAIL_INVOCATION_COMMAND_LINE_H_
