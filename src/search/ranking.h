// Orders the candidates of one expansion.
#ifndef VTRAIL_SEARCH_RANKING_H_
#define VTRAIL_SEARCH_RANKING_H_

#include <cstddef>

#include "search/search_state.h"

// Links `nodes`, the candidates of one expansion in listing order, into the
// ranked list and returns its head (null when count is 0).
//
// The order is the one that inserting the nodes one at a time gives: a node
// goes in front of the first node only with a strictly lower matchPosition;
// otherwise it goes in front of the earliest later node that has a higher
// position, or the same position and a longer path, or at the end. Computed
// by one pass and a sort, O(n) for the usual small ranges of positions and
// lengths and O(n log n) at worst, rather than by walking the list per
// insertion, which is O(n^2).
PathNode* RankCandidates(PathNode** nodes, std::size_t count);

#endif  // VTRAIL_SEARCH_RANKING_H_
