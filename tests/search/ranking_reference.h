// The ranking of one expansion done the plain way: each candidate inserted
// into the list in turn by walking it from the head. Quadratic, and kept
// only as the yardstick the fast ranking is checked and measured against.
#ifndef VTRAIL_TESTS_RANKING_REFERENCE_H_
#define VTRAIL_TESTS_RANKING_REFERENCE_H_

#include <cstddef>

#include "search/search_state.h"

// Same contract as RankCandidates: links `nodes` (listing order) into the
// ranked list and returns its head, null when count is 0.
PathNode* RankByInsertion(PathNode** nodes, std::size_t count);

#endif  // VTRAIL_TESTS_RANKING_REFERENCE_H_
