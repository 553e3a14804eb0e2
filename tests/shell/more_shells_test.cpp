// v for xonsh (shell/v.xsh), elvish (shell/v.elv), nushell (shell/v.nu) and
// PowerShell (shell/v.ps1) in the real shells: every name the shell can hold lands exactly, nothing
// vtrail prints runs, a miss fails and stays, the cycling, the printing
// options, VTRAIL, a cd of the user's own, and an interactive session in a
// real terminal with the start-up line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/text.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kProgram = VTRAIL_PROGRAM;
const std::string kSource = VTRAIL_SOURCE_DIR;
const char kNotFound[] = "Sorry, similar directory names not found.\n";

// A shell and its scripts. Each script finds the wrapper in $WRAPPER (for
// nushell, whose source takes no variable, the path is put in for @WRAPPER@),
// the tree in $ROOT, and labels in the file $LABELS, NUL after each.
struct Shell {
  const char* name;
  std::string program;                     // empty: not installed
  const char* wrapper;                     // under shell/
  std::vector<std::string> scriptCommand;  // the script follows
  // For each label: cd $ROOT, v <label> '#', then v's status ("0" or "1")
  // and the current directory's bytes, NUL after each.
  const char* landEach;
  // cd $ROOT/cyc, v .c four times printing $PWD after each; then the lines
  // of v --list .c as captured output, and $PWD; then v --nth 2 .c and
  // v .c, and $PWD.
  const char* cycle;
  // A cd of the user's own that prints "hijacked", VTRAIL set to $FAKE,
  // v 'a b' '' '*', then $PWD.
  const char* ownCd;
  const char* startupFile;  // under HOME
  const char* startupLine;  // @WRAPPER@ for the path
  std::vector<std::string> interactiveCommand;
  // Typed at the prompt: v .ab gh, then $PWD into the file @OUT@.
  const char* typed;
  // The names its cd can enter; null for every name.
  bool (*enters)(const std::string& name) = nullptr;
};

// xonsh keeps the current directory as UTF-8 text.
bool XonshEnters(const std::string& name) { return IsUtf8(name); }

// nushell keeps names as UTF-8 text, and its cd drops a final tab or line
// feed and the control characters other than tab and line feed.
// PowerShell keeps names as UTF-16 text, and reads a backslash as a
// separator on every platform.
bool PowerShellEnters(const std::string& name) {
  return IsUtf8(name) && name.find('\\') == std::string::npos;
}

bool NushellEnters(const std::string& name) {
  for (const char c : name) {
    if (c != '\t' && c != '\n' && static_cast<unsigned char>(c) < 0x20) return false;
  }
  return IsUtf8(name) && name.back() != '\n' && name.back() != '\t';
}

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

std::string Located(const char* name, const char* fallback) {
  if (HaveProgram(name)) return name;
  return fallback && access(fallback, X_OK) == 0 ? fallback : "";
}

