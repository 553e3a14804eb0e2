// --pick on the simulated Win32 host: the matches on the console, the key
// that chooses, and the script of the one chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/matches_world.h"
#include "tests/support/sim_host.h"

namespace {

TEST(Pick, TakesTheChosenMatch) {
  SimWorld world = MatchesWorld();
  const std::string shown =
      "1  C:\\abcdef\\ghijklm\n\r2  C:\\ab2\\gh1\n\r3  C:\\ab2\\gh2\n\r4  C:\\xab\\ghost\n\r";
  const std::string ask = "choose by key; Esc or q: stay here ";
  world.consoleKeys = "2";
  CheckRun(world, {{"--pick", "ab", "gh"}, shown + ask + "2\n\r", "cd \\ab2\\gh1", 0});
  // A key that chooses nothing is passed over.
  world.consoleKeys = "x94";
  CheckRun(world, {{"--pick", "ab", "gh"}, shown + ask + "4\n\r", "cd \\xab\\ghost", 0});
  for (const char* leave : {"q", "\x1b", "\x03", ""}) {
    world.consoleKeys = leave;
    CheckRun(world, {{"--pick", "ab", "gh"}, shown + ask + "\n\r", "", 1});
  }
  world.consoleKeys = "1";
  CheckRun(world, {{"--pick", "zz"}, kMissing, "", 1});
}

// A screen of three lines holds two matches; space shows the next two.
TEST(Pick, ShowsOneScreenAtATime) {
  SimWorld world = MatchesWorld();
  world.consoleRows = 3;
  world.consoleKeys = " 2";
  CheckRun(world,
           {{"--pick", "d:", "c:", "ab", "gh"},
            "searching D:, C:\n\r"
            "1  C:\\abcdef\\ghijklm\n\r2  C:\\ab2\\gh1\n\rchoose by key; space: more; Esc or q: "
            "stay here \n\r"
            "1  C:\\ab2\\gh2\n\r2  C:\\xab\\ghost\n\rchoose by key; Esc or q: stay here 2\n\r",
            "C:\r\ncd \\xab\\ghost",
            0});
}

}  // namespace
