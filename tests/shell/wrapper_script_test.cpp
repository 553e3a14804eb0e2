// The v wrappers in the real shells, run as scripts: sourced as a start-up
// file would, against real directory trees whose names try every way of
// becoming code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/shell/shells.h"
#include "tests/support/text.h"

namespace {

class WrapperScriptTest : public ShellFixture {};

INSTANTIATE_TEST_SUITE_P(Shells, WrapperScriptTest, ::testing::ValuesIn(kShells), ShellName);

TEST_P(WrapperScriptTest, ReachesEveryHostileNameExactly) {
  // Each name is found below the start-here directory, and then once more
  // from inside the first one, where the current directory the program
  // reads holds the name too.
  for (const char* locale : {"C.UTF-8", "C"}) {
    for (const Hostile& h : kHostileNames) {
      SCOPED_TRACE(std::string(h.label) + " in " + locale);
      const std::string target = root_ + "/" + h.label + "/" + h.name + "/" + h.name;
      const ScriptRun run =
          RunScript(Scripts().hostile, {std::string(".") + h.label}, Environment(locale));
      if (!Holds(GetParam(), h.name, locale)) {
        EXPECT_EQ(run.status, "1");
        EXPECT_EQ(run.pwd, root_);
        EXPECT_EQ(run.child.errors, std::string(kCannotHold) + kCannotHold);
        continue;
      }
      EXPECT_EQ(run.status, "0");
      EXPECT_EQ(run.pwd, target);
      EXPECT_EQ(ReadFile(out_ + "/status-inside"), "0");
      EXPECT_EQ(ReadFile(out_ + "/pwd-inside"), target);
      EXPECT_EQ(run.child.output, "");
      EXPECT_EQ(run.child.errors, "");
      EXPECT_EQ(run.child.status, 0);
    }
  }
  ExpectNothingRan();
}

TEST_P(WrapperScriptTest, ReachesRandomNamesExactly) {
  // Random names, weighted towards the bytes that mean something to a
  // shell. The seed is printed on failure; VTRAIL_TEST_SEED repeats a run.
  const unsigned seed = TestSeed();
  SCOPED_TRACE("VTRAIL_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string special = "'\"\\$`;&|<>(){}[]*?!#~%^=\n\t -.\x1b\x7f";
  std::vector<std::string> labels, targets;
  for (int i = 0; i < 40; ++i) {
    const std::string name = RandomName(random, special, 24);
    const std::string label = "r" + std::to_string(10 + i);
    ASSERT_TRUE(MakeDirectories(root_ + "/" + label + "/" + name));
    labels.push_back("." + label);
    targets.push_back(Holds(GetParam(), name, "C.UTF-8") ? root_ + "/" + label + "/" + name
                                                         : "failed 1");
  }
  const ScriptRun run = RunScript(Scripts().random, labels, Environment());
  EXPECT_EQ(run.child.status, 0) << run.child.errors;
  std::string expected, errors;
  for (const std::string& target : targets) {
    expected += target + '\0';
    if (target == "failed 1") errors += kCannotHold;
  }
  EXPECT_EQ(run.child.errors, errors);
  EXPECT_EQ(ReadFile(out_ + "/landed"), expected);
  ExpectNothingRan();
}

TEST_P(WrapperScriptTest, ConsoleTextGoesToTheTerminalNeverToTheScript) {
  // Without a terminal the program writes its console text to standard
  // error; v's own standard output stays empty.
  ScriptRun run = RunV(root_, {".zzz"});
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.pwd, root_);
  EXPECT_EQ(run.child.errors, kNotFound);
  EXPECT_EQ(run.child.output, "");

  run = RunV(root_, {});
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.pwd, root_);
  EXPECT_NE(run.child.errors.find(kBannerLine3), std::string::npos) << run.child.errors;
  EXPECT_EQ(run.child.output, "");

  // Without a terminal, the text follows v's standard error where the
  // user sends it.
  std::vector<std::string> environment = Environment();
  environment.push_back("START=" + root_);
  run = RunScript(Scripts().errorsToFile, {}, environment);
  EXPECT_EQ(ReadFile(out_ + "/err"), kNotFound);
  EXPECT_EQ(run.child.errors, "");
  EXPECT_EQ(run.child.output, "");

  run = RunV(root_, {"a/b"});
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.child.errors, "Use blank instead of backslash or slash!\n");
  EXPECT_EQ(run.child.output, "");
}

