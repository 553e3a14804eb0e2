// The configuration file: what stays the same from run to run, the same
// for every shell. Plain text, a setting a line; a line whose first
// character that is not a blank is # is a comment, and so is what follows
// a blank and #.
//   skip PATTERN   a directory never searched (see host/skip_patterns.h)
//   wait SECONDS   how long a directory that may never answer is waited
//                  for (see host/answer_wait.h)
#ifndef VTRAIL_INVOCATION_CONFIGURATION_H_
#define VTRAIL_INVOCATION_CONFIGURATION_H_

// Reads the configuration file, if there is one, and hands its settings on.
// What in it cannot be used (a file that cannot be read, an unknown
// setting, a setting without its value) is named on the console, once
// each, with the file and the line, unless `quiet`; the search runs with
// the rest.
void LoadConfiguration(bool quiet);

#endif  // VTRAIL_INVOCATION_CONFIGURATION_H_
