// The whole command on the simulated Win32 host: console bytes, standard
// output bytes and exit status for each command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sim_host.h"

namespace {

// Console text for a command turned away before any search: no arguments, drive arguments alone,
// or a drive followed only by a separator. Each line ends in "\n\r", and such runs write no output
// and exit with status 1.
const char kBanner[] =
    "vtrail, the directory changer by abbreviation, by the vtrail developers\n\r"
    "help: vtrail --help, man vtrail; guides: share/doc/vtrail or beside vtrail.exe\n\r"
    "vtrail 2.0: changing to \\abcdef\\ghijklm enter:  v ab gh  or  v a jkl\n\r"
    "see v_englsh.txt or v_german.txt !\n\r";
// Console text for any argument that holds a slash or backslash, a lone "/?" included, unless it
// is a drive with a separator alone, which gets the banner instead.
const char kSeparator[] = "Use blank instead of backslash or slash!\n\r";

// Drive C: at its root lists the file ab.txt and the directories Xab,
// abcdef, Program Files and cab; D: holds alpha\beta, E: gamma\zz9.
SimWorld WorkedWorld() {
  SimWorld world;
  // Volume order matters: the tests below index C as 0, D as 1 and E as 2 when they add entries.
  world.volumes = {
      {'C',
       {File("ab.txt"), Dir("Xab", {Dir("ghost")}), Dir("abcdef", {Dir("foo"), Dir("ghijklm")}),
        Dir("Program Files", {Dir("Common Files")}), Dir("cab")}},
      {'D', {Dir("alpha", {Dir("beta")})}},
      {'E', {Dir("gamma", {Dir("zz9")})}},
  };
  return world;
}

// Takes the world by value, so each case changes the current directory of its own copy and
// WorkedWorld stays as it was.
SimWorld InDirectory(SimWorld world, std::string directory) {
  world.currentDirectory = std::move(directory);
  return world;
}

// One run's expectation: console is what the user sees, output is the command text on standard
// output, such as "E:\r\ncd \\gamma\\zz9" when the target lies on another drive.
struct Case {
  const char* title;
  SimWorld world;
  std::vector<std::string> arguments;
  std::string console;
  std::string output;
  int status;
};

// SCOPED_TRACE puts the case title on any failure, so one loop can check many cases.
void Check(const Case& c) {
  SCOPED_TRACE(c.title);
  const RunResult run = RunVtrail(c.world, c.arguments);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.console, c.console);
  EXPECT_EQ(run.output, c.output);
}

TEST(WorkedRuns, ByteForByte) {
  // Copied into a std::string so cases can append it to a string literal with +.
  const std::string notFound = kNotFound;
  const Case cases[] = {
      {"ranked by position", WorkedWorld(), {"ab", "gh"}, "", "cd \\abcdef\\ghijklm", 0},
      {"backtracks to xab", WorkedWorld(), {"ab", "gho"}, "", "cd \\xab\\ghost", 0},
      {"quotes a blank",
       WorkedWorld(),
       {"pro", "COM"},
       "",
       "cd \"\\program files\\common files\"",
       0},
      {"two drives, nothing",
       WorkedWorld(),
       {"d:", "e:", "zz"},
       "searching D:, E:\n\r" + notFound,
       "",
       1},
      {"found on the second drive",
       WorkedWorld(),
       {"d:", "e:", "am", "zz"},
       "searching D:, E:",
       "E:\r\ncd \\gamma\\zz9",
       0},
      {"wildcard level", WorkedWorld(), {"#", "ghi"}, "", "cd \\abcdef\\ghijklm", 0},
      {"start here",
       InDirectory(WorkedWorld(), "\\abcdef"),
       {".gh"},
       "",
       "cd \\abcdef\\ghijklm",
       0},
      {"start here drops drives",
       InDirectory(WorkedWorld(), "\\abcdef"),
       {"d:", ".gh"},
       "",
       "cd \\abcdef\\ghijklm",
       0},
  };
  for (const auto& c : cases) Check(c);
}

