// The simulated world of the option tests, and how they check a run.
#ifndef VTRAIL_TESTS_SUPPORT_MATCHES_WORLD_H_
#define VTRAIL_TESTS_SUPPORT_MATCHES_WORLD_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sim_host.h"

// C: lists, in this order, Xab (ghost), abcdef (foo, ghijklm), Program
// Files (Common Files), cab and AB2 (gh1, gh2); D: alpha (beta, ghx); E:
// gamma (zz9). Level 1 ranks abcdef and ab2 (position 1) before xab and
// cab, so the matches of "ab gh" on C:, in order, are \abcdef\ghijklm,
// \ab2\gh1, \ab2\gh2 and \xab\ghost.
inline SimWorld MatchesWorld() {
  SimWorld world;
  world.volumes = {
      {'C',
       {File("ab.txt"), Dir("Xab", {Dir("ghost")}), Dir("abcdef", {Dir("foo"), Dir("ghijklm")}),
        Dir("Program Files", {Dir("Common Files")}), Dir("cab"),
        Dir("AB2", {Dir("gh1"), Dir("gh2")})}},
      {'D', {Dir("alpha", {Dir("beta"), Dir("ghx")})}},
      {'E', {Dir("gamma", {Dir("zz9")})}},
  };
  return world;
}

inline const std::string kMissing = kNotFound;
inline const std::string kOptionsGoFirst =
    "Options go before the fragments; vtrail --help lists them.\n\r";

// Texts each followed by a NUL.
inline std::string NulEnded(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& text : texts) joined += text + '\0';
  return joined;
}

// A command line and what its run must leave.
struct SimCase {
  std::vector<std::string> arguments;
  std::string console;
  std::string output;
  int status;
};

inline void CheckRun(const SimWorld& world, const SimCase& c) {
  SCOPED_TRACE(testing::PrintToString(c.arguments));
  const RunResult run = RunVtrail(world, c.arguments);
  EXPECT_EQ(run.console, c.console);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.status, c.status);
}

#endif  // VTRAIL_TESTS_SUPPORT_MATCHES_WORLD_H_
