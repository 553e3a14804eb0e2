// --pick on the simulated host: the keys, narrowing by typing, the screen
// drawn, and the script of the match chosen. The simulated terminal hands
// on keys only once the search has ended, so each screen is the same on
// every run.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/matches_world.h"
#include "tests/support/sim_host.h"

namespace {

const char kDown[] = "\x1b[B";
const char kUp[] = "\x1b[A";
const std::string kEnter = "\r";

// The matches of "ab gh" in MatchesWorld, in order:
// C:\abcdef\ghijklm, C:\ab2\gh1, C:\ab2\gh2, C:\xab\ghost.
TEST(Pick, MovesAndChooses) {
  struct Case {
    std::string keys;
    std::string output;
  };
  const std::string pageDown = "\x1b[6~", pageUp = "\x1b[5~", home = "\x1b[H", end = "\x1b[F";
  const Case cases[] = {
      {kEnter, "cd \\abcdef\\ghijklm"},
      {std::string(kDown) + kEnter, "cd \\ab2\\gh1"},
      {std::string(kDown) + kDown + kUp + kEnter, "cd \\ab2\\gh1"},
      {std::string(kUp) + kEnter, "cd \\abcdef\\ghijklm"},  // nothing above the first
      {"\x0e\x0e" + kEnter, "cd \\ab2\\gh2"},               // Ctrl-N
      {"\x0e\x0e\x10" + kEnter, "cd \\ab2\\gh1"},           // Ctrl-P
      {end + kEnter, "cd \\xab\\ghost"},
      {end + kDown + kEnter, "cd \\xab\\ghost"},  // nothing below the last
      {end + home + kEnter, "cd \\abcdef\\ghijklm"},
      // Five rows: the typed line, the count and three matches a page.
      {pageDown + kEnter, "cd \\xab\\ghost"},
      {pageDown + kUp + kEnter, "cd \\ab2\\gh2"},
      {pageDown + pageDown + kEnter, "cd \\xab\\ghost"},
      {end + pageUp + kEnter, "cd \\abcdef\\ghijklm"},
      // Alt-1 to Alt-9: the lines on the screen.
      {"\x1b"
       "3",
       "cd \\ab2\\gh2"},
      {std::string(kDown) + kDown + kDown +
           "\x1b"
           "1",
       "cd \\ab2\\gh1"},
      {"\x1b"
       "9" +
           kEnter,
       "cd \\abcdef\\ghijklm"},  // no ninth line
  };
  SimWorld world = MatchesWorld();
  world.consoleRows = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    world.consoleKeys = c.keys;
    const RunResult run = RunVtrail(world, {"--pick", "ab", "gh"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.screen.find("(still open)"), std::string::npos) << run.screen;
  }
}

// Esc and a terminal that can no longer be read stay (status 1); Ctrl-C is
// an interrupt. Nothing is written, and the terminal is given back.
TEST(Pick, LeavesWithoutChoosing) {
  struct Case {
    std::string keys;
    int status;
  };
  const Case cases[] = {{"\x1b", 1}, {std::string(kDown) + "\x1b", 1}, {"", 1}, {"\x03", 130}};
  SimWorld world = MatchesWorld();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    world.consoleKeys = c.keys;
    const RunResult run = RunVtrail(world, {"--pick", "ab", "gh"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.screen.find("(still open)"), std::string::npos) << run.screen;
  }
}

// Typing narrows the list to the paths holding every word typed, A-Z
// either case; Backspace and Ctrl-U widen it again, and the first of the
// list is selected each time.
TEST(Pick, TypingNarrowsTheList) {
  struct Case {
    std::string keys;
    std::string output;
  };
  const Case cases[] = {
      {"ghost" + kEnter, "cd \\xab\\ghost"},
      {"GH2" + kEnter, "cd \\ab2\\gh2"},
      {"ab2 1" + kEnter, "cd \\ab2\\gh1"},
      {"gh1\x7f"
       "2" +
           kEnter,
       "cd \\ab2\\gh2"},
      {"xyz\x15" + kEnter, "cd \\abcdef\\ghijklm"},
      {"ab2" + std::string(kDown) + kEnter, "cd \\ab2\\gh2"},
      {std::string(kDown) + kDown + "a" + kEnter, "cd \\abcdef\\ghijklm"},
      // Enter on an empty list chooses nothing; the keys then run out.
      {"zzz" + kEnter, ""},
  };
  SimWorld world = MatchesWorld();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    world.consoleKeys = c.keys;
    const RunResult run = RunVtrail(world, {"--pick", "ab", "gh"});
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.output.empty() ? 1 : 0);
  }
}

// The screen: what was typed (the cursor behind it), the count, and a line
// per match, the selected one marked; the fragments highlighted where
// there is colour.
TEST(Pick, DrawsTheScreen) {
  SimWorld world = MatchesWorld();
  world.consoleKeys = std::string(kDown);
  RunResult run = RunVtrail(world, {"--pick", "ab", "gh"});
  EXPECT_EQ(run.screen,
            "> \n4 matches\n  C:\\abcdef\\ghijklm\n> C:\\ab2\\gh1\n  C:\\ab2\\gh2\n"
            "  C:\\xab\\ghost\ncursor 2");
  world.colours = true;
  world.consoleKeys = "gh2";
  run = RunVtrail(world, {"--pick", "ab", "gh"});
  EXPECT_EQ(run.screen, "> gh2\n1 of 4 matches\n*> C:\\[ab]2\\[gh]2\ncursor 5");
  // Three rows hold one match, which scrolls with the selection; a narrow
  // screen cuts each path in the middle (with '~' where names are not
  // UTF-8, as here).
  world.colours = false;
  world.consoleRows = 3;
  world.consoleColumns = 11;
  world.consoleKeys = std::string(kDown) + kDown;
  run = RunVtrail(world, {"--pick", "ab", "gh"});
  EXPECT_EQ(run.screen, "> \n4 matches\n> C:~b2\\gh2\ncursor 2");
}

// One match is still shown to be chosen; none at all is the plain
// command's miss, with no screen.
TEST(Pick, ShowsALoneMatchAndReportsNone) {
  SimWorld world = MatchesWorld();
  world.consoleKeys = "\x1b";
  RunResult run = RunVtrail(world, {"--pick", "ab", "ghost"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.screen, "> \n1 match\n> C:\\xab\\ghost\ncursor 2");
  CheckRun(world, {{"--pick", "zz"}, kMissing, "", 1});
  EXPECT_EQ(RunVtrail(world, {"--pick", "zz"}).screen, "");
  world.terminal = false;
  CheckRun(world, {{"--pick", "ab", "gh"}, "There is no terminal to pick on.\n\r", "", 1});
}

// With drives, the drive line stays on the console as the plain command
// leaves it; the picker goes on to the next drive.
TEST(Pick, GoesOnAcrossDrives) {
  SimWorld world = MatchesWorld();
  world.consoleKeys = "\x1b[F\r";  // End, Enter
  CheckRun(world, {{"--pick", "d:", "c:", "a", "gh"}, "searching D:", "C:\r\ncd \\xab\\ghost", 0});
  world.consoleKeys = "\x1b";
  CheckRun(world, {{"--pick", "d:", "c:", "a", "gh"}, "searching D:\n\r", "", 1});
}

}  // namespace
