// The configuration file on the simulated Win32 host: skip patterns keep
// directories out of the search (never listed, never matched), the start
// of a start-here search is never skipped, and what cannot be used is
// named once with its line while the search runs with the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/matches_world.h"
#include "tests/support/sim_host.h"

namespace {

const std::string kFile = "C:\\Users\\u\\AppData\\Roaming\\vtrail\\config";

bool Listed(const RunResult& run, const std::string& directory) {
  return std::find(run.listings.begin(), run.listings.end(), directory) != run.listings.end();
}

TEST(Configuration, SkippedDirectoriesAreNeverSearched) {
  struct Case {
    const char* configuration;
    std::string output;
  };
  const Case cases[] = {
      {"", "C:\\abcdef\\ghijklm\r\nC:\\ab2\\gh1\r\nC:\\ab2\\gh2\r\nC:\\xab\\ghost\r\n"},
      {"skip ab2\n", "C:\\abcdef\\ghijklm\r\nC:\\xab\\ghost\r\n"},
      {"skip AB2\n", "C:\\abcdef\\ghijklm\r\nC:\\xab\\ghost\r\n"},  // Win32: case-blind
      {"skip C:\\xab\n", "C:\\abcdef\\ghijklm\r\nC:\\ab2\\gh1\r\nC:\\ab2\\gh2\r\n"},
      {"skip D:\\xab\n",
       "C:\\abcdef\\ghijklm\r\nC:\\ab2\\gh1\r\nC:\\ab2\\gh2\r\nC:\\xab\\ghost\r\n"},
      {"skip *\\gh?\n", "C:\\abcdef\\ghijklm\r\nC:\\xab\\ghost\r\n"},
      {"# a comment\n  skip ab2   # and another\nskip xab\n", "C:\\abcdef\\ghijklm\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    SimWorld world = MatchesWorld();
    world.configuration = c.configuration;
    const RunResult run = RunVtrail(world, {"--list", "ab", "gh"});
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.console, "");
  }
  SimWorld world = MatchesWorld();
  world.configuration = "skip ab2\n";
  EXPECT_FALSE(Listed(RunVtrail(world, {"--list", "ab", "gh"}), "C:\\ab2"));
  // Where the user already is, a start-here search starts all the same.
  world.currentDirectory = "\\ab2";
  EXPECT_EQ(RunVtrail(world, {".gh"}).output, "cd \\AB2\\gh1");
}

TEST(Configuration, WhatCannotBeUsedIsNamedOnceAndTheSearchRuns) {
  const std::string tail = "; the line is passed over\n\r";
  SimWorld world = MatchesWorld();
  world.configuration = "bogus 1\nskip\n\nskip ab2\nwaits 2\n";
  RunResult run = RunVtrail(world, {"ab", "gh"});
  EXPECT_EQ(run.console, "vtrail: " + kFile + ", line 1: unknown setting bogus" + tail +
                             "vtrail: " + kFile + ", line 2: skip needs a pattern" + tail +
                             "vtrail: " + kFile + ", line 5: unknown setting waits" + tail);
  EXPECT_EQ(run.output, "cd \\abcdef\\ghijklm");
  EXPECT_EQ(run.status, 0);
  // Completion runs while the user types: it says nothing.
  run = RunVtrail(world, {"--complete", "ab", "g"});
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.status, 0);

  world.configurationUnreadable = true;
  run = RunVtrail(world, {"ab", "gh"});
  EXPECT_EQ(run.console, "vtrail: the configuration file " + kFile +
                             " cannot be read; the search runs without it\n\r");
  EXPECT_EQ(run.output, "cd \\abcdef\\ghijklm");
}

// The wait for directories that may never answer: decimal seconds, 0 for
// no limit; a value that is none is named. (What the wait does is tested
// on real mounts, in hanging_mounts_test.cpp.)
TEST(Configuration, WaitTakesDecimalSeconds) {
  const std::string complaint =
      "vtrail: " + kFile + ", line 1: wait needs a number of seconds; the line is passed over\n\r";
  struct Case {
    const char* configuration;
    double seconds;
    bool named;
  };
  const Case cases[] = {
      {"", 3, false},
      {"wait 1.5\n", 1.5, false},
      {"wait 0\n", 0, false},
      {"wait .25\n", 0.25, false},
      {"wait 7.\n", 7, false},
      {"wait\n", 3, true},
      {"wait -1\n", 3, true},
      {"wait 2s\n", 3, true},
      {"wait 1.2.3\n", 3, true},
      {"wait .\n", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    SimWorld world = MatchesWorld();
    world.configuration = c.configuration;
    const RunResult run = RunVtrail(world, {"ab", "gh"});
    EXPECT_EQ(run.console, c.named ? complaint : "");
    EXPECT_EQ(run.output, "cd \\abcdef\\ghijklm");
  }
}

}  // namespace