const std::vector<Shell>& Shells() {
  static const std::vector<Shell> shells = {
      {"xonsh",
       Located("xonsh", nullptr),
       "v.xsh",
       {"xonsh", "--no-rc", "-c"},
       "import os, sys\n"
       "source $WRAPPER\n"
       "for label in open($LABELS, 'rb').read().decode().split('\\0')[:-1]:\n"
       "    cd $ROOT\n"
       "    status = ![v @(label) '#'].returncode\n"
       "    _ = sys.stdout.buffer.write(str(status).encode() + b' ' + os.fsencode(os.getcwd()) + "
       "b'\\0')\n"
       // The script's status is that of its last command, which is v's.
       "true\n",
       "source $WRAPPER\n"
       "cd $ROOT/cyc\n"
       "for step in range(4):\n"
       "    v .c\n"
       "    print($PWD)\n"
       "cd $ROOT/cyc\n"
       "print($(v --list .c), end='')\n"
       "print($PWD)\n"
       "v --nth 2 .c\n"
       "v .c\n"
       "print($PWD)\n",
       "source $WRAPPER\n"
       "aliases['cd'] = lambda args: print('hijacked')\n"
       "$VTRAIL = $FAKE\n"
       "v 'a b' '' '*'\n"
       "print($PWD)\n",
       ".xonshrc",
       "source '@WRAPPER@'\n",
       {"xonsh", "-i"},
       "v .ab gh; print($PWD, file=open('@OUT@', 'w'))",
       XonshEnters},
      {"elvish",
       Located("elvish", nullptr),
       "v.elv",
       {"elvish", "-norc", "-c"},
       // Without an editor, the script gives the wrapper one to hand v to.
       "use str\n"
       "var v~\n"
       "eval (slurp < $E:WRAPPER) &ns=(ns [&edit:=(ns [&add-var~={|n f| set v~ = $f }])])\n"
       "for label [(str:split \"\\x00\" (slurp < $E:LABELS))] {\n"
       "  if (==s $label '') { continue }\n"
       "  cd $E:ROOT\n"
       "  var status = 0\n"
       "  try { v $label '#' } catch { set status = 1 }\n"
       "  print $status' '$pwd\"\\x00\"\n"
       "}\n",
       "var v~\n"
       "eval (slurp < $E:WRAPPER) &ns=(ns [&edit:=(ns [&add-var~={|n f| set v~ = $f }])])\n"
       "cd $E:ROOT/cyc\n"
       "for step [1 2 3 4] { v .c; echo $pwd }\n"
       "cd $E:ROOT/cyc\n"
       "print (v --list .c | slurp)\n"
       "echo $pwd\n"
       "v --nth 2 .c\n"
       "v .c\n"
       "echo $pwd\n",
       "fn cd {|@a| echo hijacked }\n"
       "var v~\n"
       "eval (slurp < $E:WRAPPER) &ns=(ns [&edit:=(ns [&add-var~={|n f| set v~ = $f }]) "
       "&cd~=$cd~])\n"
       "set-env VTRAIL $E:FAKE\n"
       "v 'a b' '' '*'\n"
       "echo $pwd\n",
       ".config/elvish/rc.elv",
       "eval (slurp < '@WRAPPER@')\n",
       {"elvish"},
       "v .ab gh; echo $pwd > '@OUT@'"},
      {"nushell",
       Located("nu", NUSHELL_PROGRAM),
       "v.nu",
       {"@NU@", "--no-config-file", "-c"},
       "source '@WRAPPER@'\n"
       "for label in (open --raw $env.LABELS | decode utf-8 | split row (char nul) | drop 1) {\n"
       "  cd $env.ROOT\n"
       "  let status = (try { v $label '#'; 0 } catch { 1 })\n"
       "  print -n $\"($status) ($env.PWD)(char nul)\"\n"
       "}\n",
       "source '@WRAPPER@'\n"
       "cd $\"($env.ROOT)/cyc\"\n"
       "for step in [1 2 3 4] { v .c; print $env.PWD }\n"
       "cd $\"($env.ROOT)/cyc\"\n"
       "print -n (v --list .c | collect)\n"
       "print $env.PWD\n"
       "v --nth 2 .c\n"
       "v .c\n"
       "print $env.PWD\n",
       "def --env cd [...a] { print hijacked }\n"
       "source '@WRAPPER@'\n"
       "$env.VTRAIL = $env.FAKE\n"
       "v 'a b' '' '*'\n"
       "print $env.PWD\n",
       ".config/nushell/config.nu",
       "source '@WRAPPER@'\n",
       {"@NU@"},
       "v .ab gh; $env.PWD | save -f '@OUT@'",
       NushellEnters},
      {"tcsh",
       Located("tcsh", nullptr),
       "v.tcsh",
       // From a file: tcsh -c runs a loop once when its body evaluates an if.
       {"sh", "-c",
        "f=$(mktemp) && printf '%s' \"$1\" > \"$f\" && tcsh -f \"$f\"; s=$?; rm -f \"$f\"; "
        "exit $s",
        "sh"},
       "source $WRAPPER:q\n"
       "foreach label ( `tr '\\0' ' ' < $LABELS:q` )\n"
       "  cd $ROOT:q\n"
       "  v $label '#'\n"
       "  /usr/bin/printf '%s %s\\0' $status $cwd:q\n"
       "end\n",
       "source $WRAPPER:q\n"
       "cd $ROOT:q/cyc\n"
       "foreach step (1 2 3 4)\n"
       "  v .c\n"
       "  /usr/bin/printf '%s\\n' $cwd:q\n"
       "end\n"
       "cd $ROOT:q/cyc\n"
       "v --list .c\n"
       "/usr/bin/printf '%s\\n' $cwd:q\n"
       "v --nth 2 .c\n"
       "v .c\n"
       "/usr/bin/printf '%s\\n' $cwd:q\n",
       "alias cd 'echo hijacked'\n"
       "source $WRAPPER:q\n"
       "setenv VTRAIL $FAKE:q\n"
       "v 'a b' '' '*'\n"
       "/usr/bin/printf '%s\\n' $cwd:q\n",
       ".tcshrc",
       "source '@WRAPPER@'\n",
       {"tcsh"},
       "v .ab gh; echo $cwd > '@OUT@'"},
      {"pwsh",
       Located("pwsh", PWSH_PROGRAM),
       "v.ps1",
       {"@PWSH@", "-NoLogo", "-NoProfile", "-Command"},
       ". $env:WRAPPER\n"
       "$labels = [IO.File]::ReadAllText($env:LABELS).Split([char]0)\n"
       "$out = [Console]::OpenStandardOutput()\n"
       "foreach ($label in $labels[0..($labels.Count - 2)]) {\n"
       "  Set-Location -LiteralPath $env:ROOT\n"
       "  v $label '#' -ErrorAction SilentlyContinue\n"
       "  $status = if ($?) { 0 } else { 1 }\n"
       "  $bytes = [Text.Encoding]::UTF8.GetBytes(\"$status $((Get-Location).ProviderPath)`0\")\n"
       "  $out.Write($bytes, 0, $bytes.Length)\n"
       "}\n",
       ". $env:WRAPPER\n"
       "Set-Location -LiteralPath \"$env:ROOT/cyc\"\n"
       "foreach ($step in 1..4) { v .c; (Get-Location).ProviderPath }\n"
       "Set-Location -LiteralPath \"$env:ROOT/cyc\"\n"
       "v --list .c\n"
       "(Get-Location).ProviderPath\n"
       "v --nth 2 .c\n"
       "v .c\n"
       "(Get-Location).ProviderPath\n",
       "function Set-Location { 'hijacked' }\n"
       "function cd { 'hijacked' }\n"
       ". $env:WRAPPER\n"
       "$env:VTRAIL = $env:FAKE\n"
       "v 'a b' '' '*'\n"
       "(Get-Location).ProviderPath\n",
       ".config/powershell/Microsoft.PowerShell_profile.ps1",
       ". '@WRAPPER@'\n",
       {"@PWSH@", "-NoLogo"},
       "v .ab gh; (Get-Location).ProviderPath | Set-Content -LiteralPath '@OUT@'",
       PowerShellEnters},
  };
  return shells;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

class MoreShellsTest : public testing::TestWithParam<Shell> {
 protected:
  MoreShellsTest() : scratch_("vtrail-shells") {}

  void SetUp() override {
    if (GetParam().program.empty())
      GTEST_SKIP() << GetParam().name << " is not installed (tools/test installs it)";
    root_ = scratch_.path() + "/tree";
    home_ = scratch_.path() + "/home";
    ASSERT_TRUE(MakeDirectories(root_) && MakeDirectories(home_));
  }

  std::string Wrapper() const { return kSource + "/shell/" + GetParam().wrapper; }

  std::vector<std::string> Environment() const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
            "HOME=" + home_,
            "LANG=C.UTF-8",
            "VTRAIL=" + kProgram,
            "WRAPPER=" + Wrapper(),
            "ROOT=" + root_};
  }

  // Runs the script; the labels go to it in the file $LABELS.
  ProcessResult Run(const std::string& script, const std::vector<std::string>& labels = {},
                    std::vector<std::string> extra = {}) {
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::string list;
    for (const std::string& label : labels) list += label + '\0';
    const std::string file = scratch_.path() + "/labels";
    EXPECT_TRUE(WriteFile(file, list));
    environment.push_back("LABELS=" + file);
    std::vector<std::string> argv;
    for (const std::string& word : GetParam().scriptCommand)
      argv.push_back(
          Replace(Replace(word, "@NU@", GetParam().program), "@PWSH@", GetParam().program));
    argv.push_back(Replace(script, "@WRAPPER@", Wrapper()));
    ProcessOptions options;
    options.environment = environment;
    options.directory = scratch_.path();
    return RunProcess(argv, options);
  }

  // The shell in a real terminal, in $ROOT, with its start-up line in its
  // start-up file and `environment`; it has shown its prompt (or anything)
  // when this returns true.
  bool StartInteractive(TmuxSession* session) {
    const Shell& shell = GetParam();
    const std::string startup = home_ + "/" + shell.startupFile;
    if (!MakeDirectories(startup.substr(0, startup.rfind('/'))) ||
        !WriteFile(startup, Replace(shell.startupLine, "@WRAPPER@", Wrapper())))
      return false;
    std::vector<std::string> command;
    for (const std::string& word : shell.interactiveCommand)
      command.push_back(Replace(Replace(word, "@NU@", shell.program), "@PWSH@", shell.program));
    if (!session->Start(command, root_)) return false;
    return WaitUntil(
        [&] { return session->Screen().find_first_not_of(" \n") != std::string::npos; }, 60);
  }

  // A shell may read nothing typed before its line editor is ready, and
  // drop it: the line is typed again, after Ctrl-C drops what is left of
  // it, until `done`.
  static bool TypeUntil(TmuxSession* session, const std::string& line,
                        const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 6 && !done(); ++attempt) {
      if (attempt > 0) session->Press({"C-c"});
      session->Type(line);
      WaitUntil(done, 20);
    }
    return done();
  }

  // The environment with VTRAIL a program that says it started (in the file
  // `started`) and then waits until it is killed, and `extra`.
  std::vector<std::string> EnvironmentWithVtrailThatWaits(const std::string& started,
                                                          std::vector<std::string> extra) {
    const std::string fake = scratch_.path() + "/waits";
    EXPECT_TRUE(WriteFile(fake, "#!/bin/sh\n: > \"$STARTED\"\nexec sleep 600\n"));
    EXPECT_EQ(chmod(fake.c_str(), 0755), 0);
    std::vector<std::string> environment;
    for (const std::string& entry : Environment())
      if (entry.rfind("VTRAIL=", 0) != 0) environment.push_back(entry);
    environment.insert(environment.end(), {"VTRAIL=" + fake, "STARTED=" + started});
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
  }

  ScratchDirectory scratch_;
  std::string root_, home_;
};

