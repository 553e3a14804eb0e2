// The depth-first search, backtracking and drive rotation, observed through
// the directories the simulated host was asked to list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/sim_host.h"

namespace {

using Listings = std::vector<std::string>;

SimWorld WithDrives(std::vector<SimVolume> volumes) {
  SimWorld world;
  world.volumes = std::move(volumes);
  return world;
}

const std::string kMissing = kNotFound;

// A run's console, output, status and the directories it listed.
struct Case {
  std::vector<std::string> arguments;
  std::string console;
  std::string output;
  Listings listings;
};

void Check(const SimWorld& world, const Case& c) {
  SCOPED_TRACE(testing::PrintToString(c.arguments));
  const RunResult run = RunVtrail(world, c.arguments);
  EXPECT_EQ(run.console, c.console);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.status, c.output.empty() ? 1 : 0);
  EXPECT_EQ(run.listings, c.listings);
}

TEST(SearchDriver, OneAbbreviationTakesTheFirstNodeAndExpandsNothingElse) {
  const SimWorld world = WithDrives({{'C', {Dir("xab", {Dir("q")}), Dir("ab", {Dir("q")})}}});
  const RunResult run = RunVtrail(world, {"ab"});
  EXPECT_EQ(run.output, "cd \\ab");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.listings, Listings{"C:\\"});
}

TEST(SearchDriver, StartDirectoryWithoutCandidateExhaustsTheDrive) {
  const SimWorld world = WithDrives({{'C', {Dir("xy", {Dir("ab")})}}});
  const RunResult run = RunVtrail(world, {"ab", "cd", "ef"});
  EXPECT_EQ(run.console, kMissing);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.listings, Listings{"C:\\"});
}

TEST(SearchDriver, BacktrackingClimbsToTheDeepestLevelWithASuccessor) {
  // a1's children both lead nowhere; the search climbs past b2 (last of
  // its list) to a2.
  const SimWorld world = WithDrives({{'C',
                                      {Dir("a1", {Dir("b1", {Dir("x")}), Dir("b2", {Dir("y")})}),
                                       Dir("a2", {Dir("b3", {Dir("c")})})}}});
  const RunResult run = RunVtrail(world, {"a", "b", "c"});
  EXPECT_EQ(run.output, "cd \\a2\\b3\\c");
  EXPECT_EQ(run.listings,
            (Listings{"C:\\", "C:\\a1", "C:\\a1\\b1", "C:\\a1\\b2", "C:\\a2", "C:\\a2\\b3"}));
}

TEST(SearchDriver, StartHereNeverClimbsAboveTheStartDirectory) {
  SimWorld world =
      WithDrives({{'C', {Dir("top", {Dir("mid", {Dir("x1")}), Dir("x2", {Dir("y")})})}}});
  world.currentDirectory = "\\top\\mid";
  const RunResult run = RunVtrail(world, {".x", "y"});
  EXPECT_EQ(run.console, kMissing);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.listings, (Listings{"C:\\top\\mid", "C:\\top\\mid\\x1"}));
}

TEST(SearchDriver, DriveRotation) {
  const SimWorld world = WithDrives({{'C', {Dir("gamma")}}, {'D', {Dir("alpha")}}});
  const Case cases[] = {
      {{"c:", "d:", "alp"}, "searching C:, D:", "D:\r\ncd \\alpha", {"C:\\", "D:\\"}},
      {{"c:", "zz"}, "searching C:\n\r" + kMissing, "", {"C:\\"}},
      {{"zz"}, kMissing, "", {"C:\\"}},
      {{"d:", "c:", "d:", "zz"},
       "searching D:, C:, D:\n\r" + kMissing,
       "",
       {"D:\\", "C:\\", "D:\\"}},
  };
  for (const auto& c : cases) Check(world, c);
}