TEST_P(WrapperScriptTest, SearchesDriveX) {
  if (!driveSkipReason.empty()) GTEST_SKIP() << driveSkipReason;
  ScriptRun run = RunV(root_, {"x:", "alpha", "beta"});
  EXPECT_EQ(run.status, "0");
  EXPECT_EQ(run.pwd, kDriveTarget);
  // The line is closed, so that the shell's prompt starts a line of its own.
  EXPECT_EQ(run.child.errors, "searching X:\n");
  EXPECT_EQ(run.child.output, "");

  // Y: has no directory: announced, then not found.
  run = RunV(root_, {"y:", "x:", "alpha", "zeta"});
  EXPECT_EQ(run.status, "0");
  EXPECT_EQ(run.pwd, "/mnt/x/alpha/zeta");
  EXPECT_EQ(run.child.errors, "searching Y:, X:\n");

  run = RunV(root_, {"x:", "alpha", "nothing"});
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.pwd, root_);
  EXPECT_EQ(run.child.errors, std::string("searching X:\n") + kNotFound);
  EXPECT_EQ(run.child.output, "");
}

TEST_P(WrapperScriptTest, PassesArgumentsThroughUnchanged) {
  const std::vector<std::string> arguments = {"a b", "*",    "?",     "#", "-x", "",  "--",
                                              "-",   "a\nb", "$HOME", "'", "\\", "x:"};
  const ScriptRun run = RunV(
      root_, arguments,
      {"VTRAIL=" + FakeProgram(), "FAKE_STATUS=0", "FAKE_OUTPUT=cd '" + root_ + "/plain/target'"});
  // After the cycling state (none yet), the user's arguments exactly.
  std::string expected = std::string("--cycle") + '\0' + '\0';
  for (const std::string& argument : arguments) expected += argument + '\0';
  EXPECT_EQ(ReadFile(out_ + "/args"), expected);
  EXPECT_EQ(run.status, "0");
  EXPECT_EQ(run.pwd, root_ + "/plain/target");
}

TEST_P(WrapperScriptTest, PassesTheExitStatusThrough) {
  struct Case {
    const char* status;
    const char* output;
  };
  const std::string target = "cd '" + root_ + "/plain/target'";
  const Case cases[] = {{"1", ""}, {"7", ""}, {"3", target.c_str()}, {"0", target.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("status ") + c.status);
    const ScriptRun run = RunV(root_, {"ab"},
                               {"VTRAIL=" + FakeProgram(), std::string("FAKE_STATUS=") + c.status,
                                std::string("FAKE_OUTPUT=") + c.output});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.pwd, std::string(c.status) == "0" ? root_ + "/plain/target" : root_);
  }
}

TEST_P(WrapperScriptTest, RefusesAnyOtherScript) {
  const std::string target = root_ + "/plain/target";
  const std::string scripts[] = {
      "",
      "cd " + target,
      "cd 'plain'",
      "cd '" + target + "'; touch pwned; echo '",
      "cd '" + target + "'$(touch pwned)'",
      "cd '" + target + "'`touch pwned`'",
      "cd '" + target + "'\\''",
      "cd '" + target + "''",
      "cd '" + target + "' '" + target + "'",
      "cd '" + target + "'\ntouch pwned\n'",
      "cd \"" + target + "\"",
      " cd '" + target + "'",
      "echo '" + target + "'",
      "touch pwned",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    const ScriptRun run =
        RunV(root_, {"ab"}, {"VTRAIL=" + FakeProgram(), "FAKE_STATUS=0", "FAKE_OUTPUT=" + script});
    EXPECT_EQ(run.status, "1");
    EXPECT_EQ(run.pwd, root_);
    EXPECT_NE(run.child.errors.find("v: "), std::string::npos) << run.child.errors;
    EXPECT_EQ(run.child.output, "");
  }
  ExpectNothingRan();
}

TEST_P(WrapperScriptTest, FindsVtrailInPathUnlessVtrailIsSet) {
  const std::string bin = scratch_.path() + "/bin";
  ASSERT_TRUE(MakeDirectories(bin));
  ASSERT_EQ(symlink(kProgram.c_str(), (bin + "/vtrail").c_str()), 0);
  const char* path = std::getenv("PATH");
  const std::string inPath = "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin");
  for (const char* setting : {"VTRAIL=", "UNSET"}) {
    SCOPED_TRACE(setting);
    std::vector<std::string> environment;
    for (std::string& variable : Environment())
      if (variable.rfind("VTRAIL=", 0) != 0 && variable.rfind("PATH=", 0) != 0)
        environment.push_back(variable);
    environment.push_back(inPath);
    if (std::string(setting) != "UNSET") environment.push_back(setting);
    environment.push_back("START=" + root_);
    const ScriptRun run = RunScript(Scripts().plainTarget, {}, environment);
    EXPECT_EQ(run.pwd, root_ + "/plain/target") << run.child.errors;
  }
}