TEST(CommandLine, TurnedAway) {
  const Case cases[] = {
      {"no arguments", WorkedWorld(), {}, kBanner, "", 1},
      {"drives only", WorkedWorld(), {"d:", "e:"}, kBanner, "", 1},
      {"drive with separator alone", WorkedWorld(), {"d:\\"}, kBanner, "", 1},
      {"drive with separator, then abbreviation", WorkedWorld(), {"d:\\", "ab"}, kSeparator, "", 1},
      {"slash", WorkedWorld(), {"ab/cd"}, kSeparator, "", 1},
      {"backslash in a later argument", WorkedWorld(), {"ab", "a\\b"}, kSeparator, "", 1},
      {"lone /?", WorkedWorld(), {"/?"}, kSeparator, "", 1},
      {"start here with a separator", WorkedWorld(), {".\\x"}, kSeparator, "", 1},
  };
  for (const auto& c : cases) Check(c);
}

TEST(CommandLine, DriveArguments) {
  const std::string notFound = kNotFound;
  SimWorld world = WorkedWorld();
  // D: gains ab\xe:y, so an "e:" after the first abbreviation matches xe:y, and the colon in that
  // name makes the output quoted.
  world.volumes[1].rootEntries.push_back(Dir("ab", {Dir("xe:y")}));
  const Case cases[] = {
      {"a drive after the first abbreviation is an abbreviation",
       world,
       {"d:", "ab", "e:"},
       "searching D:",
       "D:\r\ncd \"\\ab\\xe:y\"",
       0},
      {"letters upper-cased from 0x61 on",
       world,
       {"z:", "{:", "1:", "ab"},
       "searching Z:, [:, 1:\n\r" + notFound,
       "",
       1},
      {"a byte from 128 up stays", world, {"\xe4:", "ab"}, "searching \xe4:\n\r" + notFound, "", 1},
      {"a one-character argument is an abbreviation", world, {"a"}, "", "cd \\abcdef", 0},
      {"lower-case drive letter", world, {"e:", "zz"}, "searching E:\n\r" + notFound, "", 1},
  };
  for (const auto& c : cases) Check(c);
}

TEST(CommandLine, SameDriveTwiceIsSearchedTwice) {
  const RunResult run = RunVtrail(WorkedWorld(), {"d:", "d:", "zz"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, std::string("searching D:, D:\n\r") + kNotFound);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.listings, (std::vector<std::string>{"D:\\", "D:\\"}));
}

TEST(CommandLine, StartHere) {
  SimWorld world = WorkedWorld();
  // Reached only by "..ab": once the leading start-here dot is taken off, the abbreviation left is
  // ".ab".
  world.volumes[0].rootEntries.push_back(Dir("v.abc"));
  // Entry 2 of C: is abcdef; the deep Abc\De\xx\yy chain shows that a start-here path keeps the
  // case its directories report.
  world.volumes[0].rootEntries[2].children.push_back(
      Dir("Abc", {Dir("De", {Dir("xx", {Dir("yy")})})}));
  // A lone "." matches every subdirectory, so the first one listed under abcdef, foo, is the
  // expected target.
  const Case cases[] = {
      {"a lone dot: every subdirectory, the first listed wins",
       InDirectory(world, "\\abcdef"),
       {"."},
       "",
       "cd \\abcdef\\foo",
       0},
      {"empty abbreviation from the root", world, {""}, "", "cd \\xab", 0},
      {"double dot: the abbreviation is .ab",
       InDirectory(world, "\\"),
       {"..ab"},
       "",
       "cd \\v.abc",
       0},
      {"only the first abbreviation carries the marker", world, {"ab", ".cd"}, kNotFound, "", 1},
      {"two levels deep keeps the reported case",
       InDirectory(world, "\\abcdef\\Abc\\De"),
       {".x", "y"},
       "",
       "cd \\abcdef\\Abc\\De\\xx\\yy",
       0},
      {"at the root: one separator in front",
       InDirectory(world, "\\"),
       {".ram", "on"},
       "",
       "cd \"\\program files\\common files\"",
       0},
  };
  for (const auto& c : cases) Check(c);
}

}  // namespace
