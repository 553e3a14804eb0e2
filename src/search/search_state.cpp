#include "search/search_state.h"

#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "search/arena.h"

SearchState search;

namespace {

// Never given back, like the blocks they hold.
Arena* levelArenas;
std::size_t levelArenaCount;

}  // namespace

void PrepareLevelArenas(int32_t levelCount) {
  const auto count = static_cast<std::size_t>(levelCount);
  if (count <= levelArenaCount) return;
  auto* grown = static_cast<Arena*>(std::realloc(levelArenas, count * sizeof(Arena)));
  if (!grown) FailOutOfMemory();
  for (std::size_t i = levelArenaCount; i < count; ++i) grown[i] = Arena{};
  levelArenas = grown;
  levelArenaCount = count;
}

Arena* LevelArena(int32_t level) { return &levelArenas[level]; }

void ClearLevelTables() {
  for (int32_t i = 0; i < search.levelCount; ++i) {
    search.candidateLists[i] = nullptr;
    search.currentCandidates[i] = nullptr;
  }
}

PathNode* AllocatePathNode(Arena* arena, std::size_t pathLength) {
  auto* node = static_cast<PathNode*>(ArenaAllocate(arena, sizeof(PathNode) + pathLength + 1));
  node->next = nullptr;
  node->matchPosition = 0;
  node->pathLength = pathLength;
  node->path = reinterpret_cast<char*>(node + 1);
  node->path[pathLength] = '\0';
  node->identityState = PathNode::Identity::kNotAsked;
  return node;
}

PathNode* NewPathNode(const char* path, std::size_t pathLength) {
  PathNode* node = AllocatePathNode(&recordArena, pathLength);
  std::memcpy(node->path, path, pathLength);
  return node;
}

const host::DirectoryIdentity* IdentityOf(PathNode* node) {
  if (node->identityState == PathNode::Identity::kNotAsked) {
    node->identityState = host::IdentifyDirectory(node->path, &node->identity)
                              ? PathNode::Identity::kKnown
                              : PathNode::Identity::kUnknown;
  }
  return node->identityState == PathNode::Identity::kKnown ? &node->identity : nullptr;
}

void EnterRootOfCurrentDrive() {
  const char rootPath[2] = {host::kPathSeparator, '\0'};
  if (search.rootEntered) search.rootEntered = host::MakePathCurrent(rootPath);
}
