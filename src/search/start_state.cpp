#include "search/start_state.h"

#include <cstring>

#include "host/console.h"
#include "host/host.h"
#include "search/arena.h"
#include "search/search_state.h"

namespace {

// A drive letter as the command line gives it, upper-cased by subtracting
// 0x20 from every byte between 0x61 and 0x7F.
char DriveLetter(char c) {
  if (static_cast<signed char>(c) > 0x60) c = static_cast<char>(c - 0x20);
  return c;
}

int32_t CountSeparators(const char* path) {
  int32_t count = 0;
  for (; *path; ++path) count += *path == host::kPathSeparator;
  return count;
}

// Both level tables get a slot for every level from the drive root down to
// the last one the command line can reach.
void AllocateLevelTables(int32_t levelCount) {
  search.levelCount = levelCount;
  const std::size_t bytes = sizeof(PathNode*) * static_cast<std::size_t>(levelCount);
  search.candidateLists = static_cast<PathNode**>(ArenaAllocate(&recordArena, bytes));
  search.currentCandidates = static_cast<PathNode**>(ArenaAllocate(&recordArena, bytes));
  ClearLevelTables();
  PrepareLevelArenas(levelCount);
}

}  // namespace

bool IsDriveArgument(const char* argument) { return argument[0] != '\0' && argument[1] == ':'; }

void EnterDrive() {
  const char letter = *search.currentDrive;
  search.rootEntered = host::MakeDriveRootCurrent(letter);
  // Announced even when the root could not be entered; the drive then
  // lists as empty.
  char text[] = ", X:";
  char first[] = "searching X:";
  if (search.quiet) return;
  if (search.currentDrive == search.driveList) {
    first[10] = letter;
    host::ConsoleWrite(first);
  } else {
    text[2] = letter;
    host::ConsoleWrite(text);
  }
}

bool PrepareSearch(int argc, char** argv, bool quiet) {
  search = SearchState{};
  search.quiet = quiet;
  if (!quiet) host::ShowProgress();
  search.argCount = argc;
  const std::size_t slots = argc > 0 ? static_cast<std::size_t>(argc) : 1;
  search.args = static_cast<char**>(ArenaAllocate(&recordArena, sizeof(char*) * slots));
  search.args[0] = nullptr;
  for (int i = 1; i < argc; ++i) {
    search.args[i] = argv[i];
    if (argv[i][0] == '-') search.fragmentLikeAnOption = true;
  }

  search.driveList = static_cast<char*>(ArenaAllocate(&recordArena, slots + 1));
  char* drive = search.driveList;
  int i = 1;
  while (i < argc && IsDriveArgument(search.args[i])) *drive++ = DriveLetter(search.args[i++][0]);
  *drive = '\0';
  search.firstPatternIndex = i;

  PathNode* start;
  char*& firstPattern = search.args[search.firstPatternIndex];
  if (firstPattern[0] == '.') {
    // Start here: the drive arguments no longer count.
    search.driveList[0] = '\0';
    ++firstPattern;
    const char* current = host::ReadCurrentDirectory();
    if (!current) {
      if (!quiet) host::ConsoleWrite(host::kCurrentDirectoryUnreadable);
      return false;
    }
    search.level = CountSeparators(current);
    start = NewPathNode(current, std::strlen(current));
  } else {
    search.level = 0;
    start = NewPathNode("", 0);
  }
  AllocateLevelTables(search.level + (argc - search.firstPatternIndex) + 1);
  search.candidateLists[search.level] = start;
  search.currentCandidates[search.level] = start;

  search.currentDrive = search.driveList;
  search.patternOffset = search.level - (search.firstPatternIndex - 1);
  search.startLevel = search.level;

  search.rootEntered = true;
  if (search.driveList[0] != '\0') EnterDrive();
  if (start->pathLength == 0) EnterRootOfCurrentDrive();
  return true;
}