std::string ShellName(const testing::TestParamInfo<Shell>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shells, MoreShellsTest, testing::ValuesIn(Shells()), ShellName);

TEST_P(MoreShellsTest, ReachesEveryNameExactly) {
  // Names that try to become code, or that no text encoding holds, and
  // random ones weighted towards bytes that mean something to a shell.
  std::vector<std::string> names = {
      "it's", "'", "say \"hi\"", "$(touch pwned)", "`touch pwned`", "@(touch pwned)",
      "a;touch pwned", "a\ntouch pwned", "nl\n", "a\tb", "trailing ", " ", "back\\slash", "-x",
      "*?[a-z]", "\x1b[31mred",
      "\xff\xfe\x80"
      "bytes",
      "caf\xc3", "$HOME", "~root", "{a,b}", "!!", "(char nul)", "\xda\\~W", "$env.HOME",
      // How tcsh's v marks a line feed, around line feeds.
      ":@:\n@\n:@@:", "\xe6\x97\xa5\xe6\x9c\xac"};
  const unsigned seed = TestSeed();
  SCOPED_TRACE("VTRAIL_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string special = "'\"\\$`;&|<>(){}[]*?!#~%^=@\n\t -.\x1b\x7f";
  for (int i = 0; i < 30; ++i) {
    const std::string name = RandomName(random, special, 20);
    names.push_back(name);
  }
  std::vector<std::string> labels;
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string label = "n" + std::to_string(100 + i);
    ASSERT_TRUE(MakeDirectories(root_ + "/" + label + "/" + names[i]));
    labels.push_back("." + label);
    // A name the shell cannot enter at all: v fails and stays.
    expected += GetParam().enters && !GetParam().enters(names[i])
                    ? "1 " + root_ + '\0'
                    : "0 " + root_ + "/" + label + "/" + names[i] + '\0';
  }
  const ProcessResult run = Run(GetParam().landEach, labels);
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(FindNamed(scratch_.path(), "pwned").empty()) << "a directory name ran as code";
}

