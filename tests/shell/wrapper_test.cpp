// The v wrappers in the real shells: sourced as a start-up file would, run
// non-interactively and in an interactive session under tmux, against real
// directory trees whose names try every way of becoming code.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/text.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kSourceDirectory = VTRAIL_SOURCE_DIR;
const std::string kProgram = VTRAIL_PROGRAM;

const char kNotFound[] = "Sorry, similar directory names not found.\n\r";
const char kBannerLine3[] =
    "vtrail 2.0: changing to \\abcdef\\ghijklm enter:  v ab gh  or  v a jkl";

enum class Flavour { kSh, kFish };

struct Shell {
  const char* name;
  const char* wrapper;  // under shell/
  Flavour flavour;
  // The command that runs a script given as the next argument; for the sh
  // family the argument after the script is $0.
  std::vector<std::string> scriptCommand;
  std::vector<std::string> interactiveCommand;
  const char* startupFile;  // under HOME
  // Prints the names of the shell's variables and its options.
  const char* snapshot;
  // Options a careful user may have on, and a careless wrapper trip over.
  const char* strictOptions;
  // Keeps names as text in its locale, so that a name that is not text
  // there cannot be held at all: v says so and stays.
  bool textOnly = false;
};

const Shell kShells[] = {
    {"bash",
     "v.bash",
     Flavour::kSh,
     {"bash", "--norc", "--noprofile", "-c"},
     {"bash", "--noprofile", "-i"},
     ".bashrc",
     "compgen -v; set -o; shopt -p",
     "set -euo pipefail; shopt -s failglob nullglob extglob nocasematch; IFS=x"},
    {"dash",
     "v.sh",
     Flavour::kSh,
     {"dash", "-c"},
     {"dash", "-i"},
     ".shrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu; IFS=x"},
    {"mksh",
     "v.sh",
     Flavour::kSh,
     {"mksh", "-c"},
     {"mksh", "-i"},
     ".mkshrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu -o pipefail; IFS=x"},
    {"ksh",
     "v.sh",
     Flavour::kSh,
     {"ksh", "-c"},
     {"ksh", "-i"},
     ".kshrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu -o pipefail; IFS=x"},
    {"yash",
     "v.sh",
     Flavour::kSh,
     {"yash", "-c"},
     {"yash", "-i"},
     ".yashrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu -o pipefail; IFS=x",
     true},
    {"zsh",
     "v.zsh",
     Flavour::kSh,
     {"zsh", "-f", "-c"},
     {"zsh", "-i"},
     ".zshrc",
     "print -rl -- ${(ko)parameters[@]}; set -o",
     "setopt errexit nounset pipefail kshArrays shWordSplit globSubst extendedGlob rcQuotes "
     "posixBuiltins warnCreateGlobal autoPushd noGlob; IFS=x"},
    {"fish",
     "v.fish",
     Flavour::kFish,
     {"fish", "--no-config", "-c"},
     {"fish", "-i"},
     ".config/fish/config.fish",
     "set -n",
     ""},
};

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

// Whether the shell can hold the text in a variable under the locale: a
// text-only shell holds what is text there (ASCII in the C locale).
bool Holds(const Shell& shell, const std::string& text, const std::string& locale) {
  if (!shell.textOnly) return true;
  if (locale == "C")
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return IsUtf8(text);
}

const char kCannotHold[] =
    "v: this shell cannot hold the name of the directory found; the directory stays\n";

// Sets NAME=value in the environment, replacing an earlier NAME: shells
// differ on which of two entries they take.
void SetVariable(std::vector<std::string>& environment, const std::string& assignment) {
  const std::string name = assignment.substr(0, assignment.find('=') + 1);
  for (std::string& variable : environment) {
    if (variable.compare(0, name.size(), name) == 0) {
      variable = assignment;
      return;
    }
  }
  environment.push_back(assignment);
}

std::string WrapperPath(const Shell& shell) { return kSourceDirectory + "/shell/" + shell.wrapper; }

// The one line a user puts in the shell's start-up file.
std::string StartupLine(const Shell& shell) {
  return (shell.flavour == Flavour::kFish ? "source '" : ". '") + WrapperPath(shell) + "'\n";
}

// A directory name that tries to become code, and its place in the tree:
// root/label/name/name.
struct Hostile {
  const char* label;
  std::string name;
};

