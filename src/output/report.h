// What the plain command reports: the first match's result script, or
// that there is none.
#ifndef VTRAIL_OUTPUT_REPORT_H_
#define VTRAIL_OUTPUT_REPORT_H_

#include <cstdint>

// Runs the search from the prepared start state to its first match and
// writes its result script. Returns the exit status: 0 after the script, 1
// after the not-found message.
int ReportFirstMatch();

// Closes the drive progress line if there is one and writes the not-found
// message, and a hint when a fragment looks like an option. Returns the
// exit status, 1.
int ReportNotFound();

// For a match asked for by its number (`wanted`) when only `found` exist:
// how many there are, or the not-found message when there are none.
// Returns the exit status, 1.
int ReportTooFewMatches(uint64_t found, uint64_t wanted);

#endif  // VTRAIL_OUTPUT_REPORT_H_