TEST_P(MoreShellsTest, MissFailsAndStays) {
  const ProcessResult run = Run(GetParam().landEach, {".zz"});
  EXPECT_EQ(run.output, "1 " + root_ + '\0');
  EXPECT_EQ(run.errors, kNotFound);
}

// Typed again where it led: the next match, then round to the first; the
// printing options print, and the directory stays; after --nth 2, the
// third.
TEST_P(MoreShellsTest, CyclesAndPassesPrintingOptionsThrough) {
  for (const char* dir : {"cyc/c1", "cyc/c2", "cyc/xc"})
    ASSERT_TRUE(MakeDirectories(root_ + "/" + dir));
  const ProcessResult run = Run(GetParam().cycle);
  const std::string cyc = root_ + "/cyc/";
  EXPECT_EQ(run.output, cyc + "c1\n" + cyc + "c2\n" + cyc + "xc\n" + cyc + "c1\n" + cyc + "c1\n" +
                            cyc + "c2\n" + cyc + "xc\n" + root_ + "/cyc\n" + cyc + "xc\n");
  EXPECT_EQ(run.errors, "");
}

// The program VTRAIL names is run with the user's arguments after the
// cycling state; a cd of the user's own does not change where v lands.
TEST_P(MoreShellsTest, RunsVtrailAndTheBuiltinCd) {
  ASSERT_TRUE(MakeDirectories(root_ + "/plain/target"));
  const std::string fake = scratch_.path() + "/fake";
  ASSERT_TRUE(WriteFile(fake,
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ROOT/../args\"\nprintf \"cd "
                        "'%s'\" \"$ROOT/plain/target\"\n"));
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  const ProcessResult run = Run(GetParam().ownCd, {}, {"FAKE=" + fake});
  EXPECT_EQ(run.output, root_ + "/plain/target\n");
  // PowerShell 7 enters paths of any length and says so first.
  const std::string reach = std::string(GetParam().name) == "pwsh" ? "--long-paths\n" : "";
  EXPECT_EQ(ReadFile(scratch_.path() + "/args"), reach + "--cycle\n\na b\n\n*\n");
}

