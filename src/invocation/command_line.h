// The command line: drive arguments, abbreviations, and the start state of
// the search they ask for.
#ifndef VTRAIL_INVOCATION_COMMAND_LINE_H_
#define VTRAIL_INVOCATION_COMMAND_LINE_H_

// Takes the argument vector apart, turns away a command line the search
// cannot use, builds the start state and runs the search. Ends the process.
[[noreturn]] void RunCommand(int argc, char** argv);

// Makes the root of the drive under the drive cursor current and announces
// the drive on the console ("searching X:" for the first, ", X:" after).
void EnterDrive();

#endif  // VTRAIL_INVOCATION_COMMAND_LINE_H_
