// --list, --nth and --complete on the simulated Win32 host: the one order
// of the search's matches, as each option gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/matches_world.h"
#include "tests/support/sim_host.h"

namespace {

TEST(Matches, ListGivesEveryMatchInOrder) {
  const SimCase cases[] = {
      {{"--list", "ab", "gh"},
       "",
       "C:\\abcdef\\ghijklm\r\nC:\\ab2\\gh1\r\nC:\\ab2\\gh2\r\nC:\\xab\\ghost\r\n",
       0},
      {{"--list", "--null", "ab", "gh"},
       "",
       NulEnded({"C:\\abcdef\\ghijklm", "C:\\ab2\\gh1", "C:\\ab2\\gh2", "C:\\xab\\ghost"}),
       0},
      // Drives: each match with its own drive; the progress line closed.
      {{"--list", "d:", "c:", "a", "gh"},
       "searching D:, C:\n\r",
       "D:\\alpha\\ghx\r\nC:\\abcdef\\ghijklm\r\nC:\\ab2\\gh1\r\nC:\\ab2\\gh2\r\n"
       "C:\\xab\\ghost\r\n",
       0},
      // A drive given twice counts its directories once.
      {{"--list", "d:", "d:", "al", "gh"}, "searching D:, D:\n\r", "D:\\alpha\\ghx\r\n", 0},
      // None: exactly the plain command's texts.
      {{"--list", "zz"}, kMissing, "", 1},
      {{"--list", "d:", "e:", "zz"}, "searching D:, E:\n\r" + kMissing, "", 1},
      {{"--list", "a/b"}, "Use blank instead of backslash or slash!\n\r", "", 1},
  };
  for (const auto& c : cases) CheckRun(MatchesWorld(), c);
}

// Junctions that lead back to a directory on the path (the directory
// itself, one above it, or two junctions that lead to each other) are no
// match and are never listed; one that leads elsewhere (an alias) is
// followed.
TEST(Matches, JunctionsBackIntoThePathAreNoCandidates) {
  SimWorld world;
  world.volumes.push_back(
      {'C',
       {Dir("top", {Dir("a", {Junction("self", "\\top\\a"), Junction("up", "\\top"),
                              Dir("b", {Junction("back", "\\top\\a")})}),
                    Junction("alias", "\\top\\a"), Dir("p", {Junction("q", "\\top\\r")}),
                    Dir("r", {Junction("s", "\\top\\p")})})}});
  CheckRun(world, {{"--list", "top", "#", "#"},
                   "",
                   "C:\\top\\a\\b\r\nC:\\top\\p\\q\r\nC:\\top\\r\\s\r\nC:\\top\\alias\\b\r\n",
                   0});
  CheckRun(world, {{"--list", "top", "#", "#", "#"}, kMissing, "", 1});
  CheckRun(world, {{"--list", "top", "a", "self"}, kMissing, "", 1});
  // The start directory's own ancestors are on the path too.
  world.currentDirectory = "\\top\\a\\b";
  CheckRun(world, {{"--list", ".back"}, kMissing, "", 1});
  const RunResult listed = RunVtrail(world, {"--list", "top", "#", "#", "#"});
  EXPECT_EQ(std::count(listed.listings.begin(), listed.listings.end(), "C:\\top\\a\\self"), 0);
}

TEST(Matches, NthIsTheScriptOfMatchN) {
  const SimCase cases[] = {
      {{"--nth", "1", "ab", "gh"}, "", "cd \\abcdef\\ghijklm", 0},
      {{"--nth", "2", "ab", "gh"}, "", "cd \\ab2\\gh1", 0},
      {{"--nth", "4", "ab", "gh"}, "", "cd \\xab\\ghost", 0},
      // Fewer matches than asked for: how many there are.
      {{"--nth", "5", "ab", "gh"}, "Only 4 directories match; there is no match 5.\n\r", "", 1},
      {{"--nth", "9", "zz"}, kMissing, "", 1},
      {{"--nth", "2", "d:", "c:", "a", "gh"}, "searching D:, C:", "C:\r\ncd \\abcdef\\ghijklm", 0},
      {{"--nth", "2", "d:", "d:", "al", "gh"},
       "searching D:, D:\n\rOnly 1 directory matches; there is no match 2.\n\r",
       "",
       1},
  };
  for (const auto& c : cases) CheckRun(MatchesWorld(), c);
  // --nth 1 is the plain command, byte for byte.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"ab", "gh"}, {"d:", "e:", "am", "zz"}, {"zz"}, {"pro", "com"}, {}}) {
    std::vector<std::string> nth = {"--nth", "1"};
    nth.insert(nth.end(), arguments.begin(), arguments.end());
    const RunResult plain = RunVtrail(MatchesWorld(), arguments);
    const RunResult first = RunVtrail(MatchesWorld(), nth);
    EXPECT_EQ(first.console, plain.console);
    EXPECT_EQ(first.output, plain.output);
    EXPECT_EQ(first.status, plain.status);
  }
}

TEST(Matches, CompleteGivesTheNamesOfTheLastLevel) {
  const SimCase cases[] = {
      {{"--complete", "ab", "gh"}, "", NulEnded({"ghijklm", "gh1", "gh2", "ghost"}), 0},
      // Distinct names, in match order.
      {{"--complete", "#", "g"}, "", NulEnded({"ghost", "gh1", "gh2", "ghijklm"}), 0},
      {{"--complete", "#", "#"},
       "",
       NulEnded({"ghost", "gh1", "gh2", "foo", "ghijklm", "common files"}),
       0},
      // Nothing typed yet: every directory of the start directory.
      {{"--complete"}, "", NulEnded({"xab", "cab", "ab2", "abcdef", "program files"}), 0},
      // The start-here marker stays on the word.
      {{"--complete", ".gh"}, "", NulEnded({".ghijklm"}), 0},
      // The options of the command line being completed are passed over,
      // silently, whatever they are.
      {{"--complete", "--pick", "ab", "gh"}, "", NulEnded({"ghijklm", "gh1", "gh2", "ghost"}), 0},
      {{"--complete", "--nth", "2", "--list", "--null", "--bogus", "ab", "gh"},
       "",
       NulEnded({"ghijklm", "gh1", "gh2", "ghost"}),
       0},
      {{"--complete", "--", "--pick"}, "", "", 1},
      // Silent: no drive progress, no message.
      {{"--complete", "d:", "zz"}, "", "", 1},
      {{"--complete", "a/b"}, "", "", 1},
  };
  SimWorld world = MatchesWorld();
  for (const auto& c : cases) {
    world.currentDirectory = c.arguments.size() == 2 && c.arguments[1] == ".gh" ? "\\abcdef" : "\\";
    CheckRun(world, c);
  }
}

TEST(Matches, CompleteStopsAtFifty) {
  SimWorld world = MatchesWorld();
  std::vector<SimEntry> many;
  for (int i = 0; i < 80; ++i) many.push_back(Dir("n" + std::to_string(i)));
  world.volumes[0].rootEntries = {Dir("wide", many)};
  const RunResult run = RunVtrail(world, {"--complete", "wide", "n"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\0'), 50);
}

// The ranking of equal candidates keeps the platform's listing order on
// Win32: the first listed of two equal names wins.
TEST(Matches, Win32KeepsItsListingOrder) {
  SimWorld world;
  world.volumes = {{'C', {Dir("project2"), Dir("project1")}}};
  CheckRun(world, {{"proj"}, "", "cd \\project2", 0});
  CheckRun(world, {{"--list", "proj"}, "", "C:\\project2\r\nC:\\project1\r\n", 0});
}

}  // namespace