const Hostile kHostileNames[] = {
    {"h01", "it's"},
    {"h02", "'"},
    {"h03", "a'\\''b"},
    {"h04", "say \"hi\""},
    {"h05", "$(touch pwned)"},
    {"h06", "`touch pwned`"},
    {"h07", "(touch pwned)"},
    {"h08", "a;touch pwned"},
    {"h09", "a&touch pwned"},
    {"h10", "a|touch pwned"},
    {"h11", "a\ntouch pwned"},
    {"h12", "nl\n"},
    {"h13", "a\tb"},
    {"h14", "trailing "},
    {"h15", " "},
    {"h16", "back\\slash"},
    {"h17", "\\\\"},
    {"h18", "end\\"},
    {"h19", "\\'"},
    {"h20", "-x"},
    {"h21", "-"},
    {"h22", "*?[a-z]"},
    {"h23", "\x1b[31mred"},
    {"h24",
     "\xff\xfe\x80"
     "bytes"},
    {"h25", "caf\xc3"},
    {"h26", "$HOME"},
    {"h27", "%s%n"},
    {"h28", "~root"},
    {"h29", "{a,b}"},
    // A byte that begins a UTF-8 sequence, then a backslash: bash 5.2 in a
    // UTF-8 locale garbles the text when it takes a pattern off it.
    {"h30", "\xda\\~W"},
};

// Drive X: of the POSIX host is /mnt/x. As root, the test process moves
// into a mount namespace of its own and puts a tmpfs on /mnt there, so the
// machine's /mnt is never touched; the shells and tmux servers it starts
// inherit the namespace.
std::string driveSkipReason = "not set up";
const char kDriveTarget[] = "/mnt/x/alpha/it's beta";

class DriveX : public ::testing::Environment {
 public:
  void SetUp() override {
    if (geteuid() != 0) {
      driveSkipReason = "drive X: needs root for a private mount namespace";
      return;
    }
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("vtrail-test", "/mnt", "tmpfs", 0, "mode=0755") != 0) {
      driveSkipReason = std::string("no private mount namespace: ") + std::strerror(errno);
      return;
    }
    if (!MakeDirectories(kDriveTarget) || !MakeDirectories("/mnt/x/alpha/zeta")) {
      driveSkipReason = "cannot build /mnt/x";
      return;
    }
    driveSkipReason.clear();
  }
};

::testing::Environment* const kDriveX = ::testing::AddGlobalTestEnvironment(new DriveX);

// What a run of a shell script left behind.
struct ScriptRun {
  ProcessResult child;
  std::string status;  // v's exit status, as the shell printed it
  std::string pwd;     // the shell's current directory afterwards
};

class WrapperTest : public ::testing::TestWithParam<Shell> {
 protected:
  WrapperTest() : scratch_("vtrail-wrapper") {}

  void SetUp() override {
    const Shell& shell = GetParam();
    if (!HaveProgram(shell.scriptCommand[0]))
      FAIL() << shell.name << " is not installed (tools/test installs it)";
    root_ = scratch_.path() + "/tree";
    home_ = scratch_.path() + "/home";
    out_ = scratch_.path() + "/out";
    ASSERT_TRUE(MakeDirectories(root_) && MakeDirectories(out_) &&
                MakeDirectories(home_ + "/.config/fish") &&
                MakeDirectories(home_ + "/.local/share/fish/generated_completions"));
    for (const Hostile& h : kHostileNames)
      ASSERT_TRUE(MakeDirectories(root_ + "/" + h.label + "/" + h.name + "/" + h.name)) << h.label;
    ASSERT_TRUE(MakeDirectories(root_ + "/plain/target"));
  }

