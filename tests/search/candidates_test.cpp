// Listing and ranking of one directory's subdirectories, checked through
// ExpandCandidate on the simulated Win32 host.
#include "search/candidates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/arena.h"
#include "search/search_state.h"
#include "tests/support/sim_host.h"

namespace {

// Runs ExpandCandidate once on a simulated drive C: and reads back what it built. Expand installs
// a fresh SimWorld, fills the global search by hand so that level 0 holds a single parent node,
// calls ExpandCandidate, then walks the level-1 list into an Expansion. The ExpandCandidate tests
// compare that list, the head's path, the parent's path and the abbreviation's text with expected
// strings. MatchPosition is checked apart with its own table.
struct Expansion {
  std::string list;        // "name position" of each node, first node first
  std::string firstPath;   // the head's path
  std::string parentPath;  // the parent's path afterwards
  std::string argument;    // the abbreviation's text afterwards
};

// Expands a start node with `parentPath` on drive C:, whose root holds
// `rootEntries`, against one abbreviation.
Expansion Expand(std::vector<SimEntry> rootEntries, const std::string& abbreviation,
                 const std::string& parentPath = "") {
  SimWorld world;
  world.volumes = {{'C', std::move(rootEntries)}};
  InstallSimHost(world);

  // These are static because the global search keeps pointing at args and argument after Expand
  // returns. ExpandCandidate rewrites argument in place, as the "fil" read back below shows.
  static char argument[256];
  std::strcpy(argument, abbreviation.c_str());
  static char* args[2] = {nullptr, argument};
  static char noDrives[1] = {'\0'};
  // Resets all search state, so each call starts from nothing left over by an earlier case.
  search = SearchState{};
  search.args = args;
  search.argCount = 2;
  // args[0] is never read here; index 1 makes the copied abbreviation the only pattern.
  search.firstPatternIndex = 1;
  search.driveList = noDrives;
  search.currentDrive = noDrives;
  // Two levels: 0 holds the parent and 1 receives its children, matching the two-slot arrays and
  // PrepareLevelArenas(2).
  search.levelCount = 2;
  search.candidateLists = static_cast<PathNode**>(ArenaAllocate(&recordArena, 2 * sizeof(void*)));
  search.currentCandidates =
      static_cast<PathNode**>(ArenaAllocate(&recordArena, 2 * sizeof(void*)));
  ClearLevelTables();
  PrepareLevelArenas(2);
  PathNode* parent = NewPathNode(parentPath.data(), parentPath.size());
  search.candidateLists[0] = search.currentCandidates[0] = parent;
  // Set only as the search state this test builds for the expansion.
  search.rootEntered = true;

  ExpandCandidate();

  Expansion result;
  // After expanding, the search has moved to level 1, and its cursor is on the head of the new
  // list.
  EXPECT_EQ(search.level, 1);
  EXPECT_EQ(search.currentCandidates[1], search.candidateLists[1]);
  for (const PathNode* node = search.candidateLists[1]; node; node = node->next) {
    const std::string path(node->path, node->pathLength);
    if (!result.list.empty()) result.list += ", ";
    // For a node whose path is "\p\xab" at position 2, this appends "xab 2". With no backslash,
    // rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    result.list += path.substr(path.rfind('\\') + 1) + " " + std::to_string(node->matchPosition);
  }
  if (search.candidateLists[1]) result.firstPath = search.candidateLists[1]->path;
  result.parentPath = std::string(parent->path, parent->pathLength);
  result.argument = argument;
  return result;
}

// Wraps each name as a directory with no children.
std::vector<SimEntry> Dirs(std::vector<std::string> names) {
  std::vector<SimEntry> entries;
  for (auto& name : names) entries.push_back(Dir(std::move(name)));
  return entries;
}

TEST(ExpandCandidate, RanksByPositionThenLength) {
  struct Case {
    std::vector<std::string> subdirectories;
    const char* abbreviation;
    const char* list;
  };
  const Case cases[] = {
      {{"xab", "ab", "cab", "abc"}, "ab", "ab 1, abc 1, xab 2, cab 2"},
      {{"ab", "zabcd", "zab"}, "ab", "ab 1, zab 2, zabcd 2"},
      {{"abcd", "ab"}, "ab", "abcd 1, ab 1"},
      {{"xabcd", "xab", "ab", "yab"}, "ab", "ab 1, yab 2, xabcd 2, xab 2"},
      {{"a", "b#", "#c"}, "#", "a 0, #c 1, b# 2"},
      {{"x#ab", "ab", "AB#AB"}, "#ab", "ab 0, x#ab 2, ab#ab 3"},
      {{"Windows", "bin", "Program Files", "tmp"}, "#", "windows 0, bin 0, tmp 0, program files 0"},
      {{"ccc", "a", "bb"}, "", "ccc 1, a 1, bb 1"},
      {{"ab", "cd"}, "abcdefgh", ""},
      {{"ab", "cd"}, "#abcdefgh", "ab 0, cd 0"},
      {{"Program Files"}, "files", "program files 9"},
      {{"ab", "cd"}, "x", ""},
      {{"\xc4rger"}, "\xe4", ""},  // A to Z only: a byte from 128 up keeps its case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abbreviation);
    // Each case places its subdirectories under \p and starts the expansion there.
    EXPECT_EQ(Expand({Dir("p", Dirs(c.subdirectories))}, c.abbreviation, "\\p").list, c.list);
  }
}

TEST(ExpandCandidate, LowerCasesTheAbbreviationAndTheAddedComponent) {
  const Expansion e = Expand({Dir("p", {Dir("ProgFiles")})}, "FiL", "\\p");
  EXPECT_EQ(e.list, "progfiles 5");
  EXPECT_EQ(e.firstPath, "\\p\\progfiles");
  EXPECT_EQ(e.argument, "fil");

  // The start-here part keeps the case the platform reported.
  const Expansion kept =
      Expand({Dir("Users", {Dir("Me", {Dir("Documents")})})}, "doc", "\\Users\\Me");
  EXPECT_EQ(kept.firstPath, "\\Users\\Me\\documents");
}

TEST(ExpandCandidate, NothingToRank) {
  const std::vector<SimEntry> onlyFiles = {Dir("p", {File("a"), File("b")})};
  // Each of these layouts yields no candidates, whether the abbreviation is a letter, "#" or
  // empty.
  for (const char* abbreviation : {"a", "#", ""}) {
    SCOPED_TRACE(abbreviation);
    EXPECT_EQ(Expand({Dir("p")}, abbreviation, "\\p").list, "");  // only . and ..
    EXPECT_EQ(Expand(onlyFiles, abbreviation, "\\p").list, "");
    // p exists but cannot be listed, so it gives nothing even though it holds a.
    EXPECT_EQ(Expand({Unlistable(Dir("p", {Dir("a")}))}, abbreviation, "\\p").list, "");
    // The root's own a must not turn up when p is locked: nothing may be listed in place of p.
    EXPECT_EQ(Expand({Locked(Dir("p", {Dir("a")})), Dir("a")}, abbreviation, "\\p").list, "");
  }
}

TEST(ExpandCandidate, PathsFromTheRoot) {
  const Expansion fromRoot = Expand(Dirs({"Windows"}), "win", "");
  EXPECT_EQ(fromRoot.firstPath, "\\windows");

  // A start-here node at the root holds one separator; its children get
  // one separator in front, and the parent's path is emptied.
  const Expansion here = Expand(Dirs({"Users", "Temp"}), "", "\\");
  EXPECT_EQ(here.list, "users 1, temp 1");
  EXPECT_EQ(here.firstPath, "\\users");
  EXPECT_EQ(here.parentPath, "");
}

TEST(MatchPosition, Table) {
  struct Case {
    const char* abbreviation;
    const char* name;
    int32_t position;
  };
  // The results are 1-based and 0 means no match. An empty abbreviation matches at 1, and "bc" in
  // "abcbc" gives its first place, 2. Here "#" is an ordinary byte, so "a#b#" gives 2.
  const Case cases[] = {
      {"", "", 1},       {"", "abc", 1},     {"a", "", 0},    {"abcd", "abc", 0},
      {"abc", "abc", 1}, {"bc", "abcbc", 2}, {"x", "abc", 0}, {"#", "a#b#", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        MatchPosition(c.abbreviation, std::strlen(c.abbreviation), c.name, std::strlen(c.name)),
        c.position)
        << c.abbreviation << " in " << c.name;
  }
}

}  // namespace
