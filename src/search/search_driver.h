// The depth-first search over the candidate lists and the requested drives.
#ifndef VTRAIL_SEARCH_SEARCH_DRIVER_H_
#define VTRAIL_SEARCH_SEARCH_DRIVER_H_

// Moves the search on to its next match and leaves it under the last
// level's cursor, on the drive under the drive cursor. The first call
// finds the match the plain command reports; each later one finds what the
// search would have reported next had it gone on: the next node of the
// last level's list, then backtracking as after an empty level, then the
// next drive. A directory counted before (the same drive and path, when a
// drive is given twice) is passed over. False when no match is left.
bool FindNextMatch();

#endif  // VTRAIL_SEARCH_SEARCH_DRIVER_H_