// A drive whose root cannot be entered is announced, then counts as
// exhausted: the drive that was current before is never searched in its
// place, and its letter never labels a result found elsewhere.
TEST(SearchDriver, DriveNotReady) {
  SimWorld world =
      WithDrives({{'C', {Dir("alpha")}}, {'D', {Dir("alpha")}}, {'E', {Dir("alpha")}}});
  world.volumes[2].ready = false;
  const Case cases[] = {
      {{"q:", "alp"}, "searching Q:\n\r" + kMissing, "", {}},
      {{"e:", "alp"}, "searching E:\n\r" + kMissing, "", {}},
      {{"q:", "d:", "alp"}, "searching Q:, D:", "D:\r\ncd \\alpha", {"D:\\"}},
      {{"d:", "q:", "zz"}, "searching D:, Q:\n\r" + kMissing, "", {"D:\\"}},
  };
  for (const auto& c : cases) Check(world, c);
}

// A directory that cannot be entered or listed has no subdirectories; the
// directory that happens to be current is never listed in its place.
TEST(SearchDriver, DirectoryThatCannotBeEnteredListsAsEmpty) {
  const std::vector<SimWorld> worlds = {
      WithDrives({{'C', {Locked(Dir("zz1", {Dir("tarp")})), Dir("tarpit")}}}),
      WithDrives({{'C', {Unlistable(Dir("zz1", {Dir("tarp")})), Dir("tarpit")}}}),
  };
  for (const auto& world : worlds) {
    const RunResult run = RunVtrail(world, {"zz", "tar"});
    EXPECT_EQ(run.console, kMissing);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 1);
  }
  // The search goes on with the next candidate.
  const SimWorld next =
      WithDrives({{'C', {Locked(Dir("zz1", {Dir("tarp")})), Dir("zz2", {Dir("tarp")})}}});
  EXPECT_EQ(RunVtrail(next, {"zz", "tar"}).output, "cd \\zz2\\tarp");
}

// No limit on the number of arguments or on the depth of the start
// directory: the tables are sized to the command line.
TEST(SearchDriver, DeepSearches) {
  SimEntry chain = Dir("leaf");
  std::string path = "\\leaf";
  for (int i = 29; i >= 1; --i) {
    chain = Dir("d" + std::to_string(i), {chain});
    path = "\\d" + std::to_string(i) + path;
  }
  const SimWorld world = WithDrives({{'C', {chain}}});

  std::vector<std::string> thirtyLevels(30, "#");
  const RunResult fromRoot = RunVtrail(world, thirtyLevels);
  EXPECT_EQ(fromRoot.output, "cd " + path);
  EXPECT_EQ(fromRoot.status, 0);

  SimWorld deep = world;
  deep.currentDirectory = path.substr(0, path.rfind("\\d29"));  // 28 levels down
  const RunResult here = RunVtrail(deep, {".d29", "leaf"});
  EXPECT_EQ(here.output, "cd " + path);
  EXPECT_EQ(here.status, 0);
}

TEST(SearchDriver, CurrentDirectoryThatCannotBeRead) {
  const std::string message = "The current directory cannot be read as a path on a drive.\n\r";
  SimWorld unreadable = WithDrives({{'C', {Dir("ab")}}});
  unreadable.currentDirectoryUnreadable = true;
  SimWorld network = WithDrives({{'C', {Dir("ab")}}});
  network.currentDirectoryOverride = "\\\\server\\share\\ab";
  for (const auto& world : {unreadable, network}) {
    const RunResult run = RunVtrail(world, {".ab"});
    EXPECT_EQ(run.console, message);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 1);
    // A search from the root does not read it.
    EXPECT_EQ(RunVtrail(world, {"ab"}).output, "cd \\ab");
  }
}

TEST(SearchDriver, LongResultArrivesWhole) {
  const std::string a(200, 'a'), b(200, 'b'), c(200, 'c');
  const SimWorld world = WithDrives({{'C', {Dir(a, {Dir(b, {Dir(c)})})}}, {'D', {}}});
  const RunResult run = RunVtrail(world, {"d:", "c:", "a", "b", "c"});
  EXPECT_EQ(run.output, "C:\r\ncd \\" + a + "\\" + b + "\\" + c);
}

}  // namespace

