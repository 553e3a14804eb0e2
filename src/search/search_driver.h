// The depth-first search over the candidate lists and the requested drives.
#ifndef VTRAIL_SEARCH_SEARCH_DRIVER_H_
#define VTRAIL_SEARCH_SEARCH_DRIVER_H_

// Runs the search from the prepared start state to its end: the result
// script and status 0, or the not-found message and status 1.
[[noreturn]] void RunSearch();

#endif  // VTRAIL_SEARCH_SEARCH_DRIVER_H_
