/*
 * Shared setup for the shell tests of the POSIX-family shells and fish. For each shell, `kShells`
 * names its wrapper, how it runs a script and an interactive session, its start-up file, a command
 * that snapshots its variables and options, and strict options. Its script set (`kShScripts` or
 * `kFishScripts`) holds scripts with `@NAME@` marks that `Filled` replaces. `ShellFixture` builds
 * a tree holding the hostile names and runs a script with `RunScript`, which reads back the status
 * and directory the script wrote under `$OUT`. `StartSession` starts an interactive shell under
 * tmux and returns once a typed command is seen to run. `DriveX`, registered as a global test
 * environment, builds a tree under `/mnt/x` in a private mount namespace, or leaves the reason it
 * could not in `driveSkipReason`.
 */
#include "tests/shell/shells.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/text.h"

const std::string kSourceDirectory = VTRAIL_SOURCE_DIR;
const std::string kProgram = VTRAIL_PROGRAM;

// The message expected on standard error when a search finds nothing.
const char kNotFound[] = "Sorry, similar directory names not found.\n";
const char kBannerLine3[] = "vtrail 2.0: changing to /abcdef/ghijklm enter:  v ab gh  or  v a jkl";
// Expected when the wrapper finds a directory whose name the shell cannot hold as text; the shell
// stays where it was.
const char kCannotHold[] =
    "v: this shell cannot hold the name of the directory found; the directory stays\n";

