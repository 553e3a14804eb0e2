#include "search/ranking.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "search/arena.h"

// How the insertion walk shapes the list. Positions never decrease along
// it. Only the first node is out of order with respect to lengths: it is
// passed by a strictly lower position alone, and when that happens it
// becomes the head of its position's group, ahead of nodes of that group
// with shorter paths (call it the group's pivot). Nodes of the group that
// arrive after that are walked past the pivot only when their path is at
// least as long; shorter ones stop in front of it. So each group of equal
// position reads: later arrivals shorter than the pivot, sorted by length;
// the pivot; everything else, sorted by length. Equal lengths keep listing
// order throughout, and the node that is first at the end leads the list.
//
// One pass in listing order finds the pivots and the final first node and
// gives every other node its key (position, region, length); a stable sort
// on that key then yields the list. The keys span small ranges (positions
// and lengths are bounded by name lengths), so the sort is two counting
// passes, O(n + range); keys spread too wide fall back to a comparison
// sort, O(n log n).

namespace {

enum Region : uint32_t { kBeforePivot = 0, kPivot = 1, kAfterPivot = 2, kRegionCount = 3 };

struct RankKey {
  int32_t position;
  uint32_t region;
  std::size_t length;
};

struct Pivot {
  int32_t position;
  std::size_t length;
};

// Pivots are recorded with strictly falling positions, since the first
// node's position only ever falls.
const Pivot* FindPivot(const Pivot* pivots, std::size_t count, int32_t position) {
  const Pivot* end = pivots + count;
  const Pivot* found =
      std::lower_bound(pivots, end, position,
                       [](const Pivot& pivot, int32_t wanted) { return pivot.position > wanted; });
  return found != end && found->position == position ? found : nullptr;
}

template <typename T>
T* ScratchArray(std::size_t count) {
  return static_cast<T*>(ArenaAllocate(&scratchArena, sizeof(T) * (count ? count : 1)));
}

// Stable counting sort of `from` into `to` by digit(index), digits below
// `range`.
template <typename Digit>
void CountingSort(const uint32_t* from, uint32_t* to, std::size_t count, std::size_t range,
                  Digit digit) {
  auto* starts = ScratchArray<std::size_t>(range + 1);
  std::memset(starts, 0, sizeof(std::size_t) * (range + 1));
  for (std::size_t i = 0; i < count; ++i) ++starts[digit(from[i]) + 1];
  for (std::size_t d = 1; d <= range; ++d) starts[d] += starts[d - 1];
  for (std::size_t i = 0; i < count; ++i) to[starts[digit(from[i])]++] = from[i];
}

// Orders `order` (node indexes in listing order) by key, ties in listing
// order.
void SortByKey(const RankKey* keys, uint32_t* order, std::size_t count) {
  if (count < 2) return;
  int32_t lowPosition = keys[order[0]].position, highPosition = lowPosition;
  std::size_t shortest = keys[order[0]].length, longest = shortest;
  for (std::size_t i = 1; i < count; ++i) {
    const RankKey& key = keys[order[i]];
    lowPosition = std::min(lowPosition, key.position);
    highPosition = std::max(highPosition, key.position);
    shortest = std::min(shortest, key.length);
    longest = std::max(longest, key.length);
  }
  const std::size_t positionRange =
      static_cast<std::size_t>(static_cast<int64_t>(highPosition) - lowPosition) + 1;
  const std::size_t lengthRange = longest - shortest + 1;
  const std::size_t limit = 4 * count + 4096;  // bounds the counting tables
  if (positionRange > limit || lengthRange > limit / kRegionCount) {
    std::stable_sort(order, order + count, [keys](uint32_t a, uint32_t b) {
      const RankKey& x = keys[a];
      const RankKey& y = keys[b];
      if (x.position != y.position) return x.position < y.position;
      if (x.region != y.region) return x.region < y.region;
      return x.length < y.length;
    });
    return;
  }
  // Least significant first: (region, length), then position.
  uint32_t* sorted = ScratchArray<uint32_t>(count);
  CountingSort(order, sorted, count, kRegionCount * lengthRange, [&](uint32_t i) {
    return keys[i].region * lengthRange + (keys[i].length - shortest);
  });
  CountingSort(sorted, order, count, positionRange, [&](uint32_t i) {
    return static_cast<std::size_t>(static_cast<int64_t>(keys[i].position) - lowPosition);
  });
}

}  // namespace

PathNode* RankCandidates(PathNode** nodes, std::size_t count) {
  if (count == 0) return nullptr;
  if (count > UINT32_MAX) FailOutOfMemory();
  auto* keys = ScratchArray<RankKey>(count);
  auto* pivots = ScratchArray<Pivot>(count);
  std::size_t pivotCount = 0;
  std::size_t first = 0;

  keys[0] = {nodes[0]->matchPosition, kAfterPivot, nodes[0]->pathLength};
  for (std::size_t i = 1; i < count; ++i) {
    const int32_t position = nodes[i]->matchPosition;
    const std::size_t length = nodes[i]->pathLength;
    keys[i] = {position, kAfterPivot, length};
    if (position < keys[first].position) {
      keys[first].region = kPivot;
      pivots[pivotCount++] = {keys[first].position, keys[first].length};
      first = i;
    } else if (position > keys[first].position) {
      const Pivot* pivot = FindPivot(pivots, pivotCount, position);
      if (pivot && length < pivot->length) keys[i].region = kBeforePivot;
    }
  }

  // The first node leads; the rest follow it in key order.
  auto* order = ScratchArray<uint32_t>(count - 1);
  std::size_t rest = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (i != first) order[rest++] = static_cast<uint32_t>(i);
  SortByKey(keys, order, rest);

  // Link in listing order, which is the nodes' order in memory: each
  // node's successor is looked up through its rank rather than the nodes
  // being visited in ranked order, all over memory.
  auto* rank = ScratchArray<uint32_t>(count);
  for (std::size_t k = 0; k < rest; ++k) rank[order[k]] = static_cast<uint32_t>(k);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t following = i == first ? 0 : rank[i] + 1;
    nodes[i]->next = following < rest ? nodes[order[following]] : nullptr;
  }
  return nodes[first];
}
