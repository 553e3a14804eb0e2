// What the options make of the search's matches, in their one order. Each
// returns the exit status.
#ifndef VTRAIL_OUTPUT_MATCHES_H_
#define VTRAIL_OUTPUT_MATCHES_H_

#include <cstdint>

// Every match on standard output as its whole path, each followed by a line
// feed, or a NUL with `nullSeparated`. Status 0 after at least one; else
// the not-found texts and status 1, as the plain command.
int ListMatches(bool nullSeparated);

// The result script of match n (1 for the first), or the not-found texts
// and status 1 when there are fewer.
int EmitNthMatch(uint64_t n);

// For a shell's completion of the last argument: the distinct last names
// of the matches, in match order, at most 50, each followed by a NUL, with
// `prefix` in front of each. Status 0 after at least one, else 1; nothing
// on the console.
int CompleteLastArgument(const char* prefix);

#endif  // VTRAIL_OUTPUT_MATCHES_H_
