// The shells of the wrapper suites (bash, dash, mksh, ksh, yash, zsh and
// fish), each row with the scripts it runs in its own language; the trees
// of names that try to become code; the fixture that runs a script; and
// the interactive session under tmux that the terminal tests share.
#ifndef VTRAIL_TESTS_SHELL_SHELLS_H_
#define VTRAIL_TESTS_SHELL_SHELLS_H_

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"

extern const std::string kSourceDirectory;
extern const std::string kProgram;
extern const char kNotFound[];
extern const char kBannerLine3[];
extern const char kCannotHold[];

// What the tests run, in one shell language. Every script finds the
// wrapper in $WRAPPER, the tree in $ROOT and writes what it reports into
// $OUT; @NAME@ marks what a test puts in.
struct ShellScripts {
  // Whether the argument after a script is its $0 (the sh family).
  bool takesName;
  // Sources the wrapper, changes to $START and runs v with the arguments;
  // writes v's status and $PWD into $OUT/status and $OUT/pwd.
  const char* runV;
  // v <label> '#' '#' from $ROOT, then status and pwd; then again, and
  // from inside the first landing v '.#', into status-inside, pwd-inside.
  const char* hostile;
  // For each label: cd $ROOT, v <label> '#', then $PWD or "failed N", NUL
  // after each, into $OUT/landed.
  const char* random;
  // v .zzz from $START with v's standard error into $OUT/err.
  const char* errorsToFile;
  // v .plain targ from $START, then $PWD into $OUT/pwd.
  const char* plainTarget;
  // A cd of the user's own (function, and alias where there are aliases)
  // that leaves $OUT/hijacked or $OUT/aliased, then the wrapper, then v.
  const char* ownCd;
  // v from $START, then $OLDPWD into $OUT/oldpwd, cd -, $PWD into pwd.
  const char* cdDash;
  // Cycling through .it's in $ROOT/cyc, printing $PWD after each landing.
  const char* cycle;
  // --list, --list --null, --version, --help and a missed --list from
  // $ROOT/cyc into files of $OUT.
  const char* printing;
  // Sets @SENTINELS@ globally, sources the wrapper under @STRICT@, and
  // takes @SNAPSHOT@ of the shell's names before, after a landing and
  // after a miss.
  const char* noTrace;
  // The start-up line's command: what reads a file of the shell's language.
  const char* sourceCommand;
  // After the start-up line: the prompt, cd to @START@, then @OUT@/ready.
  const char* sessionStart;
  // A command that writes $OUT/typed.
  const char* typedProbe;
  // Appended to a command line: its status and $PWD into $OUT/pwd.
  const char* recordStatusAndPwd;
  // Appended to a command line: $PWD into $OUT/pwd.
  const char* recordPwd;
  // Appended to a step: status, pwd, then $OUT/done.
  const char* recordStep;
  // @COMMAND@ run in $ROOT; its standard output into $OUT/captured; cd -.
  const char* inRoot;
  const char* captured;
  const char* cdBack;
};

struct Shell {
  const char* name;
  const char* wrapper;  // under shell/
  const ShellScripts* scripts;
  // The command that runs a script given as the next argument.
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

extern const std::vector<Shell> kShells;
void PrintTo(const Shell& shell, std::ostream* out);
std::string ShellName(const ::testing::TestParamInfo<Shell>& info);

// `text` with each @NAME@ of the pairs put in.
std::string Filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& values);

// Whether the shell can hold the text in a variable under the locale: a
// text-only shell holds what is text there (ASCII in the C locale).
bool Holds(const Shell& shell, const std::string& text, const std::string& locale);

// Sets NAME=value in the environment, replacing an earlier NAME: shells
// differ on which of two entries they take.
void SetVariable(std::vector<std::string>& environment, const std::string& assignment);

std::string WrapperPath(const Shell& shell);

// The one line a user puts in the shell's start-up file.
std::string StartupLine(const Shell& shell);

// A directory name that tries to become code, and its place in the tree:
// root/label/name/name.
struct Hostile {
  const char* label;
  std::string name;
};
extern const std::vector<Hostile> kHostileNames;

// Drive X: of the POSIX host is /mnt/x, in a mount namespace of the test
// process's own; empty when that is set up, else why not.
extern std::string driveSkipReason;
extern const char kDriveTarget[];

// What a run of a shell script left behind.
struct ScriptRun {
  ProcessResult child;
  std::string status;  // v's exit status, as the shell printed it
  std::string pwd;     // the shell's current directory afterwards
};

// A scratch tree with every hostile name and plain/target, a HOME, and the
// runs of scripts in the shell under test.
class ShellFixture : public ::testing::TestWithParam<Shell> {
 protected:
  ShellFixture() : scratch_("vtrail-wrapper") {}
  void SetUp() override;

  const ShellScripts& Scripts() const { return *GetParam().scripts; }
  std::vector<std::string> Environment(const std::string& locale = "C.UTF-8") const;
  // Runs the script (in the shell's own language) with the arguments, and
  // reads back the files status and pwd it may write into $OUT.
  ScriptRun RunScript(const std::string& script, const std::vector<std::string>& arguments,
                      std::vector<std::string> environment);
  // Sources the wrapper, changes to start and runs v with the arguments.
  ScriptRun RunV(const std::string& start, const std::vector<std::string>& arguments,
                 std::vector<std::string> extraEnvironment = {},
                 const std::string& locale = "C.UTF-8");
  // A stand-in for vtrail that records its arguments in $OUT/args, writes
  // FAKE_OUTPUT to standard output and exits with FAKE_STATUS.
  std::string FakeProgram();
  void ExpectNothingRan();

  ScratchDirectory scratch_;
  std::string root_, home_, out_;
};

// An interactive session of the shell in a real terminal: the start-up file
// holds the one line, the prompt is "$ " ("> " in fish), the shell starts
// in `start`, and it has shown that it reads what is typed.
std::unique_ptr<TmuxSession> StartSession(const Shell& shell, std::vector<std::string> environment,
                                          const std::string& socket, const std::string& home,
                                          const std::string& start, const std::string& out);

#endif  // VTRAIL_TESTS_SHELL_SHELLS_H_