namespace {

// Scripts in POSIX shell syntax, used by every shell in `kShells` except fish. The leading true is
// `takesName`: after `sh -c script`, the next argument becomes `$0`, so `RunScript` passes the
// shell's name there to make `"$@"` begin at the first real argument. Exit codes 90 to 93 tell
// which step failed: sourcing the wrapper, the first cd, v itself, or `cd -`. The `ownCd` script
// defines a cd function and alias before sourcing; bash expands aliases in a script only after
// `shopt -s expand_aliases`.
const ShellScripts kShScripts = {
    true,
    // runV
    ". \"$WRAPPER\" || exit 90\n"
    "cd -- \"$START\" || exit 91\n"
    "v \"$@\"\n"
    "printf '%s' \"$?\" > \"$OUT/status\"\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n",
    // hostile
    ". \"$WRAPPER\" || exit 90\n"
    "cd -- \"$ROOT\" || exit 91\n"
    "v \"$1\" '#' '#'\n"
    "printf '%s' \"$?\" > \"$OUT/status\"\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n"
    "cd -- \"$ROOT\" || exit 91\n"
    "v \"$1\" '#' && v '.#'\n"
    "printf '%s' \"$?\" > \"$OUT/status-inside\"\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd-inside\"\n",
    // random
    ". \"$WRAPPER\" || exit 90\n"
    "for label do\n"
    "  cd -- \"$ROOT\" || exit 91\n"
    "  if v \"$label\" '#'; then printf '%s\\0' \"$PWD\"; else printf 'failed %s\\0' \"$?\"; fi\n"
    "done > \"$OUT/landed\"\n",
    // errorsToFile
    ". \"$WRAPPER\"; cd -- \"$START\"; v .zzz 2> \"$OUT/err\"",
    // plainTarget
    ". \"$WRAPPER\"; cd -- \"$START\"; v .plain targ\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"",
    // ownCd
    "cd -- \"$START\" || exit 91\n"
    "if [ -n \"${BASH_VERSION-}\" ]; then shopt -s expand_aliases; fi\n"
    "cd() { : > \"$OUT/hijacked\"; }\n"
    "alias cd=': > \"$OUT/aliased\"; cd'\n"
    ". \"$WRAPPER\" || exit 90\n"
    "v \"$@\"\n"
    "printf '%s' \"$?\" > \"$OUT/status\"\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n",
    // cdDash
    ". \"$WRAPPER\" || exit 90\n"
    "cd -- \"$START\" || exit 91\n"
    "v \"$@\" || exit 92\n"
    "printf '%s' \"$OLDPWD\" > \"$OUT/oldpwd\"\n"
    "cd - > /dev/null || exit 93\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n",
    // cycle
    ". \"$WRAPPER\" || exit 90\n"
    "cd -- \"$ROOT/cyc\" || exit 91\n"
    "for step in 1 2 3 4 5; do v \".it's\" || exit 92; printf '%s\\n' \"$PWD\"; done\n"
    "cd -- \"$ROOT/cyc\" && v \".it's\" && printf '%s\\n' \"$PWD\"\n"
    "cd -- \"$ROOT/cyc\" && v \".it'\" && v \".it'\" && printf '%s\\n' \"$PWD\"\n"
    "cd -- \"$ROOT/cyc\" && v --nth 2 \".it's\" && v \".it's\" && printf '%s\\n' \"$PWD\"\n",
    // printing
    ". \"$WRAPPER\" || exit 90\n"
    "cd -- \"$ROOT/cyc\" || exit 91\n"
    "v --list .c | cat > \"$OUT/list\"\n"
    "v --list --null .c > \"$OUT/null\"\n"
    "v --version > \"$OUT/version\"\n"
    "v --help > \"$OUT/help\"\n"
    "v --list .zz; printf '%s' \"$?\" > \"$OUT/status\"\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n",
    // noTrace
    "cd -- \"$ROOT/plain\" && cd -- \"$ROOT\" || exit 91\n"
    "for name in @SENTINELS@; do eval \"$name=sentinel\"; done\n"
    "@STRICT@\n"
    ". \"$WRAPPER\"\n"
    "{ @SNAPSHOT@; } > \"$OUT/before\"\n"
    "v .h01 '#' '#'\n"
    "printf '%s' \"$PWD\" > \"$OUT/pwd\"\n"
    "{ @SNAPSHOT@; } > \"$OUT/after-landing\"\n"
    "v .zzz || printf '%s' \"$?\" > \"$OUT/status\"\n"
    "{ @SNAPSHOT@; } > \"$OUT/after-failing\"\n"
    "for name in @SENTINELS@; do eval \"printf '%s\\n' \\\"\\$$name\\\"\"; done"
    " > \"$OUT/sentinels\"\n",
    // sourceCommand
    ".",
    // sessionStart
    "PS1='$ '\ncd -- '@START@'\n: > '@OUT@/ready'\n",
    // typedProbe
    ": > \"$OUT/typed\"",
    // recordStatusAndPwd
    "; printf '%s %s' \"$?\" \"$PWD\" > \"$OUT/pwd\"",
    // recordPwd
    "; printf '%s' \"$PWD\" > \"$OUT/pwd\"",
    // recordStep
    "; printf '%s' \"$?\" > \"$OUT/status\"; printf '%s' \"$PWD\" > \"$OUT/pwd\";"
    " : > \"$OUT/done\"",
    // inRoot, captured, cdBack
    "cd -- \"$ROOT\" && @COMMAND@",
    " > \"$OUT/captured\"",
    "cd - > /dev/null",
};

// The same script roles in fish syntax. `takesName` is false because `fish -c` places the words
// after the script straight into `$argv`. The `cdDash` script records the last entry of `$dirprev`
// as the previous directory. The `noTrace` script sets each sentinel with `set -g` and reads it
// back through `$$name`.
const ShellScripts kFishScripts = {
    false,
    // runV
    "source $WRAPPER; or exit 90\n"
    "cd $START; or exit 91\n"
    "v $argv\n"
    "printf '%s' $status > $OUT/status\n"
    "printf '%s' $PWD > $OUT/pwd\n",
    // hostile
    "source $WRAPPER; or exit 90\n"
    "cd $ROOT; or exit 91\n"
    "v $argv[1] '#' '#'\n"
    "printf '%s' $status > $OUT/status\n"
    "printf '%s' $PWD > $OUT/pwd\n"
    "cd $ROOT; or exit 91\n"
    "v $argv[1] '#'; and v '.#'\n"
    "printf '%s' $status > $OUT/status-inside\n"
    "printf '%s' $PWD > $OUT/pwd-inside\n",
    // random
    "source $WRAPPER; or exit 90\n"
    "for label in $argv\n"
    "  cd $ROOT; or exit 91\n"
    "  if v $label '#'; printf '%s\\0' $PWD; else; printf 'failed %s\\0' $status; end\n"
    "end > $OUT/landed\n",
    // errorsToFile
    "source $WRAPPER; cd $START; v .zzz 2> $OUT/err",
    // plainTarget
    "source $WRAPPER; cd $START; v .plain targ\n"
    "printf '%s' $PWD > $OUT/pwd",
    // ownCd
    "cd $START; or exit 91\n"
    "function cd; true > $OUT/hijacked; end\n"
    "source $WRAPPER; or exit 90\n"
    "v $argv\n"
    "printf '%s' $status > $OUT/status\n"
    "printf '%s' $PWD > $OUT/pwd\n",
    // cdDash
    "source $WRAPPER; or exit 90\n"
    "cd $START; or exit 91\n"
    "v $argv; or exit 92\n"
    "printf '%s' $dirprev[-1] > $OUT/oldpwd\n"
    "cd -; or exit 93\n"
    "printf '%s' $PWD > $OUT/pwd\n",
    // cycle
    "source $WRAPPER; or exit 90\n"
    "cd $ROOT/cyc; or exit 91\n"
    "for step in 1 2 3 4 5; v \".it's\"; or exit 92; printf '%s\\n' $PWD; end\n"
    "cd $ROOT/cyc; and v \".it's\"; and printf '%s\\n' $PWD\n"
    "cd $ROOT/cyc; and v \".it'\"; and v \".it'\"; and printf '%s\\n' $PWD\n"
    "cd $ROOT/cyc; and v --nth 2 \".it's\"; and v \".it's\"; and printf '%s\\n' $PWD\n",
    // printing
    "source $WRAPPER; or exit 90\n"
    "cd $ROOT/cyc; or exit 91\n"
    "v --list .c | cat > $OUT/list\n"
    "v --list --null .c > $OUT/null\n"
    "v --version > $OUT/version\n"
    "v --help > $OUT/help\n"
    "v --list .zz; printf '%s' $status > $OUT/status\n"
    "printf '%s' $PWD > $OUT/pwd\n",
    // noTrace
    "cd $ROOT/plain; and cd $ROOT; or exit 91\n"
    "for name in @SENTINELS@; set -g $name sentinel; end\n"
    "@STRICT@\n"
    "source $WRAPPER\n"
    "@SNAPSHOT@ > $OUT/before\n"
    "v .h01 '#' '#'\n"
    "printf '%s' $PWD > $OUT/pwd\n"
    "@SNAPSHOT@ > $OUT/after-landing\n"
    "v .zzz; or printf '%s' $status > $OUT/status\n"
    "@SNAPSHOT@ > $OUT/after-failing\n"
    "for name in @SENTINELS@; printf '%s\\n' $$name; end > $OUT/sentinels\n",
    // sourceCommand
    "source",
    // sessionStart
    "set -g fish_greeting\nfunction fish_prompt; echo '> '; end\ncd '@START@'\n"
    "true > '@OUT@/ready'\n",
    // typedProbe
    "true > $OUT/typed",
    // recordStatusAndPwd
    "; printf '%s %s' $status $PWD > $OUT/pwd",
    // recordPwd
    "; printf '%s' $PWD > $OUT/pwd",
    // recordStep
    "; printf '%s' $status > $OUT/status; printf '%s' $PWD > $OUT/pwd; true > $OUT/done",
    // inRoot, captured, cdBack
    "cd $ROOT; and @COMMAND@",
    " > $OUT/captured",
    "cd -",
};

// Builds `/mnt/x` in a private mount namespace before any test runs. Each failure leaves a reason
// in `driveSkipReason` and returns early, so the reason is empty only when every step has
// succeeded.
class DriveX : public ::testing::Environment {
 public:
  void SetUp() override {
    // `unshare(CLONE_NEWNS)` and the mounts below need root. Without root the reason is set and
    // nothing is mounted.
    if (geteuid() != 0) {
      driveSkipReason = "drive X: needs root for a private mount namespace";
      return;
    }
    // The order matters: the process first enters its own mount namespace, then marks every mount
    // under `/` private. Only then is the tmpfs mounted on `/mnt`, so it does not propagate
    // outside this process.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("vtrail-test", "/mnt", "tmpfs", 0, "mode=0755") != 0) {
      // `errno` comes from whichever of the three calls failed, because `||` stops at the first
      // failure.
      driveSkipReason = std::string("no private mount namespace: ") + std::strerror(errno);
      return;
    }
    // Builds the target, whose name has an apostrophe and a blank, and a sibling `zeta` under the
    // same `alpha`.
    if (!MakeDirectories(kDriveTarget) || !MakeDirectories("/mnt/x/alpha/zeta")) {
      driveSkipReason = "cannot build /mnt/x";
      return;
    }
    driveSkipReason.clear();
  }
};

