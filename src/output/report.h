// What the plain command reports: the first match's result script, or
// that there is none.
#ifndef VTRAIL_OUTPUT_REPORT_H_
#define VTRAIL_OUTPUT_REPORT_H_

// Runs the search from the prepared start state to its first match and
// writes its result script. Returns the exit status: 0 after the script, 1
// after the not-found message.
int ReportFirstMatch();

// Closes the drive progress line if there is one and writes the not-found
// message. Returns the exit status, 1.
int ReportNotFound();

#endif  // VTRAIL_OUTPUT_REPORT_H_
