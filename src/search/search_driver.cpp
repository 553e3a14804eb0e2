#include "search/search_driver.h"

#include "host/host.h"
#include "invocation/command_line.h"
#include "output/result_script.h"
#include "search/candidates.h"
#include "search/search_state.h"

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

}  // namespace

void RunSearch() {
  for (;;) {
    ExpandCandidate();
    if (search.level == LastLevel()) SkipUnenterableResults();
    if (search.currentCandidates[search.level]) {
      if (search.level == LastLevel()) EmitResult();
      continue;
    }
    if (Backtrack() || NextDrive()) continue;

    if (search.currentDrive[0] != '\0') host::ConsoleWrite("\n\r");
    host::ConsoleWrite("Sorry, similar directory names not found.\n\r");
    host::EndProcess(1);
  }
}