  std::vector<std::string> Environment(const std::string& locale = "C.UTF-8") const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/local/bin:/usr/bin:/bin"),
            "HOME=" + home_,
            "LANG=" + locale,
            "VTRAIL=" + kProgram,
            "WRAPPER=" + WrapperPath(GetParam()),
            "ROOT=" + root_,
            "OUT=" + out_};
  }

  // Runs the script (in the shell's own language) with the arguments, and
  // reads back the files status and pwd it may write into $OUT.
  ScriptRun RunScript(const std::string& script, const std::vector<std::string>& arguments,
                      std::vector<std::string> environment) {
    std::remove((out_ + "/status").c_str());
    std::remove((out_ + "/pwd").c_str());
    std::vector<std::string> argv = GetParam().scriptCommand;
    argv.push_back(script);
    if (GetParam().flavour == Flavour::kSh) argv.push_back(GetParam().name);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.environment = std::move(environment);
    options.directory = scratch_.path();  // whatever goes astray is removed with it
    ScriptRun run;
    run.child = RunProcess(argv, options);
    run.status = ReadFile(out_ + "/status");
    run.pwd = ReadFile(out_ + "/pwd");
    return run;
  }

  // Sources the wrapper, changes to start and runs v with the arguments.
  ScriptRun RunV(const std::string& start, const std::vector<std::string>& arguments,
                 std::vector<std::string> extraEnvironment = {},
                 const std::string& locale = "C.UTF-8") {
    std::vector<std::string> environment = Environment(locale);
    environment.push_back("START=" + start);
    for (const std::string& variable : extraEnvironment) SetVariable(environment, variable);
    const char* sh =
        ". \"$WRAPPER\" || exit 90\n"
        "cd -- \"$START\" || exit 91\n"
        "v \"$@\"\n"
        "printf '%s' \"$?\" > \"$OUT/status\"\n"
        "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n";
    const char* fish =
        "source $WRAPPER; or exit 90\n"
        "cd $START; or exit 91\n"
        "v $argv\n"
        "printf '%s' $status > $OUT/status\n"
        "printf '%s' $PWD > $OUT/pwd\n";
    return RunScript(Pick(sh, fish), arguments, environment);
  }

  const char* Pick(const char* sh, const char* fish) const {
    return GetParam().flavour == Flavour::kSh ? sh : fish;
  }

  // A stand-in for vtrail that records its arguments in $OUT/args, writes
  // FAKE_OUTPUT to standard output and exits with FAKE_STATUS.
  std::string FakeProgram() {
    const std::string path = scratch_.path() + "/fake-vtrail";
    if (!FileExists(path)) {
      WriteFile(path,
                "#!/bin/sh\n"
                "printf '%s\\0' \"$@\" > \"$OUT/args\"\n"
                "printf '%s' \"$FAKE_OUTPUT\"\n"
                "exit \"$FAKE_STATUS\"\n");
      chmod(path.c_str(), 0755);
    }
    return path;
  }

  void ExpectNothingRan() {
    EXPECT_TRUE(FindNamed(scratch_.path(), "pwned").empty()) << "a directory name ran as code";
  }

  ScratchDirectory scratch_;
  std::string root_, home_, out_;
};

std::string ShellName(const ::testing::TestParamInfo<Shell>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shells, WrapperTest, ::testing::ValuesIn(kShells), ShellName);

