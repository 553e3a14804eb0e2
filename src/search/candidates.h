// Listing one directory and ranking its subdirectories against the
// abbreviation of the next level.
#ifndef VTRAIL_SEARCH_CANDIDATES_H_
#define VTRAIL_SEARCH_CANDIDATES_H_

#include <cstddef>
#include <cstdint>

// 1-based position of the leftmost occurrence of `abbreviation` in `name`,
// both already lower-cased; 1 for an empty abbreviation, 0 when absent.
int32_t MatchPosition(const char* abbreviation, std::size_t abbreviationLength, const char* name,
                      std::size_t nameLength);

// Expands the candidate under trial at the current level: makes its
// directory current, lists it, and builds the next level's ranked list of
// subdirectories whose names contain the next abbreviation (every
// subdirectory when the abbreviation starts with '#'). Raises the level by
// one and points that level's cursor at the head of the list, or at none.
void ExpandCandidate();

#endif  // VTRAIL_SEARCH_CANDIDATES_H_
