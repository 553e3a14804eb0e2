// The depth-first search over the candidate lists and the requested drives.
#ifndef VTRAIL_SEARCH_SEARCH_DRIVER_H_
#define VTRAIL_SEARCH_SEARCH_DRIVER_H_

// Runs the search from the prepared start state to its end: the result
// script and status 0, or the not-found message and status 1.
[[noreturn]] void RunSearch();

// Moves the search on to its next match and leaves it under the last
// level's cursor, on the drive under the drive cursor. The first call
// finds the match the plain command reports; each later one finds what the
// search would have reported next had it gone on: the next node of the
// last level's list, then backtracking as after an empty level, then the
// next drive. A directory counted before (the same drive and path, when a
// drive is given twice) is passed over. False when no match is left.
bool FindNextMatch();

// Closes the drive progress line if there is one, writes the not-found
// message and ends the process with status 1.
[[noreturn]] void EndNotFound();

#endif  // VTRAIL_SEARCH_SEARCH_DRIVER_H_