TEST_P(WrapperTest, ReachesEveryHostileNameExactly) {
  // Each name is found below the start-here directory, and then once more
  // from inside the first one, where the current directory the program
  // reads holds the name too.
  const char* sh =
      ". \"$WRAPPER\" || exit 90\n"
      "cd -- \"$ROOT\" || exit 91\n"
      "v \"$1\" '#' '#'\n"
      "printf '%s' \"$?\" > \"$OUT/status\"\n"
      "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n"
      "cd -- \"$ROOT\" || exit 91\n"
      "v \"$1\" '#' && v '.#'\n"
      "printf '%s' \"$?\" > \"$OUT/status-inside\"\n"
      "printf '%s' \"$PWD\" > \"$OUT/pwd-inside\"\n";
  const char* fish =
      "source $WRAPPER; or exit 90\n"
      "cd $ROOT; or exit 91\n"
      "v $argv[1] '#' '#'\n"
      "printf '%s' $status > $OUT/status\n"
      "printf '%s' $PWD > $OUT/pwd\n"
      "cd $ROOT; or exit 91\n"
      "v $argv[1] '#'; and v '.#'\n"
      "printf '%s' $status > $OUT/status-inside\n"
      "printf '%s' $PWD > $OUT/pwd-inside\n";
  for (const char* locale : {"C.UTF-8", "C"}) {
    for (const Hostile& h : kHostileNames) {
      SCOPED_TRACE(std::string(h.label) + " in " + locale);
      const std::string target = root_ + "/" + h.label + "/" + h.name + "/" + h.name;
      const ScriptRun run =
          RunScript(Pick(sh, fish), {std::string(".") + h.label}, Environment(locale));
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

TEST_P(WrapperTest, ReachesRandomNamesExactly) {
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
  const char* sh =
      ". \"$WRAPPER\" || exit 90\n"
      "for label do\n"
      "  cd -- \"$ROOT\" || exit 91\n"
      "  if v \"$label\" '#'; then printf '%s\\0' \"$PWD\"; else printf 'failed %s\\0' \"$?\"; fi\n"
      "done > \"$OUT/landed\"\n";
  const char* fish =
      "source $WRAPPER; or exit 90\n"
      "for label in $argv\n"
      "  cd $ROOT; or exit 91\n"
      "  if v $label '#'; printf '%s\\0' $PWD; else; printf 'failed %s\\0' $status; end\n"
      "end > $OUT/landed\n";
  const ScriptRun run = RunScript(Pick(sh, fish), labels, Environment());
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

TEST_P(WrapperTest, ConsoleTextGoesToTheTerminalNeverToTheScript) {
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
  run = RunScript(Pick(". \"$WRAPPER\"; cd -- \"$START\"; v .zzz 2> \"$OUT/err\"",
                       "source $WRAPPER; cd $START; v .zzz 2> $OUT/err"),
                  {}, environment);
  EXPECT_EQ(ReadFile(out_ + "/err"), kNotFound);
  EXPECT_EQ(run.child.errors, "");
  EXPECT_EQ(run.child.output, "");

  run = RunV(root_, {"a/b"});
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.child.errors, "Use blank instead of backslash or slash!\n\r");
  EXPECT_EQ(run.child.output, "");
}

TEST_P(WrapperTest, SearchesDriveX) {
  if (!driveSkipReason.empty()) GTEST_SKIP() << driveSkipReason;
  ScriptRun run = RunV(root_, {"x:", "alpha", "beta"});
  EXPECT_EQ(run.status, "0");
  EXPECT_EQ(run.pwd, kDriveTarget);
  // The line is closed, so that the shell's prompt starts a line of its own.
  EXPECT_EQ(run.child.errors, "searching X:\n\r");
  EXPECT_EQ(run.child.output, "");

  // Y: has no directory: announced, then not found.
  run = RunV(root_, {"y:", "x:", "alpha", "zeta"});
  EXPECT_EQ(run.status, "0");
  EXPECT_EQ(run.pwd, "/mnt/x/alpha/zeta");
  EXPECT_EQ(run.child.errors, "searching Y:, X:\n\r");

  run = RunV(root_, {"x:", "alpha", "nothing"});
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.pwd, root_);
  EXPECT_EQ(run.child.errors, std::string("searching X:\n\r") + kNotFound);
  EXPECT_EQ(run.child.output, "");
}

TEST_P(WrapperTest, PassesArgumentsThroughUnchanged) {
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

TEST_P(WrapperTest, PassesTheExitStatusThrough) {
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

TEST_P(WrapperTest, RefusesAnyOtherScript) {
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

TEST_P(WrapperTest, FindsVtrailInPathUnlessVtrailIsSet) {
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
    const ScriptRun run = RunScript(Pick(". \"$WRAPPER\"; cd -- \"$START\"; v .plain targ\n"
                                         "printf '%s' \"$PWD\" > \"$OUT/pwd\"",
                                         "source $WRAPPER; cd $START; v .plain targ\n"
                                         "printf '%s' $PWD > $OUT/pwd"),
                                    {}, environment);
    EXPECT_EQ(run.pwd, root_ + "/plain/target") << run.child.errors;
  }
}

TEST_P(WrapperTest, UsesTheBuiltinCdNotTheUsers) {
  // The user's own cd (a function, and in the sh family an alias too),
  // defined before the wrapper is sourced, is not what v calls.
  const char* sh =
      "cd -- \"$START\" || exit 91\n"
      "if [ -n \"${BASH_VERSION-}\" ]; then shopt -s expand_aliases; fi\n"
      "cd() { : > \"$OUT/hijacked\"; }\n"
      "alias cd=': > \"$OUT/aliased\"; cd'\n"
      ". \"$WRAPPER\" || exit 90\n"
      "v \"$@\"\n"
      "printf '%s' \"$?\" > \"$OUT/status\"\n"
      "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n";
  const char* fish =
      "cd $START; or exit 91\n"
      "function cd; true > $OUT/hijacked; end\n"
      "source $WRAPPER; or exit 90\n"
      "v $argv\n"
      "printf '%s' $status > $OUT/status\n"
      "printf '%s' $PWD > $OUT/pwd\n";
  std::vector<std::string> environment = Environment();
  environment.push_back("START=" + root_);
  const ScriptRun run = RunScript(Pick(sh, fish), {".h01", "#", "#"}, environment);
  EXPECT_EQ(run.status, "0") << run.child.errors;
  EXPECT_EQ(run.pwd, root_ + "/h01/it's/it's");
  EXPECT_FALSE(FileExists(out_ + "/hijacked"));
  EXPECT_FALSE(FileExists(out_ + "/aliased"));
}

TEST_P(WrapperTest, CdDashReturnsAfterV) {
  const char* sh =
      ". \"$WRAPPER\" || exit 90\n"
      "cd -- \"$START\" || exit 91\n"
      "v \"$@\" || exit 92\n"
      "printf '%s' \"$OLDPWD\" > \"$OUT/oldpwd\"\n"
      "cd - > /dev/null || exit 93\n"
      "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n";
  const char* fish =
      "source $WRAPPER; or exit 90\n"
      "cd $START; or exit 91\n"
      "v $argv; or exit 92\n"
      "printf '%s' $dirprev[-1] > $OUT/oldpwd\n"
      "cd -; or exit 93\n"
      "printf '%s' $PWD > $OUT/pwd\n";
  std::vector<std::string> environment = Environment();
  const std::string start = root_ + "/h11/a\ntouch pwned";
  environment.push_back("START=" + start);
  const ScriptRun run = RunScript(Pick(sh, fish), {".#"}, environment);
  EXPECT_EQ(run.child.status, 0) << run.child.errors;
  EXPECT_EQ(ReadFile(out_ + "/oldpwd"), start);
  EXPECT_EQ(run.pwd, start);
}

// Typed again in the directory it led to, v goes to the next match, and
// after the last back to the first; a start-here search goes on from the
// directory the first one started in. From anywhere else, or with other
// arguments, it starts at the first match again. The names need quoting.
TEST_P(WrapperTest, CyclesThroughTheMatches) {
  for (const char* dir : {"cyc/it's 1", "cyc/it's 2", "cyc/x it's", "cyc/other"})
    ASSERT_TRUE(MakeDirectories(root_ + "/" + dir));
  const char* sh =
      ". \"$WRAPPER\" || exit 90\n"
      "cd -- \"$ROOT/cyc\" || exit 91\n"
      "for step in 1 2 3 4 5; do v \".it's\" || exit 92; printf '%s\\n' \"$PWD\"; done\n"
      "cd -- \"$ROOT/cyc\" && v \".it's\" && printf '%s\\n' \"$PWD\"\n"
      "cd -- \"$ROOT/cyc\" && v \".it'\" && v \".it'\" && printf '%s\\n' \"$PWD\"\n"
      "cd -- \"$ROOT/cyc\" && v --nth 3 \".it's\" && printf '%s\\n' \"$PWD\"\n";
  const char* fish =
      "source $WRAPPER; or exit 90\n"
      "cd $ROOT/cyc; or exit 91\n"
      "for step in 1 2 3 4 5; v \".it's\"; or exit 92; printf '%s\\n' $PWD; end\n"
      "cd $ROOT/cyc; and v \".it's\"; and printf '%s\\n' $PWD\n"
      "cd $ROOT/cyc; and v \".it'\"; and v \".it'\"; and printf '%s\\n' $PWD\n"
      "cd $ROOT/cyc; and v --nth 3 \".it's\"; and printf '%s\\n' $PWD\n";
  const ScriptRun run = RunScript(Pick(sh, fish), {}, Environment());
  EXPECT_EQ(run.child.status, 0) << run.child.errors;
  const std::string cyc = root_ + "/cyc/";
  EXPECT_EQ(run.child.output, cyc + "it's 1\n" + cyc + "it's 2\n" + cyc + "x it's\n" + cyc +
                                  "it's 1\n" + cyc + "it's 2\n" + cyc + "it's 1\n" + cyc +
                                  "it's 2\n" + cyc + "x it's\n");
  EXPECT_EQ(run.child.errors, "");
}

// --help, --version and --list print what the program prints; the output
// is never taken for a script, and the directory stays.
TEST_P(WrapperTest, PassesPrintingOptionsThrough) {
  ASSERT_TRUE(MakeDirectories(root_ + "/cyc/c1"));
  ASSERT_TRUE(MakeDirectories(root_ + "/cyc/c2"));
  const char* sh =
      ". \"$WRAPPER\" || exit 90\n"
      "cd -- \"$ROOT/cyc\" || exit 91\n"
      "v --list .c | cat > \"$OUT/list\"\n"
      "v --list --null .c > \"$OUT/null\"\n"
      "v --version > \"$OUT/version\"\n"
      "v --help > \"$OUT/help\"\n"
      "v --list .zz; printf '%s' \"$?\" > \"$OUT/status\"\n"
      "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n";
  const char* fish =
      "source $WRAPPER; or exit 90\n"
      "cd $ROOT/cyc; or exit 91\n"
      "v --list .c | cat > $OUT/list\n"
      "v --list --null .c > $OUT/null\n"
      "v --version > $OUT/version\n"
      "v --help > $OUT/help\n"
      "v --list .zz; printf '%s' $status > $OUT/status\n"
      "printf '%s' $PWD > $OUT/pwd\n";
  const ScriptRun run = RunScript(Pick(sh, fish), {}, Environment());
  const std::string cyc = root_ + "/cyc/";
  EXPECT_EQ(ReadFile(out_ + "/list"), cyc + "c1\n" + cyc + "c2\n");
  EXPECT_EQ(ReadFile(out_ + "/null"), cyc + "c1" + '\0' + cyc + "c2" + '\0');
  EXPECT_EQ(ReadFile(out_ + "/version").rfind("vtrail 2.0 (", 0), 0u);
  EXPECT_NE(ReadFile(out_ + "/help").find("--list"), std::string::npos);
  EXPECT_EQ(run.status, "1");
  EXPECT_EQ(run.child.errors, kNotFound);
  EXPECT_EQ(run.pwd, root_ + "/cyc");
}

TEST_P(WrapperTest, LeavesNoTraceInTheShell) {
  const Shell& shell = GetParam();
  // Variables the wrappers use inside, set globally beforehand: each keeps
  // its value.
  const std::string sentinels = "script code dir quoted unblocked program previous vtrail_dir";
  std::string script;
  if (shell.flavour == Flavour::kSh) {
    script = std::string("cd -- \"$ROOT/plain\" && cd -- \"$ROOT\" || exit 91\n") + "for name in " +
             sentinels + "; do eval \"$name=sentinel\"; done\n" + shell.strictOptions + "\n" +
             ". \"$WRAPPER\"\n"
             "{ " +
             shell.snapshot +
             "; } > \"$OUT/before\"\n"
             "v .h01 '#' '#'\n"
             "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n"
             "{ " +
             shell.snapshot +
             "; } > \"$OUT/after-landing\"\n"
             "v .zzz || printf '%s' \"$?\" > \"$OUT/status\"\n"
             "{ " +
             shell.snapshot +
             "; } > \"$OUT/after-failing\"\n"
             "for name in " +
             sentinels +
             "; do eval \"printf '%s\\n' \\\"\\$$name\\\"\"; done"
             " > \"$OUT/sentinels\"\n";
  } else {
    script =
        "cd $ROOT/plain; and cd $ROOT; or exit 91\n"
        "for name in " +
        sentinels +
        "; set -g $name sentinel; end\n"
        "source $WRAPPER\n"
        "set -n > $OUT/before\n"
        "v .h01 '#' '#'\n"
        "printf '%s' $PWD > $OUT/pwd\n"
        "set -n > $OUT/after-landing\n"
        "v .zzz; or printf '%s' $status > $OUT/status\n"
        "set -n > $OUT/after-failing\n"
        "for name in " +
        sentinels + "; printf '%s\\n' $$name; end > $OUT/sentinels\n";
  }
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

// An interactive session for the Tab and --pick tests: the start-up file
// holds the one line, the prompt is "$ " ("> " in fish), and the shell
// starts in `start`.
std::unique_ptr<TmuxSession> StartSession(const Shell& shell, std::vector<std::string> environment,
                                          const std::string& socket, const std::string& home,
                                          const std::string& start, const std::string& out) {
  std::string startup;
  // zsh completes through compinit, which a user's .zshrc loads first.
  if (std::string(shell.name) == "zsh") startup = "autoload -Uz compinit && compinit -u -D\n";
  startup += StartupLine(shell);
  if (shell.flavour == Flavour::kSh)
    startup += "PS1='$ '\ncd -- '" + start + "'\n: > '" + out + "/ready'\n";
  else
    startup += "set -g fish_greeting\nfunction fish_prompt; echo '> '; end\ncd '" + start +
               "'\ntrue > '" + out + "/ready'\n";
  EXPECT_TRUE(WriteFile(home + "/" + shell.startupFile, startup));
  if (std::string(shell.name) == "dash") environment.push_back("ENV=" + home + "/.shrc");
  auto session = std::make_unique<TmuxSession>(socket, environment);
  EXPECT_TRUE(session->Start(shell.interactiveCommand)) << session->error();
  EXPECT_TRUE(WaitForFile(out + "/ready", 20)) << session->Screen();
  return session;
}

// How often the screen shows the text.
int CountOnScreen(TmuxSession* session, const std::string& text) {
  const std::string screen = session->Screen();
  int count = 0;
  for (std::size_t at = 0; (at = screen.find(text, at)) != std::string::npos; at += text.size())
    ++count;
  return count;
}

// Waits until the screen shows the text `times` times.
bool WaitForScreen(TmuxSession* session, const std::string& text, int times = 1) {
  for (int i = 0; i < 1000; ++i) {
    if (CountOnScreen(session, text) >= times) return true;
    usleep(20000);
  }
  return false;
}

// Tab completes an abbreviation from the names the search would take there
// after the words before it, quoted for the shell.
TEST_P(WrapperTest, TabCompletesAbbreviations) {
  const Shell& shell = GetParam();
  const std::string name = shell.name;
  if (name != "bash" && name != "zsh" && name != "fish")
    GTEST_SKIP() << "v completes in bash, zsh and fish";
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/bet a's/inner x"));
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/alpha"));
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_ + "/comp", out_);
  session->Press({"-l", "v .be"});
  session->Press({"Tab"});
  ASSERT_TRUE(WaitForScreen(session.get(), "v .bet\\ a\\'s")) << session->Screen();
  session->Press({"-l", " inn"});
  session->Press({"Tab"});
  ASSERT_TRUE(WaitForScreen(session.get(), "inner\\ x")) << session->Screen();
  session->Type(shell.flavour == Flavour::kFish ? "; printf '%s' $PWD > $OUT/pwd"
                                                : "; printf '%s' \"$PWD\" > \"$OUT/pwd\"");
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 20)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), root_ + "/comp/bet a's/inner x");
}

// --pick through the wrapper: the key chosen on the terminal decides where
// the shell lands; Esc leaves it where it is.
TEST_P(WrapperTest, PicksOnTheTerminal) {
  const Shell& shell = GetParam();
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  for (const char* dir : {"pick/p1", "pick/p2", "pick/xp"})
    ASSERT_TRUE(MakeDirectories(root_ + "/" + dir));
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_ + "/pick", out_);
  const std::string record = shell.flavour == Flavour::kFish
                                 ? "; printf '%s %s' $status $PWD > $OUT/pwd"
                                 : "; printf '%s %s' \"$?\" \"$PWD\" > \"$OUT/pwd\"";
  session->Type("v --pick .p" + record);
  ASSERT_TRUE(WaitForScreen(session.get(), "choose by key")) << session->Screen();
  EXPECT_TRUE(WaitForScreen(session.get(), "2  " + root_ + "/pick/p2")) << session->Screen();
  session->Press({"2"});
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 20)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), "0 " + root_ + "/pick/p2");
  std::remove((out_ + "/pwd").c_str());
  session->Type("cd ..");
  session->Type("v --pick .p" + record);
  ASSERT_TRUE(WaitForScreen(session.get(), "choose by key", 2)) << session->Screen();
  session->Press({"Escape"});
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 20)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), "1 " + root_ + "/pick");
}

