// The options on the simulated Win32 host: what each prints, on which
// channel, with which status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/matches_world.h"
#include "tests/support/sim_host.h"

namespace {

TEST(Options, HelpAndVersionOnStandardOutput) {
  const RunResult help = RunVtrail(MatchesWorld(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console, "");
  for (const char* part : {"usage: v [OPTION...] [DRIVE:...] ABBREVIATION...\r\n", "--list",
                           "--null", "--nth N", "--pick", "--version", "--cycle", "--complete",
                           ". PREFIX/share/vtrail/v.sh", "v.zsh", "v.fish", "v.cmd", "man vtrail"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part;
  // Text mode, as every line the program writes there.
  EXPECT_EQ(help.output.find("\n"), help.output.find("\r\n") + 1);

  CheckRun(MatchesWorld(), {{"--version"}, "", "vtrail 2.0 (simulated Win32)\r\n", 0});
  // Answered before anything else is looked at.
  CheckRun(MatchesWorld(),
           {{"--version", "--bogus", "a/b"}, "", "vtrail 2.0 (simulated Win32)\r\n", 0});
}

TEST(Options, RefusedWithAMessage) {
  const std::string tail = "; vtrail --help lists the options\n\r";
  const SimCase cases[] = {
      {{"--bogus", "ab"}, "vtrail: unknown option --bogus" + tail, "", 1},
      {{"--nth"}, "vtrail: --nth takes a whole number from 1 up" + tail, "", 1},
      {{"--nth", "0", "ab"}, "vtrail: --nth takes a whole number from 1 up" + tail, "", 1},
      {{"--nth", "x", "ab"}, "vtrail: --nth takes a whole number from 1 up" + tail, "", 1},
      {{"--nth", "99999999999999999999", "ab"},
       "vtrail: --nth takes a whole number from 1 up" + tail,
       "",
       1},
      {{"--null", "ab"}, "vtrail: --null goes with --list" + tail, "", 1},
      {{"--list", "--nth", "2", "ab"}, "vtrail: --nth does not go with another mode" + tail, "", 1},
      // Cycling goes with --nth and --pick only, and once.
      {{"--cycle", "", "--list", "ab"},
       "vtrail: --list does not go with another mode" + tail,
       "",
       1},
      {{"--list", "--cycle", "", "ab"},
       "vtrail: --cycle does not go with another mode" + tail,
       "",
       1},
      {{"--cycle", "", "--cycle", "", "ab"},
       "vtrail: --cycle does not go with another mode" + tail,
       "",
       1},
      {{"--cycle", "", "--pick", "--nth", "2", "ab"},
       "vtrail: --nth does not go with another mode" + tail,
       "",
       1},
  };
  for (const auto& c : cases) CheckRun(MatchesWorld(), c);
}

// -- ends the options; a single - is never special; options come first.
TEST(Options, OnlyLeadingDoubleDashArguments) {
  SimWorld world = MatchesWorld();
  world.volumes[0].rootEntries.push_back(Dir("--x"));
  world.volumes[0].rootEntries.push_back(Dir("-k5"));
  const SimCase cases[] = {
      {{"--", "--x"}, "", "cd \\--x", 0},
      // --long-paths goes with anything and only widens what Win32 takes.
      {{"--long-paths", "--", "--x"}, "", "cd \\--x", 0},
      {{"--long-paths", "--nth", "2", "ab", "gh"}, "", "cd \\ab2\\gh1", 0},
      {{"-k5"}, "", "cd \\-k5", 0},
      // An option after the fragments is searched for, and the miss says
      // where options go.
      {{"ab", "--list"}, kMissing + kOptionsGoFirst, "", 1},
      {{"-h"}, kMissing + kOptionsGoFirst, "", 1},
      {{"d:", "-x", "zz"}, "searching D:\n\r" + kMissing + kOptionsGoFirst, "", 1},
      {{"zz", "a-b"}, kMissing, "", 1},
  };
  for (const auto& c : cases) CheckRun(world, c);
  // Nothing after --: no abbreviation, so the usage banner.
  const RunResult bare = RunVtrail(world, {"--"});
  EXPECT_NE(bare.console.find("vtrail 2.0: changing to"), std::string::npos);
  EXPECT_EQ(bare.status, 1);
}

}  // namespace