::testing::Environment* const kDriveX = ::testing::AddGlobalTestEnvironment(new DriveX);

}  // namespace

::testing::Environment* const kDriveX = ::testing::AddGlobalTestEnvironment(new DriveX);

// Keeps this value until `DriveX::SetUp` runs, which happens when the tests start rather than
// during static initialization.
std::string driveSkipReason = "not set up";
// The apostrophe and the blank in the last component test the wrappers' quoting of the path.
const char kDriveTarget[] = "/mnt/x/alpha/it's beta";

// Fields in order: name, wrapper file under `shell/`, script set, script command, interactive
// command, start-up file under `HOME`, snapshot command, strict options and, for yash only,
// `textOnly`. The snapshot lists variable names and shell options, so comparing snapshots before
// and after v shows anything the wrapper left behind. The strict options (errexit, nounset,
// `IFS=x` and, for zsh, many setopts) are turned on before the wrapper is sourced. dash, mksh, ksh
// and yash share `v.sh`.
const std::vector<Shell> kShells = {
    {"bash",
     "v.bash",
     &kShScripts,
     {"bash", "--norc", "--noprofile", "-c"},
     {"bash", "--noprofile", "-i"},
     ".bashrc",
     "compgen -v; set -o; shopt -p",
     "set -euo pipefail; shopt -s failglob nullglob extglob nocasematch; IFS=x"},
    {"dash",
     "v.sh",
     &kShScripts,
     {"dash", "-c"},
     {"dash", "-i"},
     ".shrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu; IFS=x"},
    {"mksh",
     "v.sh",
     &kShScripts,
     {"mksh", "-c"},
     {"mksh", "-i"},
     ".mkshrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu -o pipefail; IFS=x"},
    {"ksh",
     "v.sh",
     &kShScripts,
     {"ksh", "-c"},
     {"ksh", "-i"},
     ".kshrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu -o pipefail; IFS=x"},
    {"yash",
     "v.sh",
     &kShScripts,
     {"yash", "-c"},
     {"yash", "-i"},
     ".yashrc",
     "set | sed -n 's/^\\([A-Za-z_][A-Za-z0-9_]*\\)=.*/\\1/p'; set -o",
     "set -eu -o pipefail; IFS=x",
     true},
    {"zsh",
     "v.zsh",
     &kShScripts,
     {"zsh", "-f", "-c"},
     {"zsh", "-i"},
     ".zshrc",
     "print -rl -- ${(ko)parameters[@]}; set -o",
     "setopt errexit nounset pipefail kshArrays shWordSplit globSubst extendedGlob rcQuotes "
     "posixBuiltins warnCreateGlobal autoPushd noGlob; IFS=x"},
    {"fish",
     "v.fish",
     &kFishScripts,
     {"fish", "--no-config", "-c"},
     {"fish", "-i"},
     ".config/fish/config.fish",
     "set -n",
     ""},
};

