// Cycling: the state a run hands the wrapper, and the whole command going
// round the matches on the simulated Win32 host.
#include "invocation/cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/matches_world.h"
#include "tests/support/sim_host.h"

namespace {

// The state round trips whatever its start directory holds: every byte
// but NUL, which no path can hold.
TEST(CycleState, RoundTrips) {
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  const CycleState states[] = {
      {PathHash("C:\\abcdef\\ghijklm"), "C:\\", 1, ArgumentsHash({"ab", "gh"})},
      {PathHash("/tmp/it's here"), "/tmp", 18446744073709551615u, ArgumentsHash({"", "#", ""})},
      {0, everyByte, 2, UINT64_MAX},
      {UINT64_MAX, "", 7, 0},
  };
  for (const CycleState& state : states) {
    const std::string text = EncodeCycleState(state);
    // One word of hexadecimal digits, which no shell reads as anything else.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    CycleState decoded;
    ASSERT_TRUE(DecodeCycleState(text.c_str(), &decoded)) << text;
    EXPECT_EQ(decoded.landed, state.landed);
    EXPECT_EQ(decoded.start, state.start);
    EXPECT_EQ(decoded.match, state.match);
    EXPECT_EQ(decoded.arguments, state.arguments);
  }
}

// The command line is compared whole, argument by argument; a path as the
// platform compares it (the simulated Win32 host: case-blind for A to Z).
TEST(CycleState, HashesTellCommandLinesAndPathsApart) {
  EXPECT_NE(ArgumentsHash({"a b"}), ArgumentsHash({"a", "b"}));
  EXPECT_NE(ArgumentsHash({"ab", ""}), ArgumentsHash({"ab"}));
  EXPECT_NE(ArgumentsHash({}), ArgumentsHash({""}));
  EXPECT_EQ(ArgumentsHash({"x", "y"}), ArgumentsHash({"x", "y"}));
  EXPECT_EQ(PathHash("C:\\Program Files"), PathHash("c:\\program files"));
  EXPECT_NE(PathHash("C:\\\xc4"), PathHash("C:\\\xe4"));
}

// Whatever a wrapper hands back that is not a state of this program is no
// state: the search then starts at match 1.
TEST(CycleState, HostileInputIsNoState) {
  const std::string good = EncodeCycleState({1, "\\", 3, 2});
  // Plain fields, NULs between them, hex-encoded as the program writes them.
  const auto encoded = [](const std::vector<std::string>& fields) {
    std::string plain = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) plain += '\0' + fields[i];
    std::string text;
    for (const char c : plain) {
      const char* digits = "0123456789abcdef";
      text += digits[static_cast<unsigned char>(c) >> 4];
      text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
  };
  const std::string one = "0000000000000001", two = "0000000000000002";
  ASSERT_EQ(encoded({"2", "\\", "3", one, two}), good);
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),                         // odd length
      "zz" + good.substr(2),                                   // not hexadecimal
      encoded({"1", "\\x", "\\", "3", "ab"}),                  // the unbounded version 1
      encoded({"2", "\\", "3", one}),                          // too few fields
      encoded({"2", "\\", "3", one, two, "x"}),                // too many
      encoded({"2", "\\", "0", one, two}),                     // match 0
      encoded({"2", "\\", "", one, two}),                      // no number
      encoded({"2", "\\", "-1", one, two}),                    // not a number
      encoded({"2", "\\", "18446744073709551616", one, two}),  // past 64 bits
      encoded({"2", "\\", "3", "1", two}),                     // a hash too short
      encoded({"2", "\\", "3", one, "000000000000000g"}),      // not hexadecimal
  };
  for (const std::string& text : cases) {
    CycleState decoded;
    EXPECT_FALSE(DecodeCycleState(text.c_str(), &decoded)) << text;
  }
  // Upper-case digits are not what the program writes.
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CycleState decoded;
  EXPECT_FALSE(DecodeCycleState(upper.c_str(), &decoded));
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

TEST(Cycle, GoesRoundTheMatches) {
  SimWorld world = MatchesWorld();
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
TEST(Cycle, StartsHereWhereTheFirstRunStarted) {
  SimWorld world = MatchesWorld();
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

// A match chosen by --nth or --pick is where the plain command typed again
// there goes on from: the match after it.
TEST(Cycle, GoesOnFromAMatchChosenByNumberOrPick) {
  SimWorld world = MatchesWorld();
  const std::vector<std::string> arguments = {"ab", "gh"};
  std::vector<std::string> nth = {"--nth", "2"};
  nth.insert(nth.end(), arguments.begin(), arguments.end());
  Cycled run = Cycle(world, "", nth);
  EXPECT_EQ(run.script, "cd \\ab2\\gh1");
  ASSERT_FALSE(run.state.empty());
  world.currentDirectory = "\\ab2\\gh1";
  EXPECT_EQ(Cycle(world, run.state, arguments).script, "cd \\ab2\\gh2");
  // Asked for by number, a match is that match, wherever the last run led.
  EXPECT_EQ(Cycle(world, run.state, nth).script, "cd \\ab2\\gh1");

  world.consoleKeys = "\x1b[B\x1b[B\r";  // Down, Down, Enter
  run = Cycle(world, "", {"--pick", "ab", "gh"});
  EXPECT_EQ(run.script, "cd \\ab2\\gh2");
  world.currentDirectory = "\\ab2\\gh2";
  EXPECT_EQ(Cycle(world, run.state, arguments).script, "cd \\xab\\ghost");

  // Fewer matches than asked for: how many there are, as without cycling.
  const RunResult few = RunVtrail(MatchesWorld(), {"--cycle", "", "--nth", "9", "ab", "gh"});
  const RunResult plain = RunVtrail(MatchesWorld(), {"--nth", "9", "ab", "gh"});
  EXPECT_EQ(few.console, plain.console);
  EXPECT_NE(few.console.find("4"), std::string::npos) << few.console;
  EXPECT_EQ(few.output, "");
  EXPECT_EQ(few.status, 1);
}

TEST(Cycle, KeepsThePlainTextsOnAMiss) {
  const RunResult run = RunVtrail(MatchesWorld(), {"--cycle", "", "d:", "zz"});
  EXPECT_EQ(run.console, "searching D:\n\r" + kMissing);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 1);
}

// However long the command line, the state stays small: 40,000 drive
// arguments give a state of a few dozen digits, and cycling goes on.
TEST(Cycle, TheStateStaysSmall) {
  SimWorld world = MatchesWorld();
  std::vector<std::string> arguments(40000, "e:");
  arguments.insert(arguments.end(), {"c:", "ab", "gh"});
  Cycled run = Cycle(world, "", arguments);
  EXPECT_EQ(run.script, "C:\r\ncd \\abcdef\\ghijklm");
  EXPECT_LT(run.state.size(), 200u) << run.state.size();
  world.currentDirectory = "\\abcdef\\ghijklm";
  EXPECT_EQ(Cycle(world, run.state, arguments).script, "C:\r\ncd \\ab2\\gh1");
}

}  // namespace