// Windows PowerShell 5.1 has no ArgumentList: v hands the program one
// command line, which must come apart into the very words again. .NET
// takes ProcessStartInfo.Arguments apart by the C runtime's rules on every
// platform, so PowerShell 7 here checks the line that 5.1 would pass.
TEST_P(MoreShellsTest, OneCommandLineKeepsEveryWord) {
  if (std::string(GetParam().name) != "pwsh") GTEST_SKIP() << "PowerShell only";
  const std::string fake = scratch_.path() + "/fake";
  ASSERT_TRUE(WriteFile(fake, "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"$ROOT/../args\"\n"));
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  const ProcessResult run =
      Run(". $env:WRAPPER\n"
          "$words = @('--cycle', '', 'a b', '*', 'q\"uote', 'back\\', 'two\\\\\"q', \"tab`tx\",\n"
          "  '\\\\server', 'end\\\\', '\"', '\\\"', 'a\\\\\\\"b c', '$(x)', \"$([char]0x65e5)\", "
          "'sp ace\\')\n"
          "$start = [Diagnostics.ProcessStartInfo]::new($env:FAKE)\n"
          "$start.UseShellExecute = $false\n"
          "$start.Arguments = __vtrail_CommandLine $words\n"
          "[Diagnostics.Process]::Start($start).WaitForExit()\n",
          {}, {"FAKE=" + fake});
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadFile(scratch_.path() + "/args"),
            "[--cycle]\n[]\n[a b]\n[*]\n[q\"uote]\n[back\\]\n[two\\\\\"q]\n[tab\tx]\n"
            "[\\\\server]\n[end\\\\]\n[\"]\n[\\\"]\n[a\\\\\\\"b c]\n[$(x)]\n[\xE6\x97\xA5]\n[sp "
            "ace\\]\n");
}