// Makes gtest print a parameter by its shell name.
void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

// Names each instantiated test after its shell, for example `.../bash`.
std::string ShellName(const ::testing::TestParamInfo<Shell>& info) { return info.param.name; }

// Replaces every `@name@` mark with its value, one pair after another. The search resumes after
// the inserted value, so a value that contains its own mark is not expanded again. A mark that
// appears inside an earlier pair's value is replaced by that later pair. Example: `"cd '@START@'"`
// with `{{"START", "/t"}}` gives `"cd '/t'"`.
std::string Filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string mark = "@" + name + "@";
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size())
      text.replace(at, mark.size(), value);
  }
  return text;
}

// Tells whether a shell can hold `text` as a name in the locale. A shell that is not `textOnly`
// holds any bytes. In the C locale only bytes below 0x80 pass; in any other locale the text must
// be valid UTF-8. So `"caf\xc3"` fails for yash in both cases but passes for bash.
bool Holds(const Shell& shell, const std::string& text, const std::string& locale) {
  if (!shell.textOnly) return true;
  if (locale == "C")
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return IsUtf8(text);
}

void SetVariable(std::vector<std::string>& environment, const std::string& assignment) {
  // The kept `=` makes `PATH=x` match only `PATH=...` and not `PATHX=...`.
  const std::string name = assignment.substr(0, assignment.find('=') + 1);
  for (std::string& variable : environment) {
    if (variable.compare(0, name.size(), name) == 0) {
      // Replaces the first match in place and stops, so the environment never gains a duplicate.
      variable = assignment;
      return;
    }
  }
  environment.push_back(assignment);
}