// The interactive session: the start-up file holds the one line, the
// console text shows on the terminal, and the shell lands where it should.
TEST_P(WrapperTest, WorksInAnInteractiveSession) {
  const Shell& shell = GetParam();
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  std::vector<std::string> environment = Environment();
  // dash reads the file ENV names; mksh, without ENV, reads ~/.mkshrc.
  if (std::string(shell.name) == "dash") environment.push_back("ENV=" + home_ + "/.shrc");
  std::string startup = StartupLine(shell);
  if (shell.flavour == Flavour::kSh) {
    startup += "PS1='$ '\ncd -- \"$ROOT\"\n: > \"$OUT/ready\"\n";
  } else {
    startup +=
        "set -g fish_greeting\nfunction fish_prompt; echo '> '; end\n"
        "cd $ROOT\ntrue > $OUT/ready\n";
  }
  ASSERT_TRUE(WriteFile(home_ + "/" + shell.startupFile, startup));

  TmuxSession session(scratch_.path(), environment);
  ASSERT_TRUE(session.Start(shell.interactiveCommand)) << session.error();
  ASSERT_TRUE(WaitForFile(out_ + "/ready", 20)) << session.Screen();

  struct Step {
    std::string sh, fish;  // the command in each language
    const char* status;
    std::string pwd;
    std::string shown;  // text that must show on the terminal once more
  };
  std::vector<Step> steps;
  for (const Hostile& h : kHostileNames) {
    const std::string v = std::string("v .") + h.label + " '#' '#'";
    if (!Holds(shell, h.name, "C.UTF-8")) continue;  // the scripted runs cover it
    steps.push_back({"cd -- \"$ROOT\" && " + v, "cd $ROOT; and " + v, "0",
                     root_ + "/" + h.label + "/" + h.name + "/" + h.name, ""});
  }
  steps.push_back({"cd -- \"$ROOT\" && v .plain target > \"$OUT/captured\"",
                   "cd $ROOT; and v .plain target > $OUT/captured", "0", root_ + "/plain/target",
                   ""});
  steps.push_back({"cd - > /dev/null", "cd -", "0", root_, ""});
  steps.push_back({"v .zzz > \"$OUT/captured\"", "v .zzz > $OUT/captured", "1", root_, kNotFound});
  steps.push_back({"v", "v", "1", root_, kBannerLine3});
  if (!driveSkipReason.empty())
    std::printf("note: %s; the session leaves drive X: out\n", driveSkipReason.c_str());
  else
    steps.push_back({"v x: alpha beta > \"$OUT/captured\"", "v x: alpha beta > $OUT/captured", "0",
                     kDriveTarget, "searching X:\n\r"});

  for (const Step& step : steps) {
    SCOPED_TRACE(step.sh);
    const std::string line =
        shell.flavour == Flavour::kSh
            ? step.sh +
                  "; printf '%s' \"$?\" > \"$OUT/status\"; printf '%s' \"$PWD\" > \"$OUT/pwd\";"
                  " : > \"$OUT/done\""
            : step.fish +
                  "; printf '%s' $status > $OUT/status; printf '%s' $PWD > $OUT/pwd;"
                  " true > $OUT/done";
    std::remove((out_ + "/done").c_str());
    std::remove((out_ + "/captured").c_str());
    const std::string screenBefore = session.Screen();
    session.Type(line);
    ASSERT_TRUE(WaitForFile(out_ + "/done", 20)) << session.Screen();
    EXPECT_EQ(ReadFile(out_ + "/status"), step.status);
    EXPECT_EQ(ReadFile(out_ + "/pwd"), step.pwd);
    EXPECT_EQ(ReadFile(out_ + "/captured"), "");
    if (!step.shown.empty()) {
      std::string shown = step.shown;
      if (shown.size() > 2 && shown.substr(shown.size() - 2) == "\n\r")
        shown.resize(shown.size() - 2);
      auto count = [&](const std::string& screen) {
        int n = 0;
        for (std::size_t at = 0; (at = screen.find(shown, at)) != std::string::npos; ++at) ++n;
        return n;
      };
      const std::string screenAfter = session.Screen();
      EXPECT_EQ(count(screenAfter), count(screenBefore) + 1) << screenAfter;
      // A text that ends its line stands alone on it: the prompt that
      // follows starts on the next line.
      if (shown != step.shown) {
        EXPECT_NE(screenAfter.find("\n" + shown + "\n"), std::string::npos) << screenAfter;
      }
    }
  }
  EXPECT_TRUE(FindNamed(scratch_.path(), "pwned").empty()) << "a directory name ran as code";
}

}  // namespace
