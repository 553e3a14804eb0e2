// The process-wide state of one search: the level tables, the records they
// refer to, and what the command line set up.
#ifndef VTRAIL_SEARCH_SEARCH_STATE_H_
#define VTRAIL_SEARCH_SEARCH_STATE_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"

struct Arena;

// One directory at one level: the start node, or a candidate that matched
// its level's abbreviation.
struct PathNode {
  PathNode* next;
  // 1-based position of the abbreviation in the lower-cased name; 0 for a
  // wildcard candidate that does not contain it. Unused for a start node.
  int32_t matchPosition;
  // Four bytes, beside the position: a record per candidate, and no path
  // comes near 4 GiB.
  uint32_t pathLength;
  // Absolute on the searched drive, no drive letter; empty for a drive root.
  char* path;
  // Where the directory is, once it was needed (see IdentityOf): known at
  // once for a link, asked of the host for a directory on the path when a
  // link is met below it. Null until then; kept in the node's level arena.
  const host::DirectoryIdentity* identity;
};

// One subdirectory name seen while a node was expanded, in listing order.
struct SubdirEntry {
  SubdirEntry* next;
  std::size_t nameLength;
  const host::DirectoryIdentity* linkTarget;  // where a link leads; null otherwise
  // The name follows the record, as listed; matching lower-cases a copy.
  char* Name() { return reinterpret_cast<char*>(this + 1); }
  const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
};

struct SearchState {
  int32_t level;
  int32_t startLevel;
  int32_t patternOffset;  // the abbreviation of level L is args[L - patternOffset]
  int32_t argCount;       // the program name included
  char** args;            // slot 0 is never used
  int32_t firstPatternIndex;
  char* driveList;     // upper-cased drive letters, NUL-terminated
  char* currentDrive;  // the letter being searched; on the NUL when none
  // Whether the root of the drive being searched could be made current. A
  // root node expanded while this is false lists as empty.
  bool rootEntered;

  // Nothing on the console: completion runs while the user types.
  bool quiet;
  // Some drive argument or abbreviation, as typed, starts with '-': an
  // option given after them, which a miss then points out.
  bool fragmentLikeAnOption;

  // Where the enumeration of matches stands: started, a match under the
  // last level's cursor, and whether a match can come twice.
  bool matchesStarted;
  bool atMatch;
  bool checkRepeats;

  // Both tables have levelCount slots: one for every level the command
  // line can reach, however deep the start directory lies.
  int32_t levelCount;
  PathNode** candidateLists;
  PathNode** currentCandidates;

  // The directories above a start-here search's start directory, root
  // first, once a link made them needed: a link may lead back to them too.
  bool startAncestorsKnown;
  int32_t startAncestorCount;
  host::DirectoryIdentity* startAncestors;
};

extern SearchState search;

// Makes every slot of both level tables empty; releases nothing.
void ClearLevelTables();

// The memory of one level's candidates: rewound each time the level gets a
// new list, so that what a search holds grows with the levels in use and
// the directories listed on them, never with the whole tree searched.
// Kept from search to search.
void PrepareLevelArenas(int32_t levelCount);
Arena* LevelArena(int32_t level);

// A node with room for a path of pathLength bytes (terminator set, bytes
// left to the caller) and no successor, in `arena`.
PathNode* AllocatePathNode(Arena* arena, std::size_t pathLength);
// A node holding a copy of `path`, allocated for good.
PathNode* NewPathNode(const char* path, std::size_t pathLength);

// Where the directory of `node`, a node of `level`, is; null when that
// cannot be told.
const host::DirectoryIdentity* IdentityOf(PathNode* node, int32_t level);

// Makes the root of the current drive current, if the drive's root could
// be entered at all, and records whether that worked.
void EnterRootOfCurrentDrive();

// The last level: the one whose abbreviation is the last argument.
inline int32_t LastLevel() { return search.argCount + search.patternOffset - 1; }

#endif  // VTRAIL_SEARCH_SEARCH_STATE_H_
