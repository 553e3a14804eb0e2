#include "search/search_state.h"

#include <cstring>

#include "host/host.h"
#include "search/arena.h"

SearchState search;

void ClearLevelTables() {
  for (int32_t i = 0; i < search.levelCount; ++i) {
    search.candidateLists[i] = nullptr;
    search.currentCandidates[i] = nullptr;
  }
}

PathNode* AllocatePathNode(std::size_t pathLength) {
  auto* node =
      static_cast<PathNode*>(ArenaAllocate(&recordArena, sizeof(PathNode) + pathLength + 1));
  node->next = nullptr;
  node->matchPosition = 0;
  node->pathLength = pathLength;
  node->path = reinterpret_cast<char*>(node + 1);
  node->path[pathLength] = '\0';
  return node;
}

PathNode* NewPathNode(const char* path, std::size_t pathLength) {
  PathNode* node = AllocatePathNode(pathLength);
  std::memcpy(node->path, path, pathLength);
  return node;
}

void EnterRootOfCurrentDrive() {
  const char rootPath[2] = {host::kPathSeparator, '\0'};
  if (search.rootEntered) search.rootEntered = host::MakePathCurrent(rootPath);
}