TEST_P(WrapperScriptTest, UsesTheBuiltinCdNotTheUsers) {
  // The user's own cd (a function, and in the sh family an alias too),
  // defined before the wrapper is sourced, is not what v calls.
  std::vector<std::string> environment = Environment();
  environment.push_back("START=" + root_);
  const ScriptRun run = RunScript(Scripts().ownCd, {".h01", "#", "#"}, environment);
  EXPECT_EQ(run.status, "0") << run.child.errors;
  EXPECT_EQ(run.pwd, root_ + "/h01/it's/it's");
  EXPECT_FALSE(FileExists(out_ + "/hijacked"));
  EXPECT_FALSE(FileExists(out_ + "/aliased"));
}

TEST_P(WrapperScriptTest, CdDashReturnsAfterV) {
  std::vector<std::string> environment = Environment();
  const std::string start = root_ + "/h11/a\ntouch pwned";
  environment.push_back("START=" + start);
  const ScriptRun run = RunScript(Scripts().cdDash, {".#"}, environment);
  EXPECT_EQ(run.child.status, 0) << run.child.errors;
  EXPECT_EQ(ReadFile(out_ + "/oldpwd"), start);
  EXPECT_EQ(run.pwd, start);
}

// Typed again in the directory it led to, v goes to the next match, and
// after the last back to the first; a start-here search goes on from the
// directory the first one started in. From anywhere else, or with other
// arguments, it starts at the first match again. The names need quoting.
TEST_P(WrapperScriptTest, CyclesThroughTheMatches) {
  for (const char* dir : {"cyc/it's 1", "cyc/it's 2", "cyc/x it's", "cyc/other"})
    ASSERT_TRUE(MakeDirectories(root_ + "/" + dir));
  const ScriptRun run = RunScript(Scripts().cycle, {}, Environment());
  EXPECT_EQ(run.child.status, 0) << run.child.errors;
  const std::string cyc = root_ + "/cyc/";
  EXPECT_EQ(run.child.output, cyc + "it's 1\n" + cyc + "it's 2\n" + cyc + "x it's\n" + cyc +
                                  "it's 1\n" + cyc + "it's 2\n" + cyc + "it's 1\n" + cyc +
                                  "it's 2\n" + cyc + "x it's\n");
  EXPECT_EQ(run.child.errors, "");
}

// --help, --version and --list print what the program prints; the output
// is never taken for a script, and the directory stays.
TEST_P(WrapperScriptTest, PassesPrintingOptionsThrough) {
  ASSERT_TRUE(MakeDirectories(root_ + "/cyc/c1"));
  ASSERT_TRUE(MakeDirectories(root_ + "/cyc/c2"));
  const ScriptRun run = RunScript(Scripts().printing, {}, Environment());
  const std::string cyc = root_ + "/cyc/";
  EXPECT_EQ(ReadFile(out_ + "/list"), cyc + "c1\n" + cyc + "c2\n");
  EXPECT_EQ(ReadFile(out_ + "/null"), cyc + "c1" + '\0' + cyc + "c2" + '\0');
  EXPECT_EQ(ReadFile(out_ + "/version").rfind("vtrail 2.0 (", 0), 0u);
  EXPECT_NE(ReadFile(out_ + "/help").find("--list"), std::string::npos);
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.child.errors, kNotFound);
  EXPECT_EQ(run.pwd, root_ + "/cyc");
}

TEST_P(WrapperScriptTest, LeavesNoTraceInTheShell) {
  const Shell& shell = GetParam();
  // Variables the wrappers use inside, set globally beforehand: each keeps
  // its value.
  const std::string sentinels = "script code dir quoted unblocked program previous vtrail_dir";
  const std::string script = Filled(
      Scripts().noTrace,
      {{"SENTINELS", sentinels}, {"STRICT", shell.strictOptions}, {"SNAPSHOT", shell.snapshot}});
  const ScriptRun run = RunScript(script, {}, Environment());
  EXPECT_EQ(run.child.status, 0) << run.child.errors;
  EXPECT_EQ(run.pwd, root_ + "/h01/it's/it's");
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.child.errors, kNotFound);  // no warning either (zsh: warnCreateGlobal)
  // The one variable v keeps: the state of its cycling, from the landing on.
  const std::string kept = "__vtrail_cycle";
  auto without = [&](std::string snapshot, bool expectKept) {
    const std::size_t at = ("\n" + snapshot).find("\n" + kept + "\n");
    EXPECT_EQ(at != std::string::npos, expectKept) << snapshot;
    if (at != std::string::npos) snapshot.erase(at, kept.size() + 1);
    return snapshot;
  };
  const std::string before = without(ReadFile(out_ + "/before"), false);
  EXPECT_NE(before, "");
  EXPECT_EQ(without(ReadFile(out_ + "/after-landing"), true), before);
  EXPECT_EQ(without(ReadFile(out_ + "/after-failing"), true), before);
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "sentinel\n";
  EXPECT_EQ(ReadFile(out_ + "/sentinels"), expected);
}

}  // namespace
