#include "invocation/command_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "invocation/cycle.h"
#include "invocation/options.h"
#include "output/matches.h"
#include "output/pick.h"
#include "search/arena.h"
#include "search/search_driver.h"
#include "search/search_state.h"

namespace {

[[noreturn]] void ShowBanner() {
  if (search.quiet) host::EndProcess(1);
  host::ConsoleWrite("vtrail, the directory changer by abbreviation, by the vtrail developers\n\r");
  host::ConsoleWrite(
      "help: vtrail --help, man vtrail; guides: share/doc/vtrail or beside vtrail.exe\n\r");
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

[[noreturn]] void Refuse(const char* message) {
  if (!search.quiet) host::ConsoleWrite(message);
  host::EndProcess(1);
}

}  // namespace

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

namespace {

// The plain command from here: takes the drive arguments and abbreviations
// apart, turns away what the search cannot use, and builds the start state.
// argv[0] is never looked at.
void SetUpSearch(int argc, char** argv, bool quiet) {
  search = SearchState{};
  search.quiet = quiet;
  if (!quiet) host::ShowProgress();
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
    if (HoldsSeparator(search.args[k])) Refuse("Use blank instead of backslash or slash!\n\r");
  }

  PathNode* start;
  char*& firstPattern = search.args[search.firstPatternIndex];
  if (firstPattern[0] == '.') {
    // Start here: the drive arguments no longer count.
    search.driveList[0] = '\0';
    ++firstPattern;
    const char* current = host::ReadCurrentDirectory();
    if (!current) Refuse("The current directory cannot be read as a path on a drive.\n\r");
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
}

}  // namespace

void RunCommand(int argc, char** argv) {
  const CommandOptions options = ParseOptions(argc, argv);
  // The arguments after the options take the places from argv[1] on; the
  // slot before them stands for the program name.
  char** rest = argv + options.firstArgument - 1;
  int restCount = argc - options.firstArgument + 1;
  const std::vector<std::string> arguments(rest + 1, rest + restCount);

  switch (options.mode) {
    case Mode::kPlain:
      SetUpSearch(restCount, rest, false);
      RunSearch();
    case Mode::kList:
      SetUpSearch(restCount, rest, false);
      ListMatches(options.nullSeparated);
    case Mode::kNth:
      SetUpSearch(restCount, rest, false);
      EmitNthMatch(options.nth);
    case Mode::kPick:
      SetUpSearch(restCount, rest, false);
      PickMatch();
    case Mode::kCycle: {
      std::string start;
      const uint64_t previous = ResumeCycle(options.cycleState, arguments, &start);
      SetUpSearch(restCount, rest, false);
      EmitCycledMatch(previous, start, arguments);
    }
    case Mode::kComplete: {
      // Nothing typed yet: the word being completed is empty.
      static char empty[] = "";
      char* completing[] = {nullptr, empty, nullptr};
      if (restCount == 1) {
        rest = completing;
        restCount = 2;
      }
      // A start-here marker stays in front of the first abbreviation.
      const char* last = rest[restCount - 1];
      int firstAbbreviation = 1;
      while (firstAbbreviation < restCount && rest[firstAbbreviation][0] != '\0' &&
             rest[firstAbbreviation][1] == ':')
        ++firstAbbreviation;
      const bool marked = firstAbbreviation == restCount - 1 && last[0] == '.';
      SetUpSearch(restCount, rest, true);
      CompleteLastArgument(marked ? "." : "");
    }
  }
  host::EndProcess(1);
}
