/*
 * Holds the one SearchState a search works on, and the per-level arenas that hold each level's
 * candidate memory. PrepareLevelArenas only ever grows the arena array, so the arenas and their
 * blocks stay from one search to the next. LevelArena indexes that array directly, so a level must
 * be below the count last prepared. A path node carries its path in the same allocation, right
 * after the record. IdentityOf asks the host about a node once and keeps the answer, a failure
 * included.
 */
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
  // A smaller or equal request keeps the arenas already made, with their blocks.
  if (count <= levelArenaCount) return;
  auto* grown = static_cast<Arena*>(std::realloc(levelArenas, count * sizeof(Arena)));
  if (!grown) FailOutOfMemory();
  // Only the new slots start empty; the arenas already there keep their state, which realloc
  // carries over byte for byte.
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
  // One block for the record, the path and its terminator: a 3-byte path takes sizeof(PathNode) +
  // 4 bytes, with path starting just past the record.
  auto* node = static_cast<PathNode*>(ArenaAllocate(arena, sizeof(PathNode) + pathLength + 1));
  node->next = nullptr;
  node->matchPosition = 0;
  node->pathLength = static_cast<uint32_t>(pathLength);
  node->path = reinterpret_cast<char*>(node + 1);
  node->path[pathLength] = '\0';
  node->identity = nullptr;
  return node;
}

PathNode* NewPathNode(const char* path, std::size_t pathLength) {
  PathNode* node = AllocatePathNode(&recordArena, pathLength);
  std::memcpy(node->path, path, pathLength);
  return node;
}

const host::DirectoryIdentity* IdentityOf(PathNode* node, int32_t level) {
  // Asked once: a directory that cannot be told gets this one, which
  // matches nothing by its address.
  static const host::DirectoryIdentity unknown{};
  if (!node->identity) {
    host::DirectoryIdentity identity;
    if (host::IdentifyDirectory(node->path, &identity)) {
      auto* kept = static_cast<host::DirectoryIdentity*>(
          ArenaAllocate(LevelArena(level), sizeof(host::DirectoryIdentity)));
      *kept = identity;
      node->identity = kept;
    } else {
      // A failed lookup is remembered through the shared sentinel, so the host is not asked again
      // for this node.
      node->identity = &unknown;
    }
  }
  // The sentinel is turned back into null for callers.
  return node->identity == &unknown ? nullptr : node->identity;
}

void EnterRootOfCurrentDrive() {
  const char rootPath[2] = {host::kPathSeparator, '\0'};
  // Tried only while rootEntered is true, so once it is false it stays false here.
  if (search.rootEntered) search.rootEntered = host::MakePathCurrent(rootPath);
}