// xonsh runs vtrail with the shell's own environment, not Python's: the
// PATH set the usual way in ~/.xonshrc finds it, and a start-here search
// starts from the logical $PWD, links included.
TEST_P(MoreShellsTest, XonshHandsOnItsOwnEnvironment) {
  if (std::string(GetParam().name) != "xonsh") GTEST_SKIP() << "xonsh only";
  const std::string bin = scratch_.path() + "/bin";
  ASSERT_TRUE(MakeDirectories(bin) && MakeDirectories(root_ + "/real/inner/sub"));
  ASSERT_EQ(symlink(kProgram.c_str(), (bin + "/vtrail").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/real").c_str(), (root_ + "/link").c_str()), 0);
  const ProcessResult run =
      Run("del $VTRAIL\n"
          "$PATH.insert(0, $BIN)\n"
          "source $WRAPPER\n"
          "cd $ROOT/link\n"
          "v .inn sub\n"
          "print($PWD)\n",
          {}, {"BIN=" + bin});
  EXPECT_EQ(run.output, root_ + "/link/inner/sub\n");
  EXPECT_EQ(run.errors, "");
}

// Not caught, a miss is the program's one line and the shell's own
// failure: the rest of the script does not run. (elvish fails with an
// exception, which it shows with a traceback; PowerShell with an error
// record that names v.)
TEST_P(MoreShellsTest, AMissIsOneLineAndAFailure) {
  const std::map<std::string, std::string> scripts = {
      {"xonsh", "source $WRAPPER\ncd $ROOT\nv .zz and print('after')\n"},
      {"nushell", "source '@WRAPPER@'\ncd $env.ROOT\nv .zz\nprint after\n"},
      {"tcsh", "source $WRAPPER:q\ncd $ROOT:q\nv .zz && echo after\n"},
  };
  const auto script = scripts.find(GetParam().name);
  if (script == scripts.end()) GTEST_SKIP() << "fails with an exception or an error record";
  const ProcessResult run = Run(script->second);
  EXPECT_EQ(run.errors, kNotFound);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.status, 0);
}

// Ctrl-C while the program runs ends v without a word of its own, as an
// interrupted command, with status 130.
TEST_P(MoreShellsTest, NushellTakesCtrlCQuietly) {
  if (std::string(GetParam().name) != "nushell") GTEST_SKIP() << "nushell only";
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  const std::string started = scratch_.path() + "/started";
  const std::string status = scratch_.path() + "/status";
  TmuxSession session(scratch_.path(), EnvironmentWithVtrailThatWaits(started, {}));
  ASSERT_TRUE(StartInteractive(&session)) << session.error() << session.Screen();
  ASSERT_TRUE(TypeUntil(&session, "v .xy", [&] { return FileExists(started); }))
      << session.Screen();
  session.Press({"C-c"});
  ASSERT_TRUE(TypeUntil(&session, "$env.LAST_EXIT_CODE | save -f '" + status + "'", [&] {
    return !ReadFile(status).empty();
  })) << session.Screen();
  EXPECT_EQ(ReadFile(status), "130") << session.Screen();
  EXPECT_EQ(session.Screen().find("exited with"), std::string::npos) << session.Screen();
  EXPECT_EQ(session.Screen().find("Error"), std::string::npos) << session.Screen();
}

// tcsh's v reads the program's answer from a temporary file: where none
// can be made it says so once and stays, and a Ctrl-C while the program
// runs leaves no file behind.
TEST_P(MoreShellsTest, TcshSaysOnceWhenNoTemporaryFileCanBeMade) {
  if (std::string(GetParam().name) != "tcsh") GTEST_SKIP() << "tcsh only";
  ASSERT_TRUE(MakeDirectories(root_ + "/xyz"));
  const ProcessResult run =
      Run("source $WRAPPER:q\n"
          "cd $ROOT:q\n"
          "setenv TMPDIR $ROOT:q/missing\n"
          "v .xy\n"
          "/usr/bin/printf '%s %s\\0' $status $cwd:q\n");
  EXPECT_EQ(run.output, "1 " + root_ + '\0');
  EXPECT_EQ(run.errors, "v: could not make a temporary file; the directory stays\n");
}

TEST_P(MoreShellsTest, TcshLeavesNoTemporaryFileAfterCtrlC) {
  if (std::string(GetParam().name) != "tcsh") GTEST_SKIP() << "tcsh only";
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  const std::string temporary = scratch_.path() + "/tmp";
  const std::string started = scratch_.path() + "/started";
  ASSERT_TRUE(MakeDirectories(temporary));
  TmuxSession session(scratch_.path(),
                      EnvironmentWithVtrailThatWaits(started, {"TMPDIR=" + temporary}));
  ASSERT_TRUE(StartInteractive(&session)) << session.error() << session.Screen();
  ASSERT_TRUE(TypeUntil(&session, "v .xy", [&] { return FileExists(started); }))
      << session.Screen();
  session.Press({"C-c"});
  const auto empty = [&] {
    std::error_code error;
    return std::filesystem::is_empty(temporary, error) && !error;
  };
  EXPECT_TRUE(WaitUntil(empty, 20)) << "a temporary file was left behind";
}

// Text as a terminal shows it: colour and other control sequences gone.
std::string WithoutEscapes(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\x1b[") == 0) {
      i = text.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (i == std::string::npos) break;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

// A miss in PowerShell: the program's message, then the error that sets $?
// false, which PowerShell names by the command itself ("v: ..."), once.
TEST_P(MoreShellsTest, PowerShellNamesTheCommandOnce) {
  if (std::string(GetParam().name) != "pwsh") GTEST_SKIP() << "PowerShell only";
  const ProcessResult run =
      Run(". $env:WRAPPER\n"
          "Set-Location -LiteralPath $env:ROOT\n"
          "v .zz\n"
          "\"$?\"\n");
  EXPECT_EQ(run.output, "False\n");
  const std::string shown = WithoutEscapes(run.errors);
  EXPECT_EQ(shown.rfind(kNotFound, 0), 0u) << shown;
  EXPECT_NE(shown.find("vtrail exited with 1; the location stays"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("v: "), shown.rfind("v: ")) << shown;
}

// PowerShell's completion engine, which Tab asks: the names the search
// takes for the word under the cursor, quoted for PowerShell.
TEST_P(MoreShellsTest, CompletesInPowerShell) {
  if (std::string(GetParam().name) != "pwsh") GTEST_SKIP() << "PowerShell only";
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/bet a's/inner x"));
  const ProcessResult run =
      Run(". $env:WRAPPER\n"
          "Set-Location -LiteralPath \"$env:ROOT/comp\"\n"
          "(TabExpansion2 -inputScript 'v .be' -cursorColumn 5).CompletionMatches.CompletionText\n"
          "(TabExpansion2 -inputScript 'v .bet inn' -cursorColumn "
          "10).CompletionMatches.CompletionText\n");
  EXPECT_EQ(run.output, "'.bet a''s'\n'inner x'\n");
  EXPECT_EQ(run.errors, "");
}

// The start-up line, in an interactive session on a real terminal.
TEST_P(MoreShellsTest, WorksInAnInteractiveSession) {
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  ASSERT_TRUE(MakeDirectories(root_ + "/abcdef/ghijklm"));
  const std::string out = scratch_.path() + "/pwd";
  TmuxSession session(scratch_.path(), Environment());
  ASSERT_TRUE(StartInteractive(&session)) << session.error() << session.Screen();
  // Typed until it has run; a second run lands in the same place.
  const std::string expected = root_ + "/abcdef/ghijklm";
  const auto landed = [&] {
    std::string text = ReadFile(out);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };
  TypeUntil(&session, Replace(GetParam().typed, "@OUT@", out),
            [&] { return landed() == expected; });
  EXPECT_EQ(landed(), expected) << session.Screen();
}

// --pick through the wrapper in a real terminal: the match chosen there
// is where the shell lands.
TEST_P(MoreShellsTest, PicksOnTheTerminal) {
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  ASSERT_TRUE(MakeDirectories(root_ + "/abcdef/ghijklm") && MakeDirectories(root_ + "/ab2/gh2"));
  ProcessOptions listing;
  listing.directory = root_;
  const ProcessResult listed = RunProcess({kProgram, "--list", ".ab", "gh"}, listing);
  const std::string second = listed.output.substr(listed.output.find('\n') + 1);
  ASSERT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 2) << listed.output;
  const std::string out = scratch_.path() + "/pwd";
  TmuxSession session(scratch_.path(), Environment());
  ASSERT_TRUE(StartInteractive(&session)) << session.error() << session.Screen();
  const std::string line =
      Replace(Replace(GetParam().typed, "v .ab gh", "v --pick .ab gh"), "@OUT@", out);
  ASSERT_TRUE(TypeUntil(&session, line, [&] { return CountOnScreen(&session, "2 matches") > 0; }))
      << session.Screen();
  session.Press({"Down"});
  session.Press({"Enter"});
  ASSERT_TRUE(WaitForContent(out, 60)) << session.Screen();
  std::string landed = ReadFile(out);
  if (!landed.empty() && landed.back() == '\n') landed.pop_back();
  EXPECT_EQ(landed + "\n", second) << session.Screen();
}

}  // namespace
