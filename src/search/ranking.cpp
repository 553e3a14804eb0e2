#include "search/ranking.h"

#include <algorithm>
#include <cstdint>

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

namespace {

enum Region : uint32_t { kBeforePivot = 0, kPivot = 1, kAfterPivot = 2 };

struct RankKey {
  int32_t position;
  uint32_t region;
  std::size_t length;
  std::size_t index;
};

bool operator<(const RankKey& a, const RankKey& b) {
  if (a.position != b.position) return a.position < b.position;
  if (a.region != b.region) return a.region < b.region;
  if (a.length != b.length) return a.length < b.length;
  return a.index < b.index;
}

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

}  // namespace

PathNode* RankCandidates(PathNode** nodes, std::size_t count) {
  if (count == 0) return nullptr;
  auto* keys = static_cast<RankKey*>(ArenaAllocate(&scratchArena, sizeof(RankKey) * count));
  auto* pivots = static_cast<Pivot*>(ArenaAllocate(&scratchArena, sizeof(Pivot) * count));
  std::size_t pivotCount = 0;
  std::size_t first = 0;

  keys[0] = {nodes[0]->matchPosition, kAfterPivot, nodes[0]->pathLength, 0};
  for (std::size_t i = 1; i < count; ++i) {
    const int32_t position = nodes[i]->matchPosition;
    const std::size_t length = nodes[i]->pathLength;
    keys[i] = {position, kAfterPivot, length, i};
    if (position < keys[first].position) {
      keys[first].region = kPivot;
      pivots[pivotCount++] = {keys[first].position, keys[first].length};
      first = i;
    } else if (position > keys[first].position) {
      const Pivot* pivot = FindPivot(pivots, pivotCount, position);
      if (pivot && length < pivot->length) keys[i].region = kBeforePivot;
    }
  }

  // The first node leads; sort the rest behind it.
  std::swap(keys[first], keys[count - 1]);
  std::sort(keys, keys + count - 1);
  PathNode* head = nodes[first];
  PathNode* tail = head;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    tail->next = nodes[keys[i].index];
    tail = tail->next;
  }
  tail->next = nullptr;
  return head;
}
