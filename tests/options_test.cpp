// The options on the simulated Win32 host: what each prints, on which
// channel, with which status, in the one order of the search's matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sim_host.h"

namespace {

const std::string kMissing = kNotFound;

// Texts each followed by a NUL.
std::string NulEnded(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& text : texts) joined += text + '\0';
  return joined;
}

// C: lists, in this order, Xab (ghost), abcdef (foo, ghijklm), Program
// Files (Common Files), cab and AB2 (gh1, gh2); D: alpha (beta, ghx); E:
// gamma (zz9). Level 1 ranks abcdef and ab2 (position 1) before xab and
// cab, so the matches of "ab gh" on C:, in order, are \abcdef\ghijklm,
// \ab2\gh1, \ab2\gh2 and \xab\ghost.
SimWorld World() {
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

struct Case {
  std::vector<std::string> arguments;
  std::string console;
  std::string output;
  int status;
};

void Check(const SimWorld& world, const Case& c) {
  SCOPED_TRACE(testing::PrintToString(c.arguments));
  const RunResult run = RunVtrail(world, c.arguments);
  EXPECT_EQ(run.console, c.console);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.status, c.status);
}

TEST(Options, HelpAndVersionOnStandardOutput) {
  const RunResult help = RunVtrail(World(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console, "");
  for (const char* part : {"usage: v [OPTION...] [DRIVE:...] ABBREVIATION...\r\n", "--list",
                           "--null", "--nth N", "--pick", "--version", "--cycle", "--complete",
                           ". PREFIX/share/vtrail/v.sh", "v.zsh", "v.fish", "v.cmd", "man vtrail"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part;
  // Text mode, as every line the program writes there.
  EXPECT_EQ(help.output.find("\n"), help.output.find("\r\n") + 1);

  Check(World(), {{"--version"}, "", "vtrail 2.0 (simulated Win32)\r\n", 0});
  // Answered before anything else is looked at.
  Check(World(), {{"--version", "--bogus", "a/b"}, "", "vtrail 2.0 (simulated Win32)\r\n", 0});
}

TEST(Options, RefusedWithAMessage) {
  const std::string tail = "; vtrail --help lists the options\n\r";
  const Case cases[] = {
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
  };
  for (const auto& c : cases) Check(World(), c);
}

// -- ends the options; a single - is never special; options come first.
TEST(Options, OnlyLeadingDoubleDashArguments) {
  SimWorld world = World();
  world.volumes[0].rootEntries.push_back(Dir("--x"));
  world.volumes[0].rootEntries.push_back(Dir("-k5"));
  const Case cases[] = {
      {{"--", "--x"}, "", "cd \\--x", 0},
      // --long-paths goes with anything and only widens what Win32 takes.
      {{"--long-paths", "--", "--x"}, "", "cd \\--x", 0},
      {{"--long-paths", "--nth", "2", "ab", "gh"}, "", "cd \\ab2\\gh1", 0},
      {{"-k5"}, "", "cd \\-k5", 0},
      {{"ab", "--list"}, kMissing, "", 1},
  };
  for (const auto& c : cases) Check(world, c);
  // Nothing after --: no abbreviation, so the usage banner.
  const RunResult bare = RunVtrail(world, {"--"});
  EXPECT_NE(bare.console.find("vtrail 2.0: changing to"), std::string::npos);
  EXPECT_EQ(bare.status, 1);
}

TEST(Options, ListGivesEveryMatchInOrder) {
  const Case cases[] = {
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
  for (const auto& c : cases) Check(World(), c);
}

TEST(Options, NthIsTheScriptOfMatchN) {
  const Case cases[] = {
      {{"--nth", "1", "ab", "gh"}, "", "cd \\abcdef\\ghijklm", 0},
      {{"--nth", "2", "ab", "gh"}, "", "cd \\ab2\\gh1", 0},
      {{"--nth", "4", "ab", "gh"}, "", "cd \\xab\\ghost", 0},
      {{"--nth", "5", "ab", "gh"}, kMissing, "", 1},
      {{"--nth", "2", "d:", "c:", "a", "gh"}, "searching D:, C:", "C:\r\ncd \\abcdef\\ghijklm", 0},
      {{"--nth", "2", "d:", "d:", "al", "gh"}, "searching D:, D:\n\r" + kMissing, "", 1},
  };
  for (const auto& c : cases) Check(World(), c);
  // --nth 1 is the plain command, byte for byte.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"ab", "gh"}, {"d:", "e:", "am", "zz"}, {"zz"}, {"pro", "com"}, {}}) {
    std::vector<std::string> nth = {"--nth", "1"};
    nth.insert(nth.end(), arguments.begin(), arguments.end());
    const RunResult plain = RunVtrail(World(), arguments);
    const RunResult first = RunVtrail(World(), nth);
    EXPECT_EQ(first.console, plain.console);
    EXPECT_EQ(first.output, plain.output);
    EXPECT_EQ(first.status, plain.status);
  }
}

// The state line, then the script of the next match; the wrapper hands the
// state back on the next run.
struct Cycled {
  std::string state;
  std::string script;
  int status;
};

Cycled Cycle(SimWorld world, const std::string& state, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--cycle", state});
  const RunResult run = RunVtrail(world, arguments);
  Cycled cycled{"", run.output, run.status};
  if (run.output.rfind("rem ", 0) == 0) {
    const std::size_t end = run.output.find("\r\n");
    cycled.state = run.output.substr(4, end - 4);
    cycled.script = run.output.substr(end + 2);
  }
  return cycled;
}

TEST(Options, CycleGoesRoundTheMatches) {
  SimWorld world = World();
  const std::vector<std::string> arguments = {"ab", "gh"};
  Cycled run = Cycle(world, "", arguments);
  EXPECT_EQ(run.script, "cd \\abcdef\\ghijklm");
  const char* const after[] = {"cd \\ab2\\gh1", "cd \\ab2\\gh2", "cd \\xab\\ghost",
                               "cd \\abcdef\\ghijklm", "cd \\ab2\\gh1"};
  const char* const landed[] = {"\\abcdef\\ghijklm", "\\ab2\\gh1", "\\ab2\\gh2", "\\xab\\ghost",
                                "\\abcdef\\ghijklm"};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // Typed again where the run before led.
    world.currentDirectory = landed[k];
    run = Cycle(world, run.state, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.script, after[k]);
  }
  // From anywhere else, or with other arguments: match 1 again.
  world.currentDirectory = "\\cab";
  EXPECT_EQ(Cycle(world, run.state, arguments).script, "cd \\abcdef\\ghijklm");
  world.currentDirectory = "\\xab\\ghost";
  EXPECT_EQ(Cycle(world, run.state, {"ab", "g"}).script, "cd \\abcdef\\ghijklm");
  // A state that is not one: match 1.
  EXPECT_EQ(Cycle(world, "zz", arguments).script, "cd \\abcdef\\ghijklm");
  EXPECT_EQ(Cycle(world, "31", arguments).script, "cd \\abcdef\\ghijklm");
}

// A start-here search goes on from the directory the first one started in.
TEST(Options, CycleStartsHereWhereTheFirstRunStarted) {
  SimWorld world = World();
  world.volumes[0].rootEntries.push_back(Dir("top", {Dir("sub1"), Dir("sub2"), Dir("xsub")}));
  world.currentDirectory = "\\top";
  Cycled run = Cycle(world, "", {".sub"});
  EXPECT_EQ(run.script, "cd \\top\\sub1");
  world.currentDirectory = "\\top\\sub1";
  run = Cycle(world, run.state, {".sub"});
  EXPECT_EQ(run.script, "cd \\top\\sub2");
  world.currentDirectory = "\\top\\sub2";
  run = Cycle(world, run.state, {".sub"});
  EXPECT_EQ(run.script, "cd \\top\\xsub");
  world.currentDirectory = "\\top\\xsub";
  EXPECT_EQ(Cycle(world, run.state, {".sub"}).script, "cd \\top\\sub1");
}

TEST(Options, CycleKeepsThePlainTextsOnAMiss) {
  const RunResult run = RunVtrail(World(), {"--cycle", "", "d:", "zz"});
  EXPECT_EQ(run.console, "searching D:\n\r" + kMissing);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 1);
}

TEST(Options, CompleteGivesTheNamesOfTheLastLevel) {
  const Case cases[] = {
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
      // Silent: no drive progress, no message.
      {{"--complete", "d:", "zz"}, "", "", 1},
      {{"--complete", "a/b"}, "", "", 1},
  };
  SimWorld world = World();
  for (const auto& c : cases) {
    world.currentDirectory = c.arguments.size() == 2 && c.arguments[1] == ".gh" ? "\\abcdef" : "\\";
    Check(world, c);
  }
}

TEST(Options, CompleteStopsAtFifty) {
  SimWorld world = World();
  std::vector<SimEntry> many;
  for (int i = 0; i < 80; ++i) many.push_back(Dir("n" + std::to_string(i)));
  world.volumes[0].rootEntries = {Dir("wide", many)};
  const RunResult run = RunVtrail(world, {"--complete", "wide", "n"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\0'), 50);
}

TEST(Options, PickTakesTheChosenMatch) {
  SimWorld world = World();
  const std::string shown =
      "1  C:\\abcdef\\ghijklm\n\r2  C:\\ab2\\gh1\n\r3  C:\\ab2\\gh2\n\r4  C:\\xab\\ghost\n\r";
  const std::string ask = "choose by key; Esc or q: stay here ";
  world.consoleKeys = "2";
  Check(world, {{"--pick", "ab", "gh"}, shown + ask + "2\n\r", "cd \\ab2\\gh1", 0});
  // A key that chooses nothing is passed over.
  world.consoleKeys = "x94";
  Check(world, {{"--pick", "ab", "gh"}, shown + ask + "4\n\r", "cd \\xab\\ghost", 0});
  for (const char* leave : {"q", "\x1b", "\x03", ""}) {
    world.consoleKeys = leave;
    Check(world, {{"--pick", "ab", "gh"}, shown + ask + "\n\r", "", 1});
  }
  world.consoleKeys = "1";
  Check(world, {{"--pick", "zz"}, kMissing, "", 1});
}

// A screen of three lines holds two matches; space shows the next two.
TEST(Options, PickShowsOneScreenAtATime) {
  SimWorld world = World();
  world.consoleRows = 3;
  world.consoleKeys = " 2";
  Check(world,
        {{"--pick", "d:", "c:", "ab", "gh"},
         "searching D:, C:\n\r"
         "1  C:\\abcdef\\ghijklm\n\r2  C:\\ab2\\gh1\n\rchoose by key; space: more; Esc or q: "
         "stay here \n\r"
         "1  C:\\ab2\\gh2\n\r2  C:\\xab\\ghost\n\rchoose by key; Esc or q: stay here 2\n\r",
         "C:\r\ncd \\xab\\ghost",
         0});
}

// The ranking of equal candidates keeps the platform's listing order on
// Win32: the first listed of two equal names wins.
TEST(Options, Win32KeepsItsListingOrder) {
  SimWorld world;
  world.volumes = {{'C', {Dir("project2"), Dir("project1")}}};
  Check(world, {{"proj"}, "", "cd \\project2", 0});
  Check(world, {{"--list", "proj"}, "", "C:\\project2\r\nC:\\project1\r\n", 0});
}

}  // namespace
