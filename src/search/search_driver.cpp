#include "search/search_driver.h"

#include <string>
#include <unordered_set>

#include "host/host.h"
#include "search/candidates.h"
#include "search/search_state.h"
#include "search/start_state.h"

namespace {

// Climbs to the deepest level whose cursor node has a successor and moves
// the cursor there. False when only the start level is left.
bool Backtrack() {
  --search.level;
  while (search.level > search.startLevel && !search.currentCandidates[search.level]->next)
    --search.level;
  PathNode* successor = search.currentCandidates[search.level]->next;
  if (!successor) return false;
  search.currentCandidates[search.level] = successor;
  return true;
}

// Moves on to the next requested drive and starts over at its root. False
// when no drive is left.
bool NextDrive() {
  if (search.currentDrive[0] == '\0' || search.currentDrive[1] == '\0') return false;
  ++search.currentDrive;
  EnterDrive();
  ClearLevelTables();
  search.level = search.startLevel;
  search.patternOffset = search.level - (search.firstPatternIndex - 1);
  PathNode* root = NewPathNode("", 0);
  search.candidateLists[search.level] = root;
  EnterRootOfCurrentDrive();
  search.currentCandidates[search.level] = root;
  return true;
}

// Moves the last level's cursor past the candidates that the user's
// interpreter could not enter: the result must be one it can.
void SkipUnenterableResults() {
  PathNode*& cursor = search.currentCandidates[search.level];
  while (cursor && !host::CanEnterPath(cursor->path)) cursor = cursor->next;
}

// The search until the next node at the last level, from wherever it
// stands: expanding the node under the current level's cursor, or, when
// `resume` is set, going on past the match under the last level's cursor.
bool FindNextLastLevelNode(bool resume) {
  if (resume) {
    PathNode*& cursor = search.currentCandidates[search.level];
    cursor = cursor->next;
    SkipUnenterableResults();
    if (cursor) return true;
    if (!Backtrack() && !NextDrive()) return false;
  }
  for (;;) {
    ExpandCandidate();
    if (search.level == LastLevel()) SkipUnenterableResults();
    if (search.currentCandidates[search.level]) {
      if (search.level == LastLevel()) return true;
      continue;
    }
    if (!Backtrack() && !NextDrive()) return false;
  }
}

// Whether some drive letter comes twice in the drive list: only then can
// a directory be met a second time.
bool DriveGivenTwice() {
  for (const char* a = search.driveList; *a; ++a) {
    for (const char* b = a + 1; *b; ++b) {
      if (*a == *b) return true;
    }
  }
  return false;
}

// The drive letter and path of each match so far, kept when a drive is
// given twice.
std::unordered_set<std::string> counted;

}  // namespace

bool FindNextMatch() {
  if (!search.matchesStarted) {
    search.matchesStarted = true;
    search.checkRepeats = DriveGivenTwice();
    counted.clear();
  }
  for (;;) {
    const bool found = FindNextLastLevelNode(search.atMatch);
    search.atMatch = found;
    if (!found || !search.checkRepeats) return found;
    const PathNode* match = search.currentCandidates[search.level];
    if (counted.insert(*search.currentDrive + std::string(match->path, match->pathLength)).second)
      return true;
  }
}