// The result is a directory the user's interpreter can enter: a last-level
// candidate that cannot be entered is passed over as if it had not
// matched, and the search goes on in its usual order.
TEST(SearchDriver, ResultThatCannotBeEnteredIsPassedOver) {
  const SimWorld world = WithDrives({{'C',
                                      {Dir("a2", {Locked(Dir("ab"))}), Dir("a3", {Dir("cab")}),
                                       Dir("b1", {Locked(Dir("ab")), Dir("xab")})}},
                                     {'D', {Dir("a2", {Dir("ab")})}}});
  const Case cases[] = {
      // The next candidate of the same list.
      {{"b1", "ab"}, "", "cd \\b1\\xab", {"C:\\", "C:\\b1"}},
      // None left: backtracking, as after an empty level.
      {{"a", "ab"}, "", "cd \\a3\\cab", {"C:\\", "C:\\a2", "C:\\a3"}},
      {{"a2", "ab"}, kMissing, "", {"C:\\", "C:\\a2"}},
      // Then the next drive.
      {{"c:", "d:", "a2", "ab"},
       "searching C:, D:",
       "D:\r\ncd \\a2\\ab",
       {"C:\\", "C:\\a2", "D:\\", "D:\\a2"}},
  };
  for (const auto& c : cases) Check(world, c);
}

// What the search tells the host it will list next, which the host may read
// ahead: every directory it lists below the start was announced, members of
// one announced level come in the announced order, and a candidate of the
// last level, which is entered and never listed, is not announced.
TEST(ExpectListings, AnnouncesWhatTheSearchListsInItsOrder) {
  const SimWorld world = WithDrives(
      {{'C',
        {Dir("a1", {Dir("xb2", {Dir("c")}), Dir("b1", {Dir("x")}), Dir("b3", {Dir("yc")})}),
         Dir("a2", {Dir("b4", {Dir("c")}), Locked(Dir("b5", {Dir("c")}))}), Dir("za", {})}},
       {'D', {Dir("a3", {Dir("b6", {Dir("cc")})})}}});
  struct Run {
    std::vector<std::string> arguments;
    bool found;
  };
  const Run runs[] = {{{"a", "b", "q"}, false},
                      {{"a", "b", "c"}, true},
                      {{"c:", "d:", "a", "#", "cc"}, true},
                      {{"c:", "d:", "#", "#", "#", "zz"}, false}};
  for (const Run& r : runs) {
    SCOPED_TRACE(testing::PrintToString(r.arguments));
    const RunResult run = RunVtrail(world, r.arguments);
    ASSERT_EQ(run.status, r.found ? 0 : 1);
    std::vector<std::string> announced;
    for (const auto& level : run.expectedListings)
      announced.insert(announced.end(), level.begin(), level.end());
    for (const auto& listed : run.listings) {
      if (listed.size() == 3) continue;  // a drive's root starts the search there
      EXPECT_EQ(std::count(announced.begin(), announced.end(), listed), 1) << listed;
    }
    for (const auto& level : run.expectedListings) {
      std::size_t next = 0;
      for (const auto& listed : run.listings) {
        const auto at = std::find(level.begin(), level.end(), listed);
        if (at == level.end()) continue;
        EXPECT_GE(static_cast<std::size_t>(at - level.begin()), next) << listed;
        next = static_cast<std::size_t>(at - level.begin()) + 1;
      }
    }
    if (r.found) {
      // "cd \a1\b3\yc" or with a drive line: the path after "cd ".
      const std::string match = run.output.substr(run.output.rfind("cd ") + 3);
      for (const auto& path : announced) EXPECT_EQ(path.find(match), std::string::npos) << path;
    } else {
      // A miss lists every announced directory that can be entered.
      for (const auto& path : announced) {
        if (path.find("b5") != std::string::npos) continue;
        EXPECT_NE(std::find(run.listings.begin(), run.listings.end(), path), run.listings.end())
            << path;
      }
    }
  }
}