std::string WrapperPath(const Shell& shell) { return kSourceDirectory + "/shell/" + shell.wrapper; }

// Example: for fish this gives `source '<source dir>/shell/v.fish'` and a newline.
std::string StartupLine(const Shell& shell) {
  return std::string(shell.scripts->sourceCommand) + " '" + WrapperPath(shell) + "'\n";
}

// Each name is made under its label in `SetUp`, so a script reaches it with `.label`. The names
// try quoting, command substitution, separators, line feeds, a leading dash, glob and brace
// patterns, tilde, escape sequences and bytes that are not valid UTF-8. Any that contain `touch
// pwned` show up in `ExpectNothingRan` if they ever run.
const std::vector<Hostile> kHostileNames = {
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
    // A blank and digits, then a byte that is not UTF-8: yash cuts the
    // program's output there, which then ends in what looks like a status.
    {"h31", "a 0\xfd"},
    {"h32", "a 12\xfd"},
    {"h33", "a' 7\xfd"},
};

void ShellFixture::SetUp() {
  const Shell& shell = GetParam();
  // A missing shell fails the test instead of skipping it.
  if (!HaveProgram(shell.scriptCommand[0]))
    FAIL() << shell.name << " is not installed (tools/test installs it)";
  root_ = scratch_.path() + "/tree";
  home_ = scratch_.path() + "/home";
  out_ = scratch_.path() + "/out";
  // The fish directories under `HOME` are made for every shell.
  ASSERT_TRUE(MakeDirectories(root_) && MakeDirectories(out_) &&
              MakeDirectories(home_ + "/.config/fish") &&
              MakeDirectories(home_ + "/.local/share/fish/generated_completions"));
  // Each hostile name is nested twice, under its label and then under itself, and each creation is
  // asserted with the label reported on failure.
  for (const Hostile& h : kHostileNames)
    ASSERT_TRUE(MakeDirectories(root_ + "/" + h.label + "/" + h.name + "/" + h.name)) << h.label;
  // The directory that the `plainTarget` script reaches with `v .plain targ`.
  ASSERT_TRUE(MakeDirectories(root_ + "/plain/target"));
}

std::vector<std::string> ShellFixture::Environment(const std::string& locale) const {
  const char* path = std::getenv("PATH");
  // Falls back to a fixed `PATH` when the test runner has none, so the shells can still find their
  // tools.
  return {"PATH=" + std::string(path ? path : "/usr/local/bin:/usr/bin:/bin"),
          "HOME=" + home_,
          "LANG=" + locale,
          "VTRAIL=" + kProgram,
          "WRAPPER=" + WrapperPath(GetParam()),
          "ROOT=" + root_,
          "OUT=" + out_};
}

