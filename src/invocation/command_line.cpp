#include "invocation/command_line.h"

#include <cstring>

#include "host/host.h"
#include "search/arena.h"
#include "search/search_driver.h"
#include "search/search_state.h"

namespace {

[[noreturn]] void ShowBanner() {
  host::ConsoleWrite("vtrail, the directory changer by abbreviation, by the vtrail developers\n\r");
  host::ConsoleWrite("guides: man vtrail; share/doc/vtrail/ (Windows: beside vtrail.exe)\n\r");
  host::ConsoleWrite("vtrail 2.0: changing to \\abcdef\\ghijklm enter:  v ab gh  or  v a jkl\n\r");
  host::ConsoleWrite("see v_englsh.txt or v_german.txt !\n\r");
  host::EndProcess(1);
}

bool IsDriveArgument(const char* argument) { return argument[0] != '\0' && argument[1] == ':'; }

// A drive letter as the command line gives it, upper-cased by subtracting
// 0x20 from every byte between 0x61 and 0x7F.
char DriveLetter(char c) {
  if (static_cast<signed char>(c) > 0x60) c = static_cast<char>(c - 0x20);
  return c;
}

bool HoldsSeparator(const char* argument) { return std::strpbrk(argument, "\\/") != nullptr; }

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
}

}  // namespace

void EnterDrive() {
  const char letter = *search.currentDrive;
  search.rootEntered = host::MakeDriveRootCurrent(letter);
  // Announced even when the root could not be entered; the drive then
  // lists as empty.
  char text[] = ", X:";
  char first[] = "searching X:";
  if (search.currentDrive == search.driveList) {
    first[10] = letter;
    host::ConsoleWrite(first);
  } else {
    text[2] = letter;
    host::ConsoleWrite(text);
  }
}

void RunCommand(int argc, char** argv) {
  search = SearchState{};
  search.argCount = argc;
  const std::size_t slots = argc > 0 ? static_cast<std::size_t>(argc) : 1;
  search.args = static_cast<char**>(ArenaAllocate(&recordArena, sizeof(char*) * slots));
  search.args[0] = nullptr;
  for (int i = 1; i < argc; ++i) search.args[i] = argv[i];

  search.driveList = static_cast<char*>(ArenaAllocate(&recordArena, slots + 1));
  char* drive = search.driveList;
  int i = 1;
  while (i < argc && IsDriveArgument(search.args[i])) *drive++ = DriveLetter(search.args[i++][0]);
  *drive = '\0';
  if (i == argc) ShowBanner();
  search.firstPatternIndex = i;

  // Turned away before anything touches the disk or the console.
  for (int k = 1; k < argc; ++k) {
    if (HoldsSeparator(search.args[k])) {
      host::ConsoleWrite("Use blank instead of backslash or slash!\n\r");
      host::EndProcess(1);
    }
  }

  PathNode* start;
  char*& firstPattern = search.args[search.firstPatternIndex];
  if (firstPattern[0] == '.') {
    // Start here: the drive arguments no longer count.
    search.driveList[0] = '\0';
    ++firstPattern;
    const char* current = host::ReadCurrentDirectory();
    if (!current) {
      host::ConsoleWrite("The current directory cannot be read as a path on a drive.\n\r");
      host::EndProcess(1);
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
  RunSearch();
}