ScriptRun ShellFixture::RunScript(const std::string& script,
                                  const std::vector<std::string>& arguments,
                                  std::vector<std::string> environment) {
  // Removes the files a previous run left, so a script that stops before writing them cannot
  // report stale values.
  std::remove((out_ + "/status").c_str());
  std::remove((out_ + "/pwd").c_str());
  std::vector<std::string> argv = GetParam().scriptCommand;
  argv.push_back(script);
  // Fills `$0` for shells whose `-c` takes it; see `kShScripts`.
  if (Scripts().takesName) argv.push_back(GetParam().name);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.environment = std::move(environment);
  options.directory = scratch_.path();  // whatever goes astray is removed with it
  ScriptRun run;
  // The child's output, errors and exit status are kept next to the status and directory read from
  // the files.
  run.child = RunProcess(argv, options);
  run.status = ReadFile(out_ + "/status");
  run.pwd = ReadFile(out_ + "/pwd");
  return run;
}

ScriptRun ShellFixture::RunV(const std::string& start, const std::vector<std::string>& arguments,
                             std::vector<std::string> extraEnvironment, const std::string& locale) {
  std::vector<std::string> environment = Environment(locale);
  environment.push_back("START=" + start);
  // An extra variable replaces the same-named default instead of being added beside it. For
  // example, `VTRAIL=<fake>` replaces the real program.
  for (const std::string& variable : extraEnvironment) SetVariable(environment, variable);
  return RunScript(Scripts().runV, arguments, environment);
}

// Writes a program once per fixture, reused on later calls. It records its arguments, each
// followed by NUL, in `$OUT/args`, prints `$FAKE_OUTPUT` and exits with `$FAKE_STATUS`, all taken
// from the caller's environment.
std::string ShellFixture::FakeProgram() {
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

void ShellFixture::ExpectNothingRan() {
  // Scripts run with the scratch directory as their working directory, so a `touch pwned` that a
  // name caused to run leaves its file under it.
  EXPECT_TRUE(FindNamed(scratch_.path(), "pwned").empty()) << "a directory name ran as code";
}

// Writes the start-up file: for zsh, compinit first; then the wrapper's source line; then
// `sessionStart`, which sets a prompt, changes to `start` and touches `ready`. `ready` existing
// shows the whole start-up file has run.
std::unique_ptr<TmuxSession> StartSession(const Shell& shell, std::vector<std::string> environment,
                                          const std::string& socket, const std::string& home,
                                          const std::string& start, const std::string& out) {
  std::string startup;
  // zsh completes through compinit, which a user's .zshrc loads first.
  if (std::string(shell.name) == "zsh") startup = "autoload -Uz compinit && compinit -u -D\n";
  startup += StartupLine(shell);
  startup += Filled(shell.scripts->sessionStart, {{"START", start}, {"OUT", out}});
  EXPECT_TRUE(WriteFile(home + "/" + shell.startupFile, startup));
  // dash reads the file ENV names; mksh, without ENV, reads ~/.mkshrc.
  if (std::string(shell.name) == "dash") environment.push_back("ENV=" + home + "/.shrc");
  auto session = std::make_unique<TmuxSession>(socket, environment);
  EXPECT_TRUE(session->Start(shell.interactiveCommand)) << session->error();
  // Waits up to 60 for `ready`.
  EXPECT_TRUE(WaitForFile(out + "/ready", 60)) << session->Screen();
  // The start-up file has run, but the line editor may not read yet, and
  // some discard what was typed before they do: a command is typed until
  // one is seen to run. Ctrl-C drops a line left half read.
  for (int attempt = 0; attempt < 6; ++attempt) {
    // The probe touches `$OUT/typed`, so its file appearing shows the line editor has read a whole
    // line. Up to six attempts are made, each waiting up to 10 for that file.
    session->Type(shell.scripts->typedProbe);
    if (WaitForFile(out + "/typed", 10)) break;
    session->Press({"C-c"});
  }
  EXPECT_TRUE(FileExists(out + "/typed")) << session->Screen();
  return session;
}
